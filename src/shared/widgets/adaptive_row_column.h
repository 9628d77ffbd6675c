#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace quillion::shared {

// Its children in a row on large windows (width 900 and more), else in a
// column. The row aligns them along its length by mainAxisAlignment
// (left, centre, right); the column across its width by crossAxisAlignment
// (left, centre, right; none stretches them to the full width).
class AdaptiveRowColumn : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveRowColumn(const QList<QWidget *> &children, QWidget *parent = nullptr);

    void setMainAxisAlignment(Qt::Alignment alignment);
    void setCrossAxisAlignment(Qt::Alignment alignment);
    void setSpacing(int spacing);
    bool isRow() const { return m_row; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void rebuild();
    void applyWidthClass();

    QList<QPointer<QWidget>> m_children;
    QBoxLayout *m_layout;
    QPointer<QWidget> m_window;
    Qt::Alignment m_main = Qt::AlignLeft;
    Qt::Alignment m_cross = Qt::AlignHCenter;
    bool m_row = false;
    bool m_built = false;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
