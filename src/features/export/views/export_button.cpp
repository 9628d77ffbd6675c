/*
 * A flat, theme-coloured button that starts an export of the reader's data. A click runs start,
 * which takes a path from the injected chooser or else the save dialog, passes it to the exporter
 * in a detached coroutine and emits finished with the outcome. Cancelling the choice ends there,
 * without finished being emitted.
 */
#include "features/export/views/export_button.h"
#include "utils/exception.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace quillion::features {

ExportButton::ExportButton(LocalDb &db, EventBus &bus, QWidget *parent)
    : QPushButton(QCoreApplication::translate("ExportButton", "Export\u2026"), parent),
      m_exporter(new PersonalDataExporter(db, bus, this))
{
    setObjectName(QStringLiteral("exportButton"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFont(AppTheme::font(TextStyle::labelLarge));
    setToolTip(QCoreApplication::translate("ExportButton", "Save your bookmarks, notes and annotations to a Markdown file"));
    AppTheme::follow(this, [this] {
        const ColorScheme &c = AppTheme::scheme();
        setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; "
                                     "border-radius: 16px; } QPushButton:hover { background: %2; }")
                          .arg(cssColor(c.primary), cssColor(withOpacity(c.primary, 0.08))));
    });
    connect(this, &QPushButton::clicked, this, &ExportButton::start);
}

QString ExportButton::askForPath(QWidget *parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(parent, QCoreApplication::translate("ExportButton", "Export"),
                                        QDir(folder).filePath(QStringLiteral("Quillion notes.md")),
                                        QCoreApplication::translate("ExportButton", "Markdown (*.md)"));
}

void ExportButton::start()
{
    QString path = m_chooser ? m_chooser(window()) : askForPath(window());
    if (path.isEmpty())
        return;
    // "notes" becomes "notes.md", while "notes.txt" keeps the extension the reader chose.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".md");
    // The detached coroutine can outlive the button, and the exporter is the button's child, so
    // both are held by pointers that turn null on destruction.
    QPointer<ExportButton> self(this);
    QPointer<PersonalDataExporter> exporter(m_exporter);
    runDetached([self, exporter, path]() -> QCoro::Task<void> {
        bool ok = true;
        try {
            if (exporter) {
                QCoro::Task<void> task = exporter->exportTo(path);
                co_await std::move(task);
            }
        } catch (const AppException &) {
            ok = false; // already shown in a snack bar
        }
        // Tested after the await, since the button may have been destroyed while the export ran.
        if (self)
            Q_EMIT self->finished(ok);
    });
}

// The layout is created without a parent, so the caller must add it to a widget or another layout,
// which then owns it. The stretch takes the spare width and pushes the button to the right.
QHBoxLayout *ExportButton::inActionRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    row->addWidget(this);
    return row;
}

} // namespace quillion::features
