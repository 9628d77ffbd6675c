#pragma once

#include <QWidget>

namespace quillion::shared {

// child centred and at most 800 wide; it takes the height it asks for, up to
// the wrapper's, or all of it when it can grow vertically.
class DialogWrapper : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 800;
    explicit DialogWrapper(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
