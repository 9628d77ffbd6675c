#pragma once

#include <QWidget>

namespace quillion::shared {

// The child centred over a stadium 56 wide and 32 high in the secondary
// container colour: the side menu's selection indicator, shown fully.
class AddIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int indicatorWidth = 56;
    static constexpr int indicatorHeight = 32;

    explicit AddIndicator(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    static QColor color();
    QRectF indicatorRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
