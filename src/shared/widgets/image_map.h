#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace quillion::shared {

// A picture whose polygonal regions are clickable. Positions are mapped from
// the widget's size to the picture's own coordinates per axis; the first
// region in list order that contains the point wins. Keyboard: Tab walks the
// regions (a ring marks the current one), Enter or Space taps it.
class ImageMap : public QWidget {
    Q_OBJECT
public:
    ImageMap(QString imagePath, QSizeF imageSize, QList<QPainterPath> regions, QList<QColor> regionColors,
             std::function<void(int)> onTap, QWidget *parent = nullptr);

    // A region through the vertices, not closed explicitly; filled and tested
    // with the non-zero winding rule.
    static QPainterPath regionFrom(const QList<QPointF> &vertices);

    // The picture's size scaled down into available, keeping its aspect ratio,
    // never larger than the picture itself.
    static QSize fittedSize(QSize natural, QSize available);

    std::pair<bool, std::optional<int>> insideRegion(QPointF position) const;

    QSizeF imageSize() const { return m_imageSize; }
    QSize naturalSize() const { return m_pixmap.size(); }
    int focusedRegion() const { return m_focused; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followPointer(QPointF position);
    QRectF displayedBounds(int region) const;

    QPixmap m_pixmap;
    QSizeF m_imageSize;
    QList<QPainterPath> m_regions;
    QList<QColor> m_colors;
    std::function<void(int)> m_onTap;
    int m_focused = -1;
};

} // namespace quillion::shared
