#pragma once

#include <QObject>

namespace quillion::features {

// Which of the home screen's tabs is current: a tab count and a position.
// Views animate the switch; the position itself changes at once.
class TabController : public QObject {
    Q_OBJECT
public:
    TabController(int length, int initialIndex, QObject *parent = nullptr);

    int length() const { return m_length; }
    int index() const { return m_index; }
    int previousIndex() const { return m_previousIndex; }

    // Does nothing when value is already current, out of range, or there is only one tab.
    void animateTo(int value);

Q_SIGNALS:
    void indexChanged(int index, int previousIndex);

private:
    int m_length;
    int m_index;
    int m_previousIndex;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
