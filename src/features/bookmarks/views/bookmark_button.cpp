/*
 * Shows one topic's bookmark state as one of three stacked faces and turns a press into a write.
 * The state comes only from the look-up: press starts the change through the controller and does
 * not touch the faces. The controller's refresh event then makes the look-up run again, and its
 * changed signal brings sync to pick the face.
 */
#include "features/bookmarks/views/bookmark_button.h"
#include "shared/widgets/app_loading_indicator.h"
#include "utils/run_async.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStackedLayout>

namespace quillion::features {

BookmarkToolbarButton::BookmarkToolbarButton(BookmarksContext &context, int topicId, QWidget *parent)
    : QWidget(parent), m_context(context), m_topicId(topicId), m_lookup(context.bookmarks().bookmarkBydata(topicId))
{
    setObjectName(QStringLiteral("bookmarkItem"));
    setFixedSize(TopicToolbarItem::side, TopicToolbar::toolbarHeight);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QHBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(5, 5, 5, 5);
    // A ring of 15 with margins of 5 on both sides needs 25 pixels each way.
    auto *spinner = new ProgressRing(15, 2, m_spinnerBox);
    spinner->setFixedSize(15, 15);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);

    const QString label = QCoreApplication::translate("BookmarkToolbarButton", "Bookmark");
    m_filled = new TopicToolbarItem(bookmarkGlyph, true, label, this);
    m_outlined = new TopicToolbarItem(bookmarkGlyph, false, label, this);
    for (TopicToolbarItem *item : {m_filled, m_outlined}) {
        item->setAction([this] { press(); });
        // Announced as a toggle that is on or off.
        item->setCheckable(true);
    }
    m_stack->addWidget(m_spinnerBox);
    m_stack->addWidget(m_filled);
    m_stack->addWidget(m_outlined);

    connect(m_lookup.get(), &ProviderBase::changed, this, &BookmarkToolbarButton::sync);
    // The look-up is shared and may already hold its answer, in which case no signal need follow.
    sync();
}

bool BookmarkToolbarButton::isLoading() const { return m_lookup->value().isLoading(); }

bool BookmarkToolbarButton::isFilled() const
{
    const auto &value = m_lookup->value();
    // Two levels: hasData says that the look-up has an answer, has_value that the answer is a
    // bookmark. A topic without one has data but no value.
    return value.hasData() && value.value().has_value();
}

TopicToolbarItem *BookmarkToolbarButton::item() const
{
    // The spinner's box is a plain QWidget, so the cast gives null for it.
    return qobject_cast<TopicToolbarItem *>(m_stack->currentWidget());
}

void BookmarkToolbarButton::sync()
{
    // A press toggles the pressed item itself; the state is the bookmark's.
    m_filled->setChecked(true);
    m_outlined->setChecked(false);
    // Read before the switch, because hiding the current face takes the focus from it.
    QWidget *before = m_stack->currentWidget();
    const bool hadFocus = before && before->hasFocus();
    if (isLoading())
        m_stack->setCurrentWidget(m_spinnerBox);
    else
        m_stack->setCurrentWidget(isFilled() ? m_filled : m_outlined);
    // The keyboard stays on the toggle when it changes face.
    if (hadFocus && m_stack->currentWidget() != m_spinnerBox)
        m_stack->currentWidget()->setFocus(Qt::OtherFocusReason);
}

void BookmarkToolbarButton::press()
{
    // The look-up does not hold the controller, so one may be created just for this press. The
    // lambdas copy the shared pointer to keep it while the write is started.
    std::shared_ptr<BookmarksController> controller = m_context.bookmarks().bookmarksController();
    if (isFilled()) {
        // The look-up's id is the topic's id.
        const int id = m_lookup->value().value()->id;
        runDetached([controller, id] { return controller->removeBookmark(id); });
    } else {
        // The topic's id is copied, so the lambda does not refer to the button.
        const int id = m_topicId;
        runDetached([controller, id] { return controller->addBookmark(id); });
    }
}

} // namespace quillion::features
