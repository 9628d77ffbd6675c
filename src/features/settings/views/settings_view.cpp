/*
 * Builds the settings page from a table of named factories. The view's constructor walks the table
 * in order, calls each factory with the context, names the resulting block after its entry and
 * stacks it in a scrolled column. Looking up a section later relies on those object names, so a
 * new entry needs a name of its own.
 */
#include "features/settings/views/settings_view.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/views/hot_keys_help.h"
#include "features/settings/appearance.h"
#include "features/settings/settings_context.h"
#include "features/settings/views/appearance_choice.h"
#include "features/settings/views/about_settings.h"
#include "features/settings/views/send_feedback.h"
#include "features/settings/views/settings_option.h"
#include "features/user_manual/views/user_manual_view.h"
#include "shared/widgets/adaptive_navigator.h"
#include "utils/assets.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
QWidget *userManualButton(SettingsContext &context)
{
    auto *button = new QPushButton(QCoreApplication::translate("SettingsView", "QLN User Manual"));
    button->setProperty("kind", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppTheme::font(TextStyle::labelLarge));
    // The root is copied, but the home plugins are captured by address and must outlive the
    // button. Their menu items are read at the click, not when the button is made.
    const QString root = context.assets().root();
    const HomePlugins *home = &context.homePlugins();
    QObject::connect(button, &QPushButton::clicked, button, [button, root, home] {
        AdaptiveNavigator::push(button->window(), new UserManualView(root, home->menuItems()));
    });
    return button;
}
}

QList<SettingsSection> settingsSections()
{
    return {
        {QStringLiteral("userManual"), userManualButton},
        {QStringLiteral("appearance"),
         [](SettingsContext &) -> QWidget * {
             return new SettingsOption(QCoreApplication::translate("SettingsView", "Appearance"),
                                       new AppearanceChoice(Appearance::instance()));
         }},
        {QStringLiteral("feedback"), [](SettingsContext &c) -> QWidget * { return new SendFeedback(c); }},
        {QStringLiteral("hotkeys"),
         [](SettingsContext &) -> QWidget * {
             return new SettingsOption(QCoreApplication::translate("SettingsView", "Hotkeys"), new HotKeysHelp);
         }},
        {QStringLiteral("about"),
         [](SettingsContext &c) -> QWidget * {
             return new SettingsOption(QCoreApplication::translate("SettingsView", "About"), new AboutSettings(c));
         }},
    };
}

SettingsView::SettingsView(SettingsContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which it must, as there is no horizontal bar to
    // reach anything wider.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(sectionGap);
    for (const SettingsSection &section : settingsSections()) {
        QWidget *block = section.make(context);
        // Set after make, so it replaces any name the block gave itself; section() searches for
        // this one.
        block->setObjectName(section.name);
        column->addWidget(block);
    }
    // Takes up the spare height, so that a few short sections stay at the top instead of being
    // spread out.
    column->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);
}

QWidget *SettingsView::section(const QString &name) const
{
    // Direct children only: a widget deeper inside a block that happens to carry the same name is
    // not taken for a section.
    return m_scroll->widget()->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

} // namespace quillion::features
