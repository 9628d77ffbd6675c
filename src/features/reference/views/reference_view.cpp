/*
 * Builds the dialog content for one reference and decides where links in rendered text lead. The
 * constructor watches the provider for the given id: a value becomes an HTML view, a failure a
 * centred label, shown above the Close button. Links in that view use the callbacks built here,
 * which send topics to the home controller and references into a new dialog. Those callbacks keep
 * the context by address, so it must outlive them.
 */
#include "features/reference/views/reference_view.h"
#include "features/home/home_controller.h"
#include "features/reference/reference_context.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/views/html_widget_view.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/async_value_builder.h"
#include "shared/widgets/dialog_wrapper.h"
#include "utils/logger.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
QString describe(const Reference &r)
{
    // The two-string arg call fills both places in one pass, so a title that contains %3 stays as
    // written instead of taking in the body.
    return QStringLiteral("Reference(id: %1, title: %2, body: %3)").arg(r.id).arg(r.title, r.body);
}
}

ReferenceView::ReferenceView(ReferenceContext &registry, int referenceId, QWidget *parent)
    : QWidget(parent), m_referenceId(referenceId)
{
    setObjectName(QStringLiteral("referenceView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(4);

    ReferenceContext *r = &registry;
    auto *body = new AsyncValueBuilder<Reference>([r, this](const Reference &reference) -> QWidget * {
        logInfo(QStringLiteral("-----DATA: ") + describe(reference) + QStringLiteral("-----"));
        // The title is plain text and gets escaped, so an ampersand or angle bracket shows as
        // typed; the body goes in unchanged, as HTML.
        const QString html = QStringLiteral("<h2>") + reference.title.toHtmlEscaped() + QStringLiteral("</h2>")
                           + reference.body;
        // Its own preparation controller: a topic page with the same id keeps its text.
        auto controller = r->referenceHtmlWidgetController(reference.id);
        auto *view = new HtmlWidgetView(*r, controller, html);
        view->desktopView()->setLinkTargets(linkTargets(*r, this));
        // The text sits on the dialog's own surface.
        view->desktopView()->viewport()->setAutoFillBackground(false);
        return view;
    });
    body->setErrorBuilder([](std::exception_ptr, const QString &message) -> QWidget * {
        auto *label = new QLabel(message);
        label->setObjectName(QStringLiteral("referenceError"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(AppTheme::font(TextStyle::bodyLarge));
        return label;
    });
    // Started after both builders are set, so neither a value nor an error can arrive without its
    // builder.
    body->watch(registry.referenceById(referenceId));
    m_body = body;
    layout->addWidget(body, 1);

    auto *row = new QHBoxLayout();
    row->addStretch(1);
    m_close = new QPushButton(QCoreApplication::translate("ReferenceView", "Close"), this);
    m_close->setObjectName(QStringLiteral("referenceClose"));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFont(AppTheme::font(TextStyle::labelLarge));
    // Colours are read inside the callback rather than captured, so each run takes the scheme of
    // that moment.
    AppTheme::follow(m_close, [close = m_close] {
        close->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px 16px; border: none; }"
                                            "QPushButton:hover { background: %2; border-radius: 16px; }")
                                 .arg(cssColor(AppTheme::scheme().primary),
                                      cssColor(withOpacity(AppTheme::scheme().primary, 0.08))));
    });
    // The dialog is looked up on the click, since this view is constructed before it is put in
    // one; without a dialog nothing happens.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (AdaptiveDialog *dialog = AdaptiveDialog::of(this))
            dialog->dismiss();
    });
    row->addWidget(m_close);
    layout->addLayout(row);
}

ReferenceView::~ReferenceView() = default;

QWidget *ReferenceView::content() const
{
    return static_cast<AsyncValueView *>(m_body)->content();
}

DesktopHtmlWidgetView *ReferenceView::htmlView() const
{
    // The content may be null or the error label; the cast turns both into null.
    auto *view = qobject_cast<HtmlWidgetView *>(content());
    return view ? view->desktopView() : nullptr;
}

LinkRouter::Targets ReferenceView::linkTargets(ReferenceContext &context, QWidget *host)
{
    ReferenceContext *c = &context;
    const std::weak_ptr<HomeController> home = context.homeController();
    const QPointer<QWidget> hostPtr(host);
    LinkRouter::Targets targets;
    targets.isTopic = [c](int id) { return c->topicExists(id); };
    // Holds the home controller weakly: a link followed after it is gone, or while it has no tab
    // controller, is dropped.
    targets.openTopic = [home](int id, bool newTab) {
        const auto h = home.lock();
        if (!h || !h->tabController())
            return;
        // A link stays in the tab of the page it sits on (or of the page the
        // reference came from): the current tab.
        if (newTab)
            h->openTopicOnNewTab(id);
        else
            h->openLinkedTopic(id);
    };
    // The window is asked for when the link is followed, and a destroyed host opens nothing.
    targets.openReference = [c, hostPtr](int id) {
        if (hostPtr)
            open(hostPtr->window(), *c, id);
    };
    return targets;
}

AdaptiveDialog *ReferenceView::open(QWidget *root, ReferenceContext &registry, int referenceId)
{
    // Checked before anything is allocated, so a null root leaves nothing to free.
    if (!root)
        return nullptr;
    return AdaptiveNavigator::push(root, new DialogWrapper(new ReferenceView(registry, referenceId)));
}

} // namespace quillion::features
