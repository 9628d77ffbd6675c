#pragma once

#include "features/home/reading_place.h"
#include "shared/models/topic.h"

#include <QWidget>

class QShortcut;
#include <memory>
#include <optional>

namespace quillion::features {
class DesktopHtmlWidgetController;
class DesktopHtmlWidgetView;
class FindBar;
class HtmlWidgetView;
class HomePlugins;
class TopicContext;
class TopicController;
class TopicToolbar;

// The page of a loaded topic: its title and body, scrolling under a toolbar
// that floats 10 from the top and 20 from the right; the selection menu adds
// "Look up", the marks and their removal.
class TopicPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarTop = 10;
    static constexpr int toolbarRight = 20;

    TopicPageView(TopicContext &context, std::shared_ptr<TopicController> controller, const Topic &topic,
                  QWidget *parent = nullptr);

    // The shown topic changed (its body was rewritten by a mark).
    void setTopic(const Topic &topic);
    static QString pageHtml(const Topic &topic);

    DesktopHtmlWidgetView *htmlView() const;
    TopicToolbar *toolbar() const { return m_toolbar; }
    // Made on first use.
    FindBar *findBar();
    // The page of the current tab in the active window, if one is shown.
    static TopicPageView *current();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToolbar();
    // The search term the page marks follows the search.
    void followSearch(DesktopHtmlWidgetView *view);

    TopicContext &m_registry;
    std::shared_ptr<TopicController> m_controller;
    HtmlWidgetView *m_html;
    // What the page was made of: shared with the controller's topic, so a
    // state change that keeps them needs no new page.
    QString m_title;
    QString m_body;
    TopicToolbar *m_toolbar;
    FindBar *m_findBar = nullptr;
    QShortcut *m_escape = nullptr;
    QMetaObject::Connection m_searchConnection;
};

// The body of a topic tab: a spinner while the topic loads, "No data found"
// when it cannot be read, else the page.
class TopicView : public QWidget, public ReadingPlace {
    Q_OBJECT
public:
    TopicView(TopicContext &context, int topicId, QWidget *parent = nullptr);
    ~TopicView() override;

    // How far the body is scrolled; a place set before the body is laid out
    // is reached once it is.
    int readingPlace() const override;
    void setReadingPlace(int place) override;

    int topicId() const { return m_topicId; }
    const std::shared_ptr<TopicController> &controller() const { return m_controller; }
    TopicPageView *page() const;
    QWidget *content() const { return m_content; }

private:
    void sync();
    void applyPlace();

    TopicContext &m_registry;
    std::optional<int> m_pendingPlace;
    int m_topicId;
    std::shared_ptr<TopicController> m_controller;
    QWidget *m_content = nullptr;
    int m_shownState = -1;
};

// Plugs the topic page into the home screen's tabs.
// Topic pages and the titles of their tabs.
void registerTopic(TopicContext &context, HomePlugins &plugins);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
