/*
 * Lays out three checkable buttons as one segmented control over a shared Appearance. A click only
 * sets the mode there; the checked button follows from the changed signal, so a change made
 * elsewhere shows here as well. Colours come from the current theme scheme and are rebuilt through
 * the theme's follow hook.
 */
#include "features/settings/views/appearance_choice.h"
#include "utils/theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace quillion::features {

namespace {
constexpr int kHeight = 40;
}

AppearanceChoice::AppearanceChoice(Appearance &appearance, QWidget *parent)
    : QWidget(parent), m_appearance(appearance), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("appearanceChoice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<AppearanceMode, QString> choices[] = {
        {AppearanceMode::light, QCoreApplication::translate("AppearanceChoice", "Light")},
        {AppearanceMode::dark, QCoreApplication::translate("AppearanceChoice", "Dark")},
        {AppearanceMode::system, QCoreApplication::translate("AppearanceChoice", "System")},
    };
    for (const auto &[mode, label] : choices) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("appearance_") + Appearance::name(mode));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::font(TextStyle::labelLarge));
        button->setFixedHeight(kHeight);
        // Equal thirds of the side bar's width.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The style sheet picks the rounded corners by this property. It is set before the sheet
        // is applied, because Qt does not re-evaluate property selectors by itself when a property
        // changes later.
        button->setProperty("segment", mode == AppearanceMode::light    ? QStringLiteral("first")
                                       : mode == AppearanceMode::system ? QStringLiteral("last")
                                                                        : QStringLiteral("middle"));
        // The enum value serves as the button id: light 0, dark 1, system 2. The click handler
        // casts it back, and button() looks it up. Ids must not be -1, which asks QButtonGroup to
        // assign one itself.
        m_group->addButton(button, int(mode));
        row->addWidget(button);
    }
    // idClicked comes from clicks, not from setChecked(), so sync() cannot call setMode() again
    // and start a loop.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_appearance.setMode(AppearanceMode(id)); });
    connect(&m_appearance, &Appearance::changed, this, &AppearanceChoice::sync);
    AppTheme::follow(this, [this] { restyle(); });
    sync();
}

QAbstractButton *AppearanceChoice::button(AppearanceMode mode) const { return m_group->button(int(mode)); }

void AppearanceChoice::sync()
{
    // The group is exclusive by default, so checking one button unchecks the former one.
    if (QAbstractButton *b = button(m_appearance.mode()))
        b->setChecked(true);
}

void AppearanceChoice::restyle()
{
    const ColorScheme &c = AppTheme::scheme();
    // Half the height gives fully round ends: 40 / 2 = 20 px.
    const int r = kHeight / 2;
    // The first arg() fills %1 to %4 together; the next two each replace the lowest number left,
    // %5 and then %6, so their order matters. Later segments drop their left border to avoid a
    // double line. The checked rule stands after the hover rule, and with equal weight the later
    // one wins, so a checked segment keeps its fill under the pointer.
    setStyleSheet(QStringLiteral(
                      "QPushButton { border: 1px solid %1; border-radius: 0; padding: 0 12px; color: %2;"
                      " background: transparent; }"
                      "QPushButton[segment=\"first\"] { border-top-left-radius: %5px; border-bottom-left-radius: %5px; }"
                      "QPushButton[segment=\"middle\"], QPushButton[segment=\"last\"] { border-left: none; }"
                      "QPushButton[segment=\"last\"] { border-top-right-radius: %5px; border-bottom-right-radius: %5px; }"
                      "QPushButton:hover { background: %6; }"
                      "QPushButton:checked { background: %3; color: %4; }")
                      .arg(cssColor(c.outline), cssColor(c.onSurface), cssColor(c.secondaryContainer),
                           cssColor(c.onSecondaryContainer))
                      .arg(r)
                      .arg(cssColor(withOpacity(c.onSurface, 0.08))));
}

} // namespace quillion::features
