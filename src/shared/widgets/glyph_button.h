#pragma once

#include <QAbstractButton>

namespace quillion::shared {

// A round icon button showing one glyph of the icon font; dimmed while disabled.
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(char32_t glyph, int iconSize, int padding, QWidget *parent = nullptr);

    char32_t glyph() const { return m_glyph; }
    void setGlyph(char32_t glyph);
    void setSolid(bool solid);
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // An icon-only button is announced by its tooltip.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_announced;
    char32_t m_glyph;
    int m_iconSize;
    int m_padding;
    bool m_solid = true;
    bool m_hovered = false;
    QColor m_color; // invalid: the theme's on-surface-variant, whichever theme is on
};

namespace Glyphs {
inline constexpr char32_t arrowLeft = U'\uF060';
inline constexpr char32_t arrowRight = U'\uF061';
inline constexpr char32_t chevronUp = U'\uF077';
inline constexpr char32_t chevronDown = U'\uF078';
inline constexpr char32_t xmark = U'\uF00D';
}

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
