#pragma once

#include "features/bookmarks/bookmarks_context.h"
#include "features/bookmarks/bookmarks_providers.h"
#include "features/topic/views/topic_toolbar.h"

#include <QWidget>
#include <memory>

class QStackedLayout;

namespace quillion::features {

inline constexpr char32_t bookmarkGlyph = U'\uF02E'; // regular: outlined

// The topic toolbar's bookmark toggle for one topic: a small spinner while
// the look-up runs, then a filled icon (bookmarked; pressing removes) or an
// outlined one (not bookmarked, or the look-up failed; pressing adds).
class BookmarkToolbarButton : public QWidget {
    Q_OBJECT
public:
    BookmarkToolbarButton(BookmarksContext &context, int topicId, QWidget *parent = nullptr);

    int topicId() const { return m_topicId; }
    bool isLoading() const;
    bool isFilled() const;
    // The item now shown; null while loading.
    TopicToolbarItem *item() const;

private:
    void sync();
    void press();

    BookmarksContext &m_context;
    int m_topicId;
    std::shared_ptr<BookmarksProviders::BookmarkLookup> m_lookup;
    QStackedLayout *m_stack;
    QWidget *m_spinnerBox;
    TopicToolbarItem *m_filled;
    TopicToolbarItem *m_outlined;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
