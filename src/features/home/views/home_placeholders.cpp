/*
 * Builds the widgets that fill the home screen's slots. Each make function looks up a factory in
 * the home plugins, calls it if there is one, and falls back to a HomePlaceholder when there is no
 * factory or it returns null, so the caller gets a widget either way. The placeholder is a pair of
 * centred labels that take their colours from the theme until setColors gives them fixed ones.
 */
#include "features/home/views/home_placeholders.h"
#include "features/home/home_context.h"
#include "features/home/home_plugins.h"
#include "utils/event_bus.h"
#include "features/home/menu_items.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace quillion::features {

HomePlaceholder::HomePlaceholder(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent), m_title(title), m_description(description)
{
    setObjectName(QStringLiteral("homePlaceholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(8);
    auto *heading = m_heading = new QLabel(title, this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto *text = m_text = new QLabel(description, this);
    text->setFont(AppTheme::font(TextStyle::bodyMedium));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Spare height is split one part above and two parts below, which puts the text above the
    // middle: 300 spare pixels become 100 over the heading and 200 under the description.
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch(2);
    AppTheme::follow(this, [this] {
        // Colours given through setColors win. Without this check the next run of the callback
        // would paint the theme's colours over them.
        if (m_ownColors)
            return;
        const ColorScheme &c = AppTheme::scheme();
        m_heading->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(c.onSurface)));
        m_text->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(c.onSurfaceVariant)));
    });
}

void HomePlaceholder::setColors(const QColor &title, const QColor &description)
{
    // Nothing sets this back to false, so from here on the theme callback leaves both labels
    // alone.
    m_ownColors = true;
    m_heading->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(title)));
    m_text->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(description)));
}

QWidget *makeDestinationView(HomeContext &registry, int destination)
{
    const HomePlugins &plugins = registry.homePlugins();
    if (const auto make = plugins.destination(destination)) {
        // A factory may return null to decline; control then falls through to the placeholder
        // below.
        if (QWidget *w = make())
            return w;
    }
    return new HomePlaceholder(plugins.title(destination), plugins.pendingText(destination));
}

QWidget *makeNavigatorView(HomeContext &registry)
{
    if (const auto &make = registry.homePlugins().navigator()) {
        if (QWidget *w = make())
            return w;
    }
    return new HomePlaceholder(QCoreApplication::translate("HomePlaceholders", "Body-system navigator"),
                               QCoreApplication::translate("HomePlaceholders", "Pictures of the body systems will be here. Clicking a system will list "
                                              "its topics under the search bar."));
}

QWidget *makeTopicView(HomeContext &registry, int topicId)
{
    if (const auto &make = registry.homePlugins().topicPage()) {
        if (QWidget *w = make(topicId))
            return w;
    }
    // Topic 12 gets the heading "Topic 12", before translation, and an empty description.
    return new HomePlaceholder(QCoreApplication::translate("HomePlaceholders", "Topic %1").arg(topicId), QString());
}

QWidget *makeNotesSidebarContent(HomeContext &registry)
{
    if (const auto &make = registry.homePlugins().notesPanel()) {
        if (QWidget *w = make())
            return w;
    }
    // The panel's header already says "Notes".
    auto *placeholder = new HomePlaceholder(QString(),
                                            QCoreApplication::translate("HomePlaceholders", "The notes of the topic in the selected tab will be here, "
                                                           "with a field to write a new one."));
    // The panel is dark.
    placeholder->setColors(Qt::white, QColor(0xD1, 0xCB, 0xB8));
    return placeholder;
}

} // namespace quillion::features
