#pragma once

#include "features/bookmarks/bookmark.h"
#include "features/bookmarks/bookmarks_context.h"
#include "features/bookmarks/bookmarks_controller.h"
#include "features/export/views/export_button.h"
#include "shared/widgets/async_value_builder.h"

#include <QWidget>
#include <memory>

class QListWidget;

namespace quillion::features {

// The "Bookmarks" destination: the bookmarked topics, newest first, with a
// divider between rows. A tap opens the topic in place; a double tap or a
// long press opens it on a new tab. No removal here: the toolbar does that.
class BookmarksView : public QWidget {
    Q_OBJECT
public:
    explicit BookmarksView(BookmarksContext &context, QWidget *parent = nullptr);

    AsyncValueBuilder<QList<Bookmark>> *builder() const { return m_builder; }
    // The list while there are bookmarks to show, else null.
    QListWidget *list() const;
    ExportButton *exportButton() const { return m_export; }

private:
    QWidget *buildList(const QList<Bookmark> &bookmarks);

    BookmarksContext &m_context;
    std::shared_ptr<BookmarksController> m_controller;
    AsyncValueBuilder<QList<Bookmark>> *m_builder;
    ExportButton *m_export;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
