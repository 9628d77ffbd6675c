#pragma once

#include "features/export/views/export_button.h"
#include "features/notes/notes_context.h"
#include "shared/models/topic.h"
#include "shared/widgets/async_value_builder.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QListView;

namespace quillion::features {

// The entries of the "Notes" destination; rows are painted on demand, so a
// list of any length costs only what is on screen.
class NoteTopicsModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int topicIdRole = Qt::UserRole + 1;

    explicit NoteTopicsModel(QList<RawTopic> entries, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_entries(std::move(entries))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const RawTopic &entry(int row) const { return m_entries.at(row); }

private:
    QList<RawTopic> m_entries;
};

// One row of the "Notes" destination: what the row shows and where its
// delete button sits, in one place. A press on the row opens its topic; one
// on the button removes every note of that topic.
class NoteTopicDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text a row shows for an entry: its first line.
    static QString rowText(const RawTopic &entry);
    // Where the delete button of a row drawn in rowRect is.
    static QRect deleteRect(const QRect &rowRect);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void tapped(int topicId);
    void deleteRequested(int topicId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The "Notes" destination: every distinct note text with its topic, highest
// topic id first. A tap opens the topic with the notes panel.
class NotesView : public QWidget {
    Q_OBJECT
public:
    explicit NotesView(NotesContext &context, QWidget *parent = nullptr);

    AsyncValueBuilder<QList<RawTopic>> *builder() const { return m_builder; }
    // The list on screen and its entries; null while loading or empty.
    QListView *list() const;
    const NoteTopicsModel *model() const;
    ExportButton *exportButton() const { return m_export; }

private:
    QWidget *buildList(const QList<RawTopic> &entries);

    NotesContext &m_context;
    AsyncValueBuilder<QList<RawTopic>> *m_builder;
    ExportButton *m_export;
};

} // namespace quillion::features
