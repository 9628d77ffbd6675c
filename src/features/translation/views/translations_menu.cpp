/*
 * Shows the languages in a popup list and passes the chosen one to the home controller, whose
 * state in turn marks the current item and sets the caption of the toolbar button. The button
 * makes the popup on demand and opens it against its own glyph. The popup rebuilds its items when
 * the provider's value or the chosen language changes, and shows a spinner or the error text while
 * there is no list. Items hold the keyboard focus, but an event filter hands their keys to the
 * menu, which moves the focus by arrows, pages and typed letters.
 */
#include "features/translation/views/translations_menu.h"
#include "features/home/home_controller.h"
#include "features/topic/views/topic_toolbar.h"
#include "features/translation/translation_context.h"
#include "shared/widgets/app_loading_indicator.h"
#include "utils/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace quillion::features {

// Whether the item is the current one is fixed here, so a new choice needs new items; the menu's
// rebuild makes them.
TranslationsMenuItem::TranslationsMenuItem(const Translation &translation, bool current, QWidget *parent)
    : QAbstractButton(parent), m_translation(translation), m_current(current)
{
    setText(translation.language);
    setAccessibleName(translation.language);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(AppTheme::font(TextStyle::bodyLarge));
}

// The 24 are the 12 of padding that painting leaves on each side of the text.
QSize TranslationsMenuItem::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 24, itemHeight};
}

void TranslationsMenuItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TranslationsMenuItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TranslationsMenuItem::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = AppTheme::scheme();
    QPainter p(this);
    // Painted in layers: the current item's colour first, then a translucent tint, so a current
    // item under the pointer shows both. A pressed item gets the stronger tint, 0.12 instead of
    // 0.08.
    if (m_current)
        p.fillRect(rect(), currentColor());
    if (m_hovered || hasFocus() || isDown())
        p.fillRect(rect(), withOpacity(c.onSurface, isDown() ? 0.12 : 0.08));
    p.setPen(c.onSurface);
    p.setFont(font());
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 24));
}

TranslationsMenu::TranslationsMenu(std::shared_ptr<AsyncProvider<QList<Translation>>> translations,
                                   std::shared_ptr<HomeController> home, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_translations(std::move(translations)), m_home(std::move(home))
{
    // The style sheet below selects by this name, which keeps the border off the child widgets;
    // the two must match.
    setObjectName(QStringLiteral("translationsMenu"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    AppTheme::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, AppTheme::scheme().surface);
        setPalette(pal);
        setStyleSheet(QStringLiteral("#translationsMenu { border: 1px solid %1; border-radius: 4px; }")
                          .arg(cssColor(AppTheme::scheme().outlineVariant)));
    });

    auto *layout = new QVBoxLayout(this);
    // One pixel at each side leaves room for the border; the 4 above and below are added again
    // when rebuild works out the height.
    layout->setContentsMargins(1, 4, 1, 4);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The scroll area takes ownership of the list, which was made without a parent.
    m_scroll->setWidget(m_list);
    layout->addWidget(m_scroll);

    connect(m_translations.get(), &ProviderBase::changed, this, &TranslationsMenu::rebuild);
    // The home state changes with every tab opened, closed or scrolled; the
    // items only show which language is chosen.
    connect(m_home.get(), &HomeController::stateChanged, this, [this] {
        if (m_home->state().translation != m_builtFor)
            rebuild();
    });
    rebuild();
}

// Replaces the whole content and then fixes the menu's size, so that open can place it by width
// and height before it is shown.
void TranslationsMenu::rebuild()
{
    m_builtFor = m_home->state().translation;
    // An item's click can change the home state and so lead back here while its handler still
    // runs; deleteLater keeps the item alive until control returns to the event loop.
    for (TranslationsMenuItem *item : std::as_const(m_items))
        item->deleteLater();
    m_items.clear();
    if (m_placeholder)
        m_placeholder->deleteLater();
    m_placeholder = nullptr;
    // Frees the layout's entries, not the widgets in them, and takes out the old stretch too, or
    // one more would be left behind by each rebuild.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;

    const AsyncValue<QList<Translation>> &value = m_translations->value();
    if (value.hasData()) {
        const std::optional<Translation> current = m_home->state().translation;
        for (const Translation &t : value.value()) {
            auto *item = new TranslationsMenuItem(t, current && *current == t, m_list);
            std::weak_ptr<HomeController> home = m_home;
            // The translation is captured by value, so it does not depend on the provider's list
            // or on the item. The popup closes before the controller hears of the choice.
            connect(item, &QAbstractButton::clicked, this, [this, home, t] {
                close();
                if (auto h = home.lock())
                    h->translate(t);
            });
            item->installEventFilter(this);
            m_column->addWidget(item);
            m_items << item;
        }
    } else if (value.isLoading()) {
        auto *box = new QWidget(m_list);
        box->setObjectName(QStringLiteral("translationsLoading"));
        box->setFixedHeight(TranslationsMenuItem::itemHeight);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto *ring = new ProgressRing(20, 2.5, box);
        ring->setFixedSize(20, 20);
        row->addWidget(ring, 0, Qt::AlignCenter);
        m_placeholder = box;
        m_column->addWidget(box);
    } else {
        auto *label = new QLabel(value.errorText(), m_list);
        label->setObjectName(QStringLiteral("translationsFailure"));
        label->setWordWrap(true);
        label->setMargin(12);
        label->setFont(AppTheme::font(TextStyle::bodyLarge));
        m_placeholder = label;
        m_column->addWidget(label);
    }
    // Takes up spare height, so the items stay together at the top.
    m_column->addStretch(1);

    // As high as the items, at most 300; the rest scrolls.
    int contentHeight = 0;
    // Counted, not measured, as the new items are not laid out yet. The error text wraps, so a
    // placeholder is asked for its height at the menu's width; without a positive answer its size
    // hint is used. An empty list leaves 0, and the menu is just its margins, 8 high.
    if (!m_items.isEmpty())
        contentHeight = int(m_items.size()) * TranslationsMenuItem::itemHeight;
    else if (m_placeholder)
        contentHeight = m_placeholder->heightForWidth(menuWidth) > 0 ? m_placeholder->heightForWidth(menuWidth)
                                                                     : m_placeholder->sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    setFixedSize(menuWidth, std::min(maxMenuHeight, contentHeight + margins.top() + margins.bottom()));
}

void TranslationsMenu::open(QWidget *anchor)
{
    // Right edges line up, 4 below the anchor: for an anchor 35 wide and a menu 240 wide, x starts
    // 205 left of the anchor.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height() + 4));
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a menu wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // Without room below, the menu goes above the anchor: with the anchor's top at 1000, its
        // height 35, a menu 300 high and the screen's bottom at 1079, 1039 + 300 is too low, so y
        // becomes 1000 - 300 - 4 = 696.
        if (at.y() + height() > area.bottom())
            at.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4));
    }
    move(at);
    show();
    // Keys start at the chosen language, kept in view when the list is long.
    TranslationsMenuItem *start = m_items.isEmpty() ? nullptr : m_items.first();
    // With no current item the first one is used. While the list is loading there is no item, and
    // the focus is left alone.
    for (TranslationsMenuItem *item : std::as_const(m_items)) {
        if (item->isCurrent())
            start = item;
    }
    if (start) {
        m_scroll->ensureWidgetVisible(start, 0, TranslationsMenuItem::itemHeight);
        start->setFocus();
    }
}

TranslationsMenuItem *TranslationsMenu::focusedItem() const
{
    for (TranslationsMenuItem *item : m_items) {
        if (item->hasFocus())
            return item;
    }
    return nullptr;
}

// An index out of range is ignored, so callers may pass a search result unchecked.
void TranslationsMenu::focusItem(qsizetype index)
{
    if (index < 0 || index >= m_items.size())
        return;
    TranslationsMenuItem *item = m_items.at(index);
    m_scroll->ensureWidgetVisible(item, 0, 0);
    item->setFocus(Qt::OtherFocusReason);
}

// Returns true when the key is used up; false lets the caller pass it on to the usual handling.
bool TranslationsMenu::moveByKey(QKeyEvent *event)
{
    if (m_items.isEmpty())
        return false;
    // This is -1 when no item has the focus, as when the list arrived after the menu opened; the
    // cases below then start from an end of the list.
    const qsizetype at = m_items.indexOf(focusedItem());
    const qsizetype last = m_items.size() - 1;
    if (event->text().isEmpty() || !event->text().at(0).isPrint())
        m_typed.clear(); // a move by key starts a new word
    switch (event->key()) {
    case Qt::Key_Home:
        focusItem(0);
        return true;
    case Qt::Key_End:
        focusItem(last);
        return true;
    case Qt::Key_Down:
        focusItem(at < 0 ? 0 : std::min(at + 1, last));
        return true;
    case Qt::Key_Up:
        focusItem(at < 0 ? last : std::max<qsizetype>(at - 1, 0));
        return true;
    case Qt::Key_PageDown:
        // A page is the number of whole items that fit the greatest menu height, and the move
        // stops at the last item.
        focusItem(std::min(std::max<qsizetype>(at, 0) + maxMenuHeight / TranslationsMenuItem::itemHeight, last));
        return true;
    case Qt::Key_PageUp:
        focusItem(std::max<qsizetype>(at - maxMenuHeight / TranslationsMenuItem::itemHeight, 0));
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // Space is left to the focused item, which it presses as any button; keys with Ctrl, Alt or
    // Meta are not typing.
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Within the keyboard's input interval letters add up to a prefix; the
    // same letter again goes on to the next language starting with it.
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // Restarted at each letter, so the interval runs from the latest letter and not from the
    // first.
    m_sinceTyped.start();
    // After "s", another "S" leaves the prefix at "s" instead of making it "sS".
    const bool repeated = m_typed.size() == 1 && m_typed.compare(text, Qt::CaseInsensitive) == 0;
    if (!repeated)
        m_typed += text;
    // Goes once round the list, wrapping at the end, so a start just past the last item is fine.
    // The prefix is read at the call, so the second search below sees the shortened one.
    const auto findFrom = [this](qsizetype from) {
        for (qsizetype step = 0; step < m_items.size(); ++step) {
            const qsizetype i = (from + step) % m_items.size();
            if (m_items.at(i)->translation().language.startsWith(m_typed, Qt::CaseInsensitive))
                return i;
        }
        return qsizetype(-1);
    };
    // A single letter looks past the focused item, a longer prefix begins at it, so the focus can
    // stay while it still matches. In Dansk, Deutsch, English with English focused, "d" wraps to
    // Dansk, and "de" goes on to Deutsch.
    qsizetype found = findFrom(repeated || m_typed.size() == 1 ? at + 1 : std::max<qsizetype>(at, 0));
    if (found < 0 && m_typed.size() > 1) {
        // No language starts with the whole run: the new letter alone.
        m_typed = text;
        // Typing "e" after "de" in that list finds nothing for "dee", so "e" alone is sought after
        // Deutsch and finds English.
        found = findFrom(at + 1);
    }
    if (found >= 0)
        focusItem(found);
    return true; // nothing starts so: the focus stays
}

bool TranslationsMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Items have the focus; their keys are the menu's.
    if (event->type() == QEvent::KeyPress && qobject_cast<TranslationsMenuItem *>(watched)) {
        // The menu sees the key before the button, which would handle arrow keys itself. Escape
        // passes through the item and up to keyPressEvent, which closes the menu.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape && moveByKey(key))
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TranslationsMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (moveByKey(event))
        return;
    QFrame::keyPressEvent(event);
}

TranslateToolbarButton::TranslateToolbarButton(TranslationContext &context, QWidget *parent)
    : QWidget(parent), m_translations(context.translations()), m_home(context.homeController())
{
    setObjectName(QStringLiteral("translateItem"));
    setFixedSize(TopicToolbarItem::side, TopicToolbar::toolbarHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_item = new TopicToolbarItem(translateGlyph, true, QCoreApplication::translate("TopicToolbar", "Translate"), this);
    m_item->setObjectName(QStringLiteral("translateButton"));
    layout->addWidget(m_item);
    m_item->setAction([this] { openMenu(); });
    connect(m_home.get(), &HomeController::stateChanged, this, &TranslateToolbarButton::showChosenCode);
    // The signal reports later changes only; a language chosen before this button was made is
    // picked up here.
    showChosenCode();
}

QString TranslateToolbarButton::shownCode() const { return m_item->caption(); }

void TranslateToolbarButton::showChosenCode()
{
    const std::optional<Translation> chosen = m_home->state().translation;
    // English gives an empty code, the same as no choice, so the glyph stands alone. For Deutsch
    // with "de" the caption is "de" and the tooltip "Translate (Deutsch)".
    const QString code = chosen && chosen->code != QLatin1String("en") ? chosen->code : QString();
    // The home state changes often for other reasons; an unchanged code ends here without touching
    // the layout.
    if (code == m_item->caption())
        return;
    m_item->setCaption(code);
    const QString label = QCoreApplication::translate("TopicToolbar", "Translate");
    // A non-empty code can only come from a chosen translation, so chosen holds a value where its
    // language is read.
    m_item->setToolTip(code.isEmpty() ? label : label + QStringLiteral(" (") + chosen->language + QLatin1Char(')'));
    m_item->setAccessibleName(m_item->toolTip());
    // Follows the item's new width, so it must come after setCaption.
    setFixedSize(m_item->width(), TopicToolbar::toolbarHeight);
}

// The menu is a child of this button and is kept after closing, so later openings reuse it with
// the items its rebuilds have kept up to date.
void TranslateToolbarButton::openMenu()
{
    // Made at the first opening: every topic page has this button, few open its menu.
    if (!m_menu)
        m_menu = new TranslationsMenu(m_translations, m_home, this);
    m_menu->open(m_item);
}

} // namespace quillion::features
