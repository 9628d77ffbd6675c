/*
 * A fixed-size square that takes up space and ignores the mouse.
 */
#include "shared/widgets/gap.h"

namespace quillion::shared {

Gap::Gap(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace quillion::shared
