/*
 * Paints a flat tinted background behind a single child, which a margin-free layout stretches over
 * the whole card.
 */
#include "shared/widgets/card_without_elevation.h"

#include "utils/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillion::shared {

CardWithoutElevation::CardWithoutElevation(QWidget *child, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void CardWithoutElevation::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    // Deleting the old child also takes it out of the layout, so the new one is alone there.
    // Passing null leaves an empty card.
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

QColor CardWithoutElevation::color()
{
    const ColorScheme &c = AppTheme::scheme();
    return tintColor(c.surface, 0.1, c.surfaceTint.isValid() ? c.surfaceTint : c.primary);
}

void CardWithoutElevation::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), color());
}

} // namespace quillion::shared
