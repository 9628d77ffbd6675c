#pragma once

#include "features/settings/appearance.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace quillion::features {

// "Light", "Dark", "System" as one segmented button; the checked segment is
// the reader's choice, and a click switches the theme at once.
class AppearanceChoice : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceChoice(Appearance &appearance, QWidget *parent = nullptr);
    QAbstractButton *button(AppearanceMode mode) const;

private:
    void sync();
    void restyle();
    Appearance &m_appearance;
    QButtonGroup *m_group;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
