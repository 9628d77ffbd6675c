/*
 * Keeps a list of matches, the index of the current one and what is drawn from them in step. A
 * change of the text, opening the bar and a refresh all run search(), which fills the list anew
 * and picks the index, while step() only moves the index. Both then call showMarks(), which
 * redraws count, buttons and page marks from that state; scrollToCurrent() follows, except on a
 * refresh. The page may be deleted before the bar, so its pointer is checked before use.
 */
#include "features/html_widget/views/find_bar.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "shared/widgets/glyph_button.h"
#include "utils/theme.h"

#include <QApplication>
#include <QStyle>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace quillion::features {

namespace {
constexpr int kIconSize = 14;
constexpr int kIconPadding = 7;
}

FindBar::FindBar(DesktopHtmlWidgetView *page, QWidget *parent) : QFrame(parent), m_page(page)
{
    // A long page brings parts in and out as it scrolls: their marks follow.
    connect(page, &DesktopHtmlWidgetView::windowChanged, this, [this] {
        // The match list stays valid while parts come and go, so no new search is needed:
        // showMarks() asks for fresh cursors.
        if (!isHidden() && !m_matches.isEmpty())
            showMarks();
    });
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    AppTheme::follow(this, [this] {
        const ColorScheme &c = AppTheme::scheme();
        setStyleSheet(QStringLiteral("#findBar { background: %1; border-top: 1px solid %2; }"
                                     "#findField { padding: 4px 8px; border-radius: 6px; }"
                                     "#findField:focus { padding: 3px 7px; }")
                          .arg(cssColor(c.surface), cssColor(c.outlineVariant)));
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 8, 6);
    layout->setSpacing(6);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(QCoreApplication::translate("FindBar", "Find in page"));
    m_field->setFont(AppTheme::font(TextStyle::bodyMedium));
    m_field->setMinimumWidth(120);
    m_field->setMaximumWidth(360);
    m_field->installEventFilter(this);
    layout->addWidget(m_field, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("findCount"));
    m_count->setFont(AppTheme::font(TextStyle::bodySmall));
    // Room for three-digit counts is held from the start, so the field does not change width as "1
    // of 9" becomes "120 of 450".
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("888 of 888")));
    layout->addWidget(m_count);

    m_previous = new GlyphButton(Glyphs::chevronUp, kIconSize, kIconPadding, this);
    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setToolTip(QCoreApplication::translate("FindBar", "Previous match (Shift+Enter)"));
    m_next = new GlyphButton(Glyphs::chevronDown, kIconSize, kIconPadding, this);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setToolTip(QCoreApplication::translate("FindBar", "Next match (Enter)"));
    m_close = new GlyphButton(Glyphs::xmark, kIconSize, kIconPadding, this);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setToolTip(QCoreApplication::translate("FindBar", "Close (Esc)"));
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addStretch(0);
    layout->addWidget(m_close);

    connect(m_previous, &QAbstractButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QAbstractButton::clicked, this, &FindBar::close);
    connect(m_field, &QLineEdit::textChanged, this, [this] { search(false); });

    // Comes after all the widgets exist, because showMarks() writes to the label, the buttons and
    // the field. The explicit hide() after it keeps the bar hidden when its parent is shown.
    search(false);
    hide();
}

void FindBar::open()
{
    if (m_page) {
        const QString selected = m_page->textCursor().selectedText();
        // Qt puts a paragraph separator between blocks in selectedText(), so a selection over
        // several paragraphs is refused, and the field then keeps its earlier text.
        if (!selected.isEmpty() && selected.size() <= 100 && !selected.contains(QChar::ParagraphSeparator))
            m_field->setText(selected);
    }
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // setText() signals nothing when the text is unchanged, and close() has emptied the list, so
    // reopening with the same text needs this search. It must follow show(), since showMarks()
    // puts no marks on the page while the bar is hidden.
    search(false);
}

void FindBar::close()
{
    hide();
    // The text stays in the field; open() searches for it afresh.
    m_matches.clear();
    m_current = -1;
    if (m_page) {
        m_page->setExtraSelections({});
        if (hasFocus() || isAncestorOf(QApplication::focusWidget()))
            m_page->setFocus(Qt::OtherFocusReason);
    }
    m_count->clear();
}

void FindBar::findNext()
{
    // On a hidden bar the first call only opens it and stops at the match open() picked, without
    // stepping past it.
    if (isHidden()) {
        open();
        return;
    }
    step(1);
}

void FindBar::findPrevious()
{
    if (isHidden()) {
        open();
        return;
    }
    step(-1);
}

void FindBar::refresh()
{
    if (!isHidden())
        search(true);
}

QString FindBar::countText() const { return m_count->text(); }

void FindBar::search(bool keepCurrent)
{
    if (!m_page)
        return;
    const int previous = m_current;
    m_matches = m_page->findOnPage(m_field->text());
    if (m_matches.isEmpty()) {
        m_current = -1;
    } else if (keepCurrent && previous >= 0) {
        // Keeps the index, not the place in the text. With index 9 and only 5 matches left, min(9,
        // 4) makes the last match current.
        m_current = std::min<int>(previous, int(m_matches.size()) - 1);
    } else {
        // The first match from the top of what the reader sees.
        m_current = firstMatchFrom(m_matches, m_page->pagePositionAtTop());
    }
    showMarks();
    // A refresh leaves the scroll position alone, so a page rendered anew does not jump away from
    // what is being read.
    if (!keepCurrent)
        scrollToCurrent();
}

void FindBar::step(int delta)
{
    if (m_matches.isEmpty())
        return;
    const int n = int(m_matches.size());
    // Wraps at both ends. With 5 matches, 4 + 1 gives 0; 0 - 1 gives -1, whose remainder in C++ is
    // still -1, so adding n before the second remainder yields 4. Without a current match, either
    // direction starts at 0.
    m_current = ((m_current < 0 ? 0 : m_current + delta) % n + n) % n;
    showMarks();
    scrollToCurrent();
}

void FindBar::showMarks()
{
    // A field with only spaces counts as no search: no count and no "invalid" look, where a real
    // text without matches gives "0 of 0".
    const bool empty = m_field->text().trimmed().isEmpty();
    m_count->setText(empty ? QString()
                           : QCoreApplication::translate("FindBar", "%1 of %2")
                                 .arg(m_matches.isEmpty() ? 0 : m_current + 1)
                                 .arg(m_matches.size()));
    m_previous->setEnabled(m_matches.size() > 0);
    m_next->setEnabled(m_matches.size() > 0);
    m_field->setProperty("invalid", !empty && m_matches.isEmpty());
    // Qt does not apply style sheet rules again when a dynamic property changes; unpolish and
    // polish make it do so.
    m_field->style()->unpolish(m_field);
    m_field->style()->polish(m_field);
    if (!m_page || isHidden())
        return;
    const FindColors colors = AppTheme::findColors();
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(m_matches.size());
    for (int i = 0; i < m_matches.size(); ++i) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = m_page->documentCursor(m_matches[i]);
        if (mark.cursor.isNull())
            continue; // in a part of a long page that is out now
        // Compared by place in m_matches, since skipped matches make the list of marks shorter.
        const bool current = i == m_current;
        mark.format.setBackground(current ? colors.currentBackground : colors.matchBackground);
        mark.format.setForeground(current ? colors.currentForeground : colors.matchForeground);
        marks << mark;
    }
    m_page->setExtraSelections(marks);
}

void FindBar::scrollToCurrent()
{
    if (m_page && m_current >= 0 && m_current < m_matches.size())
        m_page->revealOnPage(m_matches[m_current].position);
}

// Qt also sends show and hide events when a parent is shown or hidden, so the signal can come
// without open() or close().
void FindBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    Q_EMIT visibilityChanged(true);
}

void FindBar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT visibilityChanged(false);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Key_Enter is the one on the keypad. Returning true keeps the key from the field and its
        // parents.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                step(-1);
            else
                step(1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace quillion::features
