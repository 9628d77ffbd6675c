#include "features/home/views/home_placeholders.h"
#include "app/registry.h"
#include "features/home/menu_items.h"
#include "utils/theme.h"

#include <QLabel>
#include <QVBoxLayout>

HomePlaceholder::HomePlaceholder(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent), m_title(title), m_description(description)
{
    setObjectName(QStringLiteral("homePlaceholder"));
    const ColorScheme &c = AppTheme::scheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(8);
    auto *heading = m_heading = new QLabel(title, this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(c.onSurface)));
    auto *text = m_text = new QLabel(description, this);
    text->setFont(AppTheme::font(TextStyle::bodyMedium));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(c.onSurfaceVariant)));
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch(2);
}

void HomePlaceholder::setColors(const QColor &title, const QColor &description)
{
    m_heading->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(title)));
    m_text->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(description)));
}

QWidget *makeDestinationView(Registry &registry, int destination)
{
    const auto &views = registry.homeHooks().destinationViews;
    if (auto it = views.find(destination); it != views.end() && it->second) {
        if (QWidget *w = it->second())
            return w;
    }
    static const QStringList descriptions = {
        QStringLiteral("The tree of topics will be here: the five top-level topics, opening into their sub-topics."),
        QStringLiteral("A search field will be here, listing every topic whose title or text mentions the words."),
        QStringLiteral("The alphabetical index of terms and synonyms will be here, grouped by letter."),
        QStringLiteral("The topics you bookmark will be listed here."),
        QStringLiteral("The topics you wrote notes for will be listed here."),
        QStringLiteral("The number of content updates and the button that downloads them will be here."),
        QStringLiteral("The user manual, a form to contact us and the list of hotkeys will be here."),
    };
    const QString title = destination >= 0 && destination < sideMenuTabs().size() ? sideMenuTabs().at(destination).title
                                                                                   : QString();
    return new HomePlaceholder(title, descriptions.value(destination));
}

QWidget *makeNavigatorView(Registry &registry)
{
    if (const auto &make = registry.homeHooks().navigatorView) {
        if (QWidget *w = make())
            return w;
    }
    return new HomePlaceholder(QStringLiteral("Body-system navigator"),
                               QStringLiteral("Pictures of the body systems will be here. Clicking a system will list "
                                              "its topics under the search bar."));
}

QWidget *makeTopicView(Registry &registry, int topicId)
{
    if (const auto &make = registry.homeHooks().topicView) {
        if (QWidget *w = make(topicId))
            return w;
    }
    return new HomePlaceholder(QStringLiteral("Topic %1").arg(topicId),
                               QStringLiteral("The topic's page will be here: its text with links to other topics, "
                                              "and a toolbar to print, bookmark, translate and take notes."));
}

QWidget *makeNotesSidebarContent(Registry &registry)
{
    if (const auto &make = registry.homeHooks().notesSidebar) {
        if (QWidget *w = make())
            return w;
    }
    auto *placeholder = new HomePlaceholder(QStringLiteral("Notes"),
                                            QStringLiteral("The notes of the topic in the selected tab will be here, "
                                                           "with a field to write a new one."));
    // The panel is dark.
    placeholder->setColors(Qt::white, QColor(0xD1, 0xCB, 0xB8));
    return placeholder;
}
