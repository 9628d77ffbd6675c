#pragma once

#include <QWidget>

namespace quillion::shared {

// An empty square of size in both directions, for spacing in layouts.
class Gap : public QWidget {
    Q_OBJECT
public:
    explicit Gap(int size, QWidget *parent = nullptr);
    int gapSize() const { return m_size; }

private:
    int m_size;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
