#pragma once

#include <QWidget>

namespace quillion::shared {

// A flat card: no shadow, no margin, square corners, filled with the surface
// lightly tinted by the surface tint. Children are clipped to its rectangle,
// as every Qt widget clips its children.
class CardWithoutElevation : public QWidget {
    Q_OBJECT
public:
    explicit CardWithoutElevation(QWidget *child = nullptr, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    void setChild(QWidget *child); // takes ownership; the previous child is deleted
    static QColor color();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
