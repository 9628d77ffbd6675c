#pragma once

#include "features/export/views/export_button.h"
#include "features/notes/notes_context.h"
#include "shared/models/topic.h"
#include "shared/widgets/async_value_builder.h"

#include <QWidget>

class QLabel;

namespace quillion::features {

// One entry of the "Notes" destination: the note text, and a delete button
// that removes every note of the entry's topic.
class NoteTopicRow : public QWidget {
    Q_OBJECT
public:
    NoteTopicRow(const RawTopic &entry, QWidget *parent = nullptr);
    int topicId() const { return m_topicId; }
    QAbstractButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void tapped(int topicId);
    void deleteRequested(int topicId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_topicId;
    QString m_fullText;
    QLabel *m_title = nullptr;
    bool m_hovered = false;
    QAbstractButton *m_delete;
};

// The "Notes" destination: every distinct note text with its topic, highest
// topic id first. A tap opens the topic with the notes panel.
class NotesView : public QWidget {
    Q_OBJECT
public:
    explicit NotesView(NotesContext &context, QWidget *parent = nullptr);

    AsyncValueBuilder<QList<RawTopic>> *builder() const { return m_builder; }
    QList<NoteTopicRow *> rows() const;
    ExportButton *exportButton() const { return m_export; }

private:
    QWidget *buildList(const QList<RawTopic> &entries);

    NotesContext &m_context;
    AsyncValueBuilder<QList<RawTopic>> *m_builder;
    ExportButton *m_export;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
