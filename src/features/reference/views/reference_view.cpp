#include "features/reference/views/reference_view.h"
#include "app/registry.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/views/html_widget_view.h"
#include "features/topic/topic_providers.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/async_value_builder.h"
#include "shared/widgets/dialog_wrapper.h"
#include "utils/logger.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString describe(const Reference &r)
{
    return QStringLiteral("Reference(id: %1, title: %2, body: %3)").arg(r.id).arg(r.title, r.body);
}
}

ReferenceView::ReferenceView(Registry &registry, int referenceId, QWidget *parent)
    : QWidget(parent), m_referenceId(referenceId)
{
    setObjectName(QStringLiteral("referenceView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(4);

    Registry *r = &registry;
    auto *body = new AsyncValueBuilder<Reference>([r](const Reference &reference) -> QWidget * {
        logInfo(QStringLiteral("-----DATA: ") + describe(reference) + QStringLiteral("-----"));
        const QString html = QStringLiteral("<h2>") + reference.title.toHtmlEscaped() + QStringLiteral("</h2>")
                           + reference.body;
        // Its own preparation controller: a topic page with the same id keeps its text.
        auto controller = r->topicReading().referenceHtmlWidgetController(reference.id);
        auto *view = new HtmlWidgetView(*r, controller, html);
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
    body->watch(registry.referenceById(referenceId));
    m_body = body;
    layout->addWidget(body, 1);

    auto *row = new QHBoxLayout();
    row->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("referenceClose"));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFont(AppTheme::font(TextStyle::labelLarge));
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px 16px; border: none; }"
                                          "QPushButton:hover { background: %2; border-radius: 16px; }")
                               .arg(cssColor(AppTheme::scheme().primary),
                                    cssColor(withOpacity(AppTheme::scheme().primary, 0.08))));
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
    auto *view = qobject_cast<HtmlWidgetView *>(content());
    return view ? view->desktopView() : nullptr;
}

AdaptiveDialog *ReferenceView::open(QWidget *root, Registry &registry, int referenceId)
{
    if (!root)
        return nullptr;
    return AdaptiveNavigator::push(root, new DialogWrapper(new ReferenceView(registry, referenceId)));
}
