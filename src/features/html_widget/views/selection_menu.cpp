/*
 * Builds a popup with one button per entry, and shortens passages to a quoted excerpt. popup()
 * creates the menu, sizes it, moves it inside the screen and shows it; the menu deletes itself
 * once closed, so the returned pointer must not be kept beyond that. A click closes the menu and
 * then runs the entry's action. Each row paints its plain, bold and note parts itself, while its
 * button text holds the entry's label, which the lookup methods compare.
 */
#include "features/html_widget/views/selection_menu.h"
#include "utils/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quillion::features {

namespace {
constexpr int kPaddingH = 14;
constexpr int kHeight = 32;

// A menu row: the plain part, then the bold part, elided to the row's width.
class SelectionMenuButton : public QAbstractButton {
public:
    SelectionMenuButton(const SelectionMenuEntry &entry, QWidget *parent)
        : QAbstractButton(parent), m_plain(entry.text), m_bold(entry.boldText), m_note(entry.note)
    {
        setText(entry.label());
        // The note is painted but is not part of text(), so it is added here for screen readers.
        setAccessibleName(m_note.isEmpty() ? entry.label() : entry.label() + QLatin1Char(' ') + m_note);
        if (!entry.toolTip.isEmpty())
            setToolTip(entry.toolTip);
        setEnabled(entry.enabled);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the hover fill in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const qreal w = QFontMetricsF(regular()).horizontalAdvance(m_plain) + QFontMetricsF(bold()).horizontalAdvance(m_bold)
                      + (m_note.isEmpty() ? 0 : QFontMetricsF(quiet()).horizontalAdvance(QLatin1Char(' ') + m_note));
        // The 2 covers the pixel that paintEvent() adds to the plain and to the bold part. Text
        // 100.3 wide gives 101 + 2 + 28 = 131; text 600 wide is held to 420 + 28 = 448 and gets
        // elided.
        return {std::min(int(std::ceil(w)) + 2, 420) + 2 * kPaddingH, kHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = AppTheme::scheme();
        QPainter p(this);
        if (isEnabled() && underMouse())
            p.fillRect(rect(), withOpacity(c.onSurface, 0.08));
        p.setPen(isEnabled() ? c.onSurface : withOpacity(c.onSurface, 0.38));
        const QRect area = rect().adjusted(kPaddingH, 0, -kPaddingH, 0);
        const QFontMetricsF rm(regular());
        // Rounded up with a pixel to spare, so that text which fits is not elided over a fraction.
        const int plainWidth = std::min(int(std::ceil(rm.horizontalAdvance(m_plain))) + 1, area.width());
        p.setFont(regular());
        p.drawText(QRect(area.left(), area.top(), plainWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   rm.elidedText(m_plain, Qt::ElideRight, plainWidth));
        int x = area.left() + plainWidth;
        if (!m_bold.isEmpty()) {
            const QFontMetricsF bm(bold());
            // QRect::right() is the last pixel inside, hence the + 1. With the area from 14 and
            // 100 wide, right() is 113; after a plain part of 60, x is 74 and 40 pixels are left
            // for the bold part.
            const int boldWidth = std::min(int(std::ceil(bm.horizontalAdvance(m_bold))) + 1, area.right() + 1 - x);
            const QRect rest(x, area.top(), boldWidth, area.height());
            p.setFont(bold());
            p.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, bm.elidedText(m_bold, Qt::ElideRight, rest.width()));
            x += boldWidth;
        }
        // The note gets what the other two parts leave, and is the first to go when the row is too
        // narrow.
        if (!m_note.isEmpty() && x < area.right()) {
            const QFontMetricsF qm(quiet());
            const QRect rest(x, area.top(), area.right() + 1 - x, area.height());
            p.setFont(quiet());
            p.setPen(isEnabled() ? c.onSurfaceVariant : withOpacity(c.onSurface, 0.38));
            p.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
                       qm.elidedText(QLatin1Char(' ') + m_note, Qt::ElideRight, rest.width()));
        }
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            // A pen 2 wide reaches one pixel to each side of its line, so the inset of 1 keeps the
            // frame inside the row.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    static QFont regular() { return AppTheme::font(TextStyle::bodyMedium); }
    static QFont bold()
    {
        QFont f = regular();
        // The semibold cut registers as a family of its own.
        f.setFamilies({QStringLiteral("Poppins SemiBold"), AppTheme::fontFamily()});
        return f;
    }
    static QFont quiet() { return AppTheme::font(TextStyle::bodySmall); }
    QString m_plain;
    QString m_bold;
    QString m_note;
};
}

QString menuExcerpt(const QString &passage, int maxChars)
{
    // Line breaks and runs of spaces become single spaces, so the limit counts the text as it will
    // appear. The quotes and the ellipsis come on top of maxChars.
    const QString text = passage.simplified();
    if (text.size() <= maxChars)
        return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
    QString cut = text.left(maxChars);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    // Cuts at a word's end unless that loses more than half. With maxChars 10, "Hello brave world"
    // is first cut to "Hello brav"; its space is at 5, so "Hello" remains. "Extraordinary day" has
    // no space in its first 10 characters and is cut inside the word.
    if (space >= maxChars / 2)
        cut.truncate(space);
    // Drops a comma or dash left before the ellipsis; a cut with no letter or digit ends up empty.
    while (!cut.isEmpty() && !cut.back().isLetterOrNumber())
        cut.chop(1);
    return QStringLiteral("\u201C") + cut + QStringLiteral("\u2026\u201D");
}

SelectionMenu::SelectionMenu(const QList<SelectionMenuEntry> &entries, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("selectionMenu"));
    // The deletion waits for the event loop, so the clicked button and its captured action outlive
    // the close() in the click handler.
    setAttribute(Qt::WA_DeleteOnClose);
    const ColorScheme &c = AppTheme::scheme();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, tintColor(c.surface, 0.08, c.surfaceTint));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    // One pixel at each side leaves the outline drawn in paintEvent() uncovered by the rows.
    layout->setContentsMargins(1, 6, 1, 6);
    layout->setSpacing(0);
    for (const SelectionMenuEntry &entry : entries) {
        auto *button = new SelectionMenuButton(entry, this);
        // A copy, since the entries may be gone by the time the row is clicked.
        const std::function<void()> action = entry.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            // Close first: the action may open a dialog or change the page.
            close();
            if (action)
                action();
        });
        layout->addWidget(button);
        m_buttons << button;
    }
}

SelectionMenu *SelectionMenu::popup(const QList<SelectionMenuEntry> &entries, const QPoint &globalPos, QWidget *parent)
{
    auto *menu = new SelectionMenu(entries, parent);
    // The menu needs its final size before it is shown, as the position below is worked out from
    // it.
    menu->adjustSize();
    QPoint at = globalPos;
    if (const QScreen *screen = QApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a menu 300 wide, a click at 1800 moves the menu to 1619.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a menu wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - menu->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - menu->height())));
    }
    menu->move(at);
    menu->show();
    return menu;
}

void SelectionMenu::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(AppTheme::scheme().outlineVariant);
    // A one-pixel pen draws the right and bottom lines just outside the given rectangle, so it is
    // made one pixel smaller.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Returns the first match in entry order, or null; for labels that occur more than once there is
// buttonsLabelled().
QAbstractButton *SelectionMenu::button(const QString &label) const
{
    for (QAbstractButton *b : m_buttons) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

QList<QAbstractButton *> SelectionMenu::buttonsLabelled(const QString &label) const
{
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : m_buttons) {
        if (b->text() == label)
            out << b;
    }
    return out;
}

QStringList SelectionMenu::labels() const
{
    QStringList out;
    for (const QAbstractButton *b : m_buttons)
        out << b->text();
    return out;
}

} // namespace quillion::features
