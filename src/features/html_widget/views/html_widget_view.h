#pragma once

#include "features/home/home_state.h"
#include "features/html_widget/views/desktop_html_widget_view.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace quillion::shared {
class GoogleTranslateService;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HtmlWidgetContext;

// Chooses the HTML a page shows and hands it to DesktopHtmlWidgetView: the
// given HTML, or its translation while the home state names a language. A
// page asks for its translation when it is on screen, with a request of its
// own, keeps its current text while the request runs, and shows only the
// answer to its newest request; a failed one shows its message in red in
// place of the body, with "Try again" and "Show in English" under it.
class HtmlWidgetView : public QWidget {
    Q_OBJECT
public:
    HtmlWidgetView(HtmlWidgetContext &context, std::shared_ptr<DesktopHtmlWidgetController> controller,
                   const QString &html, DesktopHtmlWidgetView::ControllerCallback onHtmlWidgetControllerCreated = {},
                   QWidget *parent = nullptr);

    DesktopHtmlWidgetView *desktopView() const { return m_view; }
    // The HTML as written; the page shows it or its translation.
    void setHtml(const QString &html);
    const QString &html() const { return m_html; }

    // The HTML handed to the renderer: the given one or a translation.
    const QString &shownHtml() const { return m_view->sourceHtml(); }
    // Whether what is on screen is not the HTML as written (a translation or its failure).
    bool showsTranslation() const { return shownHtml() != m_html || !failure().isEmpty(); }
    // The failure shown in place of the body, empty while there is none.
    QString failure() const;
    QLabel *failureLabel() const { return m_failure; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *showInEnglishButton() const { return m_english; }
    // Asks for this page's translation again.
    void retryTranslation();
    bool isTranslating() const { return m_pending; }
    // Translation requests answered so far, those overtaken by a newer one included.
    int answeredCount() const { return m_answered; }

Q_SIGNALS:
    // A translation request came back and its outcome is on screen.
    void translationShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sourceMayHaveChanged();
    void showText(const QString &html);
    void showFailure(const QString &message);
    static QCoro::Task<void> follow(QPointer<HtmlWidgetView> self, GoogleTranslateService *service, quint64 generation,
                                    QString code, QString html);

    HtmlWidgetContext &m_context;
    std::shared_ptr<HomeController> m_home;
    QString m_html;
    // What the current source was made from.
    bool m_sourceMade = false;
    std::optional<Translation> m_sourceTranslation;
    QString m_sourceHtml;
    quint64 m_generation = 0;
    bool m_pending = false;
    int m_answered = 0;
    bool m_waitingForShow = false;
    QStackedLayout *m_stack;
    DesktopHtmlWidgetView *m_view;
    QWidget *m_failurePanel;
    QLabel *m_failure;
    QPushButton *m_retry;
    QPushButton *m_english;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
