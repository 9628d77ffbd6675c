/*
 * Wraps text to a given width and draws the resulting lines, cutting the last one when text is
 * left over. visibleLines does the wrapping afresh on each call, and painting, measuring and the
 * elision test all go through it, so they agree for the same width and font. Setters that can
 * change the size also call updateGeometry, while colour and alignment only need a repaint.
 */
#include "shared/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace quillion::shared {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    // At least one line, because visibleLines stops at index maxLines - 1 and would never reach it
    // with zero.
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ElidedLabel::visibleLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 this holds once one line is stored, so the second receives all remaining
        // text. simplified() turns line breaks and runs of spaces into single spaces before the
        // cut.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the whole rest, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

bool ElidedLabel::isElided(int width) const
{
    const QStringList lines = visibleLines(width);
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
}

int ElidedLabel::naturalWidth() const
{
    // Rounded up, so a text 80.2 wide asks for 81 and is not cut for a fraction of a pixel.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
}

QSize ElidedLabel::sizeForWidth(int width) const
{
    const QFontMetrics fm(font());
    // An empty text still takes the height of one line, so the layout does not jump when text
    // arrives.
    const int lines = std::max<qsizetype>(1, visibleLines(width).size());
    return {std::min(width, naturalWidth()), lines * fm.lineSpacing()};
}

int ElidedLabel::heightForWidth(int width) const { return sizeForWidth(width).height(); }

QSize ElidedLabel::sizeHint() const
{
    return {naturalWidth(), QFontMetrics(font()).lineSpacing()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).lineSpacing()}; }

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    p.setFont(font());
    const QFontMetrics fm(font());
    const QStringList lines = visibleLines(width());
    const int total = int(lines.size()) * fm.lineSpacing();
    int y = 0;
    // Without a vertical flag the lines start at the top.
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   line);
        y += fm.lineSpacing();
    }
}

} // namespace quillion::shared
