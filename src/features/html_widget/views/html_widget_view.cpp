/*
 * Switches a stack between the rendered page and a failure panel. New HTML, a change of the home
 * state, a retry and a postponed first showing all lead to sourceMayHaveChanged(), which compares
 * the wanted source with the one last made. It then shows the HTML as written at once, or starts
 * follow() for a translation. Requests are not cancelled: each carries a generation number, and an
 * answer whose number is no longer the newest is dropped.
 */
#include "features/html_widget/views/html_widget_view.h"
#include "features/home/home_controller.h"
#include "features/html_widget/html_widget_context.h"
#include "shared/services/google_translate.h"
#include "utils/exception.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillion::features {

HtmlWidgetView::HtmlWidgetView(HtmlWidgetContext &context, std::shared_ptr<DesktopHtmlWidgetController> controller,
                               const QString &html, DesktopHtmlWidgetView::ControllerCallback onHtmlWidgetControllerCreated,
                               QWidget *parent)
    : QWidget(parent), m_context(context), m_home(context.homeController()), m_html(html),
      m_view(new DesktopHtmlWidgetView(context, std::move(controller), html, std::move(onHtmlWidgetControllerCreated), this))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);

    m_failurePanel = new QWidget(this);
    m_failurePanel->setObjectName(QStringLiteral("translationFailurePanel"));
    auto *panel = new QVBoxLayout(m_failurePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    // One part of stretch above and two below put a third of the free height over the message.
    panel->addStretch(1);
    m_failure = new QLabel(m_failurePanel);
    m_failure->setObjectName(QStringLiteral("translationFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setMargin(24);
    m_failure->setFont(AppTheme::font(TextStyle::bodyLarge));
    AppTheme::follow(m_failure, [failure = m_failure] {
        QPalette red = failure->palette();
        red.setColor(QPalette::WindowText, AppTheme::scheme().error);
        failure->setPalette(red);
    });
    panel->addWidget(m_failure);
    // Ways on from a failure: the same request again, or the text as written
    // (English for every page, as choosing it from the menu).
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_retry = new QPushButton(QCoreApplication::translate("HtmlWidgetView", "Try again"), m_failurePanel);
    m_retry->setObjectName(QStringLiteral("retryTranslation"));
    m_retry->setProperty("kind", QStringLiteral("filled"));
    m_english = new QPushButton(QCoreApplication::translate("HtmlWidgetView", "Show in English"), m_failurePanel);
    m_english->setObjectName(QStringLiteral("showInEnglish"));
    m_english->setProperty("kind", QStringLiteral("outlined"));
    for (QPushButton *button : {m_retry, m_english}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::font(TextStyle::labelLarge));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    panel->addLayout(buttons);
    panel->addStretch(2);
    m_stack->addWidget(m_failurePanel);
    connect(m_retry, &QPushButton::clicked, this, &HtmlWidgetView::retryTranslation);
    connect(m_english, &QPushButton::clicked, this, [this] {
        m_home->translate(Translation{QStringLiteral("English"), QStringLiteral("en")});
    });

    connect(m_home.get(), &HomeController::stateChanged, this, &HtmlWidgetView::sourceMayHaveChanged);
    // The signal tells only of later changes, so the present state is read once here. The widget
    // is not visible yet: with a language set, this only notes the wait, and showEvent() sends the
    // request.
    sourceMayHaveChanged();
}

void HtmlWidgetView::setHtml(const QString &html)
{
    // The same page again keeps the copy already held everywhere: a long
    // page's second copy would be megabytes for nothing.
    if (html == m_html)
        return;
    m_html = html;
    sourceMayHaveChanged();
}

QString HtmlWidgetView::failure() const
{
    // The label keeps its old message after the page comes back, so the stack decides whether
    // there is a failure, not the label's text.
    return m_stack->currentWidget() == m_failurePanel ? m_failure->text() : QString();
}

void HtmlWidgetView::retryTranslation()
{
    // Makes the comparison in sourceMayHaveChanged() fail although language and HTML are the same.
    // The message stays up until the new answer arrives.
    m_sourceMade = false;
    sourceMayHaveChanged();
}

void HtmlWidgetView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // isVisible() is already true when Qt sends this event, so the postponed request passes the
    // check that held it back.
    if (m_waitingForShow)
        sourceMayHaveChanged();
}

void HtmlWidgetView::sourceMayHaveChanged()
{
    const std::optional<Translation> translation = m_home->state().translation;
    // Home state changes that do not touch the language end here. m_sourceMade is needed because
    // an empty m_sourceTranslation can mean "as written" or "nothing made yet".
    if (m_sourceMade && translation == m_sourceTranslation && m_html == m_sourceHtml)
        return;
    if (!translation) {
        m_waitingForShow = false;
        m_sourceMade = true;
        m_sourceTranslation.reset();
        m_sourceHtml = m_html;
        ++m_generation; // an answer still on its way is no longer wanted
        m_pending = false;
        showText(m_html);
        return;
    }
    // Pages in hidden tabs ask when they are shown: one request per page on screen.
    if (!isVisible()) {
        // The source is not recorded as made here, so the call from showEvent() still finds a
        // difference.
        m_waitingForShow = true;
        return;
    }
    m_waitingForShow = false;
    // Recorded before the answer is in, so further state changes do not send the same request
    // twice. A failure counts as made too: only a retry, another language or other HTML asks
    // again.
    m_sourceMade = true;
    m_sourceTranslation = translation;
    m_sourceHtml = m_html;
    m_pending = true;
    runDetached(follow(QPointer<HtmlWidgetView>(this), &m_context.googleTranslateService(), ++m_generation,
                       translation->code, m_html));
}

// Static, with the strings taken by value: the widget may be deleted while the request is awaited,
// and is reached only through the guarded pointer.
QCoro::Task<void> HtmlWidgetView::follow(QPointer<HtmlWidgetView> self, GoogleTranslateService *service,
                                         quint64 generation, QString code, QString html)
{
    // An optional, so that an empty translation is still shown as text and not taken for a
    // failure.
    std::optional<QString> text;
    QString failure;
    try {
        QCoro::Task<QString> translating = service->translate(code, html);
        text = co_await std::move(translating);
    } catch (const AppException &e) {
        failure = e.message();
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!self)
        co_return;
    ++self->m_answered;
    // Overtaken by a newer request (or by English): this answer is not shown.
    if (generation != self->m_generation)
        co_return;
    // Only the newest request clears this. If request 5 starts while 4 runs, the answer to 4
    // leaves it true, and the answer to 5 ends it.
    self->m_pending = false;
    if (text)
        self->showText(*text);
    else
        self->showFailure(failure);
    Q_EMIT self->translationShown();
}

void HtmlWidgetView::showText(const QString &html)
{
    m_view->setSourceHtml(html);
    m_stack->setCurrentWidget(m_view);
}

// The view keeps its earlier HTML behind the panel, so shownHtml() does not tell of the failure;
// showsTranslation() asks failure() as well.
void HtmlWidgetView::showFailure(const QString &message)
{
    m_failure->setText(message);
    m_stack->setCurrentWidget(m_failurePanel);
}

} // namespace quillion::features
