#pragma once

#include "features/export/personal_data_export.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <functional>

namespace quillion::features {

// "Export…": asks where to save, then writes the reader's bookmarks, notes and
// annotations there as Markdown.
class ExportButton : public QPushButton {
    Q_OBJECT
public:
    // Answers the chosen path, or an empty text when the reader cancelled.
    using PathChooser = std::function<QString(QWidget *parent)>;

    ExportButton(LocalDb &db, EventBus &bus, QWidget *parent = nullptr);
    void setPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }
    // The row a destination puts at its top: the button on the right.
    QHBoxLayout *inActionRow();

Q_SIGNALS:
    // The file was written (or the export failed, with its message shown).
    void finished(bool ok);

private:
    void start();
    static QString askForPath(QWidget *parent);

    PersonalDataExporter *m_exporter;
    PathChooser m_chooser;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
