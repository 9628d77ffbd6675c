#include "features/hotkeys/views/global_shortcuts.h"
#include "app/registry.h"
#include "features/home/home_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

void GlobalKeyActions::invoke(NamedIntent intent)
{
    const std::shared_ptr<HomeController> home = m_registry.homeController();
    switch (intent) {
    case NamedIntent::CloseTopicTabIntent: home->closeCurrentTab(); break;
    case NamedIntent::BackTopicTabIntent: home->openedTopicGoBack(); break;
    case NamedIntent::ForwardTopicTabIntent: home->openedTopicGoForward(); break;
    case NamedIntent::NextTopicTabIntent: home->nextTab(); break;
    case NamedIntent::PreviousTopicTabIntent: home->previousTab(); break;
    case NamedIntent::BookmarkTopicTabIntent:
        if (const auto topic = home->state().currentSelectedTopic(home->currentPosition())) {
            if (const auto &toggle = m_registry.homeHooks().toggleBookmark)
                toggle(*topic);
        }
        break;
    }
}

GlobalShortcuts::GlobalShortcuts(Registry &registry, QWidget *host) : QObject(host), m_actions(registry)
{
    for (const ShortcutBinding &binding : globalShortcutsMap()) {
        auto *shortcut = new QShortcut(toKeySequence(binding), host);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(true);
        const NamedIntent intent = binding.intent;
        connect(shortcut, &QShortcut::activated, this, [this, intent] { m_actions.invoke(intent); });
        m_shortcuts << shortcut;
    }
}

HotkeysGlobalRegister::HotkeysGlobalRegister(Registry &registry, QObject *parent) : QObject(parent), m_actions(registry)
{
    qApp->installEventFilter(this);
}

HotkeysGlobalRegister::~HotkeysGlobalRegister()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HotkeysGlobalRegister::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (m_seenPress && mouse->timestamp() == m_lastTimestamp)
        return false;
    m_seenPress = true;
    m_lastTimestamp = mouse->timestamp();
    if (mouse->buttons() == Qt::BackButton)
        m_actions.invoke(NamedIntent::BackTopicTabIntent);
    else if (mouse->buttons() == Qt::ForwardButton)
        m_actions.invoke(NamedIntent::ForwardTopicTabIntent);
    return false;
}
