/*
 * Implements the tabs of the home view: their labels, their look and input, and how they are
 * announced to assistive tools. A label follows a topic's title provider and signals when its text
 * changes, while the tab lays out that label beside an optional close button. Tapping and closing
 * are callbacks set from outside, shared by mouse, keyboard and accessibility. The tab animates a
 * width value and publishes it by signal without resizing itself. The first setSelected() belongs
 * before the first setTargetWidth(), since a tab without a target width takes its colour at once
 * instead of fading.
 */
#include "features/home/views/home_view_tab.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/glyph_button.h"
#include "utils/event_bus.h"
#include "utils/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quillion::features {

namespace {
// Tabs are announced as page tabs in a tab list, the current one selected.
class HomeTabAccessible : public QAccessibleWidget {
public:
    explicit HomeTabAccessible(HomeViewTab *tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Read from the tab on each query, so there is no second copy of the selection to keep in
        // step.
        state.selected = static_cast<HomeViewTab *>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<HomeViewTab *>(widget())->tap();
    }
};

// Qt calls this with class names from the object's meta-object chain. The names are compared as
// text, so renaming a class or its namespace means changing them here; otherwise the roles are
// lost without a build error. A null result leaves the object to other factories.
QAccessibleInterface *homeTabAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("quillion::features::HomeViewTab"))
        return new HomeTabAccessible(static_cast<HomeViewTab *>(object));
    if (className == QLatin1String("quillion::features::HomeViewTabStrip"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    return nullptr;
}
}

void installHomeTabAccessibility()
{
    // A static local is initialised once, so the factory is registered a single time however many
    // tabs are built.
    static const bool installed = [] {
        QAccessible::installFactory(homeTabAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

ElidedLabel *homeTabText(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setMaxLines(1);
    label->setFont(AppTheme::font(TextStyle::bodyMedium));
    AppTheme::follow(label, [label] { label->setColor(AppTheme::scheme().onSurface); });
    return label;
}

HomeViewTabLabel::HomeViewTabLabel(HomeContext &registry, int topicId, QWidget *parent)
    : QWidget(parent), m_topicId(topicId), m_title(registry.homePlugins().topicTitle(topicId))
{
    setObjectName(QStringLiteral("tabLabel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = homeTabText(QString(), this);
    layout->addWidget(m_label);
    // Without a title provider there is nothing to listen to, and the label stays at the topic's
    // number.
    if (m_title)
        connect(m_title.get(), &ProviderBase::changed, this, &HomeViewTabLabel::sync);
    sync();
}

QString HomeViewTabLabel::text() const { return m_label->text(); }

void HomeViewTabLabel::sync()
{
    if (!m_title) {
        m_label->setText(QCoreApplication::translate("HomeViewTab", "Topic %1").arg(m_topicId));
        return;
    }
    const AsyncValue<QString> &value = m_title->value();
    const QString before = m_label->text();
    // Runs on leaving the function, after either branch below has set the text, so one check
    // covers both. Going from "Loading..." to "Loading..." emits nothing.
    const auto announce = qScopeGuard([this, before] {
        if (m_label->text() != before)
            Q_EMIT textChanged();
    });
    if (value.hasData()) {
        m_label->setText(value.value());
        setToolTip(value.value());
    } else {
        m_label->setText(value.hasError() ? QCoreApplication::translate("HomeViewTab", "Error") : QCoreApplication::translate("HomeViewTab", "Loading..."));
        setToolTip(QString());
    }
}

HomeViewTab::HomeViewTab(QWidget *parent) : QWidget(parent)
{
    installHomeTabAccessibility();
    setObjectName(QStringLiteral("homeTab"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_closeButton = new GlyphButton(Glyphs::xmark, 16, 2, this);
    m_closeButton->setObjectName(QStringLiteral("tabClose"));
    m_closeButton->setToolTip(QCoreApplication::translate("HomeViewTab", "Close"));
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        // Calls a copy, because the action may replace m_close or bring about the tab's removal
        // while it is still running.
        if (auto close = m_close)
            close();
    });

    m_widthAnimation.setDuration(animationMs);
    m_widthAnimation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_width = v.toDouble();
        Q_EMIT widthChanged();
    });
    m_background = Qt::transparent;
    m_backgroundAnimation.setDuration(animationMs);
    connect(&m_backgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_background = v.value<QColor>();
        update();
    });
    // The selected tab's colour is the theme's: a switch sets it at once.
    connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, [this] {
        // A fade still running would otherwise go on writing colours of the previous theme.
        m_backgroundAnimation.stop();
        m_background = m_selected ? surfaceTintColor() : QColor(Qt::transparent);
        update();
    });
}

void HomeViewTab::setLabel(QWidget *label)
{
    if (label == m_label)
        return;
    if (m_label) {
        m_label->hide();
        // Deferred deletion keeps the old label valid until control returns to the event loop, in
        // case the call came from one of its own signals.
        m_label->deleteLater();
    }
    m_label = label;
    if (label) {
        label->setParent(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Changing the parent hides a widget, so the label has to be shown again.
        label->show();
    }
    placeChildren();
}

void HomeViewTab::setSelected(bool selected)
{
    const QColor target = selected ? surfaceTintColor() : QColor(Qt::transparent);
    // A negative target means that no width has been set so far. In that phase the colour is
    // applied directly, no selection change is announced, and even an unchanged value gets
    // through.
    const bool first = m_target < 0;
    if (selected == m_selected && !first)
        return;
    m_selected = selected;
    if (!first) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    m_backgroundAnimation.stop();
    if (first) {
        m_background = target;
        update();
    } else {
        // Transparent is "the surface tint at no opacity", so the fade keeps its hue.
        QColor from = m_background.alpha() == 0 ? withOpacity(surfaceTintColor(), 0) : m_background;
        // A fade out ends on the tint with alpha 0, not on Qt::transparent, which is black with
        // alpha 0 and would darken the colours in between.
        QColor to = selected ? target : withOpacity(surfaceTintColor(), 0);
        m_backgroundAnimation.setStartValue(from);
        m_backgroundAnimation.setEndValue(to);
        m_backgroundAnimation.start();
    }
    // Selection can bring the close button to a narrow tab or take it away, which also changes the
    // room for the label.
    placeChildren();
}

void HomeViewTab::setCloseAction(std::function<void()> close)
{
    m_close = std::move(close);
    placeChildren();
}

void HomeViewTab::setTapAction(std::function<void()> tap) { m_tap = std::move(tap); }

void HomeViewTab::tap()
{
    if (auto tap = m_tap)
        tap();
}

// The width at which the text fits unshortened. The label may be the text itself or a widget that
// contains it. The first 2 are the border lines; with text of 80 and a close button of 20 the
// result is 104 plus twice the padding. The button is counted even while placeChildren() hides it.
int HomeViewTab::fullWidth() const
{
    auto *text = qobject_cast<ElidedLabel *>(m_label.data());
    if (!text && m_label)
        text = m_label->findChild<ElidedLabel *>();
    int width = 2 + 2 * padding + (text ? text->naturalWidth() : 0);
    if (m_close)
        width += m_closeButton->sizeHint().width() + 2;
    return width;
}

// Asks about the button's own flag; isVisible() would also be false whenever the tab or its window
// is not shown.
bool HomeViewTab::closeButtonShown() const { return !m_closeButton->isHidden(); }

void HomeViewTab::setTargetWidth(double width, bool animate)
{
    // Repeating the same target leaves a running animation alone, so frequent layout passes do not
    // restart it.
    if (width == m_target)
        return;
    const bool first = m_target < 0;
    m_target = width;
    m_widthAnimation.stop();
    if (first || !animate || m_width == width) {
        m_width = width;
        Q_EMIT widthChanged();
        return;
    }
    // Starts from the width reached so far: a tab at 150 on its way to 100 that is sent to 200
    // grows from 150 without a jump.
    m_widthAnimation.setStartValue(m_width);
    m_widthAnimation.setEndValue(width);
    m_widthAnimation.start();
}

void HomeViewTab::resizeEvent(QResizeEvent *) { placeChildren(); }

// Places the button from the right edge and gives the label the rest. If the padding were 8, a tab
// of 100 with a button of 20 would put the button at 71 and the label at 9 with a width of 60.
void HomeViewTab::placeChildren()
{
    const int inner = width() - 2 * padding - 2;
    // A selected tab keeps its close button at any width; others show it when there is more room
    // than the threshold.
    const bool showClose = m_close && (inner > closeThreshold || m_selected);
    m_closeButton->setVisible(showClose);
    int labelRight = width() - 1 - padding;
    if (showClose) {
        const QSize s = m_closeButton->sizeHint();
        m_closeButton->setGeometry(labelRight - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        labelRight -= s.width() + 2;
    }
    // A very narrow tab would give a negative width here, so it stops at 0.
    if (m_label)
        m_label->setGeometry(1 + padding, 0, std::max(0, labelRight - 1 - padding), height());
}

void HomeViewTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ColorScheme &c = AppTheme::scheme();
    p.fillRect(rect(), m_background);
    if (m_pressed)
        p.fillRect(rect(), withOpacity(c.onSurface, 0.12));
    else if (m_hovered)
        p.fillRect(rect(), withOpacity(c.onSurface, 0.05));
    // The border lines come last so that the background and the hover tint do not cover them.
    const QColor border = c.outline.isValid() ? c.outline : c.onBackground;
    p.fillRect(QRect(0, 0, 1, height()), border);
    p.fillRect(QRect(width() - 1, 0, 1, height()), border);
}

bool HomeViewTab::event(QEvent *event)
{
    // The label lets the mouse through to the tab, so the tab shows its tooltip.
    if (event->type() == QEvent::ToolTip && m_label) {
        const QString tip = m_label->toolTip();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        }
        // Handled here in both cases, so QWidget does not look for a tooltip of the tab's own.
        return true;
    }
    return QWidget::event(event);
}

void HomeViewTab::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && m_close) {
        // Accepting the press makes this tab receive the release, where the closing happens.
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void HomeViewTab::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (auto tap = m_tap)
            tap();
        return;
    }
    if (event->key() == Qt::Key_Delete && m_close) {
        if (auto close = m_close)
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeViewTab::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle click closes a topic tab, as in a browser.
    if (event->button() == Qt::MiddleButton && m_close) {
        event->accept();
        // Moving off the tab before letting go cancels the close; the left button works the same
        // way.
        if (rect().contains(event->position().toPoint())) {
            if (auto close = m_close)
                close();
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the action runs, and nothing after the call touches the tab, since the action
    // may remove it.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        if (auto tap = m_tap)
            tap();
    }
}

void HomeViewTab::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void HomeViewTab::leaveEvent(QEvent *event)
{
    // A held left button keeps m_pressed, so the pressed tint stays until the release.
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace quillion::features
