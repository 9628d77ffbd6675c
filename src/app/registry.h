#pragma once

#include "utils/provider.h"
#include "features/app_info/package_info.h"
#include "features/home/home_hooks.h"
#include "features/topic/topic_models.h"
#include "shared/models/reference.h"

#include <QString>
#include <memory>

class AssetLoader;
class EventBus;
class HomeController;
class LocalDb;
class LocalStorage;
class PlatformUtils;
class TopicService;
class TopicTabRemover;
class SearchIndex;
class SearchService;
class IndexService;
class SearchListControllerProvider;
class TopicReadingProviders;

// Owns every service, controller and shared value of the application.
class Registry {
public:
    struct Options {
        QString databasePath;  // empty: the platform's application-data folder
        QString settingsPath;  // empty: the platform's preference store
        QString assetsRoot;    // empty: beside the executable
        PackageInfo packageInfo = PackageInfo::current();
    };

    Registry();
    explicit Registry(Options options);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    const Options &options() const { return m_options; }

    // Kept alive.
    PlatformUtils &platformUtils();
    EventBus &eventBus();
    LocalStorage &localStorage();
    LocalDb &localDb();
    AssetLoader &assets();
    TopicService &topicService();
    const PackageInfo &packageInfo() const { return m_options.packageInfo; }

    // Auto-dispose families keyed by topic or reference id.
    std::shared_ptr<AsyncProvider<QList<Topic>>> topicsByParent(int parentId);
    std::shared_ptr<AsyncProvider<bool>> topicHaveChildren(int topicId);
    std::shared_ptr<AsyncProvider<bool>> isTopic(int topicId);
    std::shared_ptr<AsyncProvider<Reference>> referenceById(int referenceId);

    // The tab owner the topic service tells about vanished topics.
    void setTopicTabRemover(std::weak_ptr<TopicTabRemover> remover) { m_tabRemover = std::move(remover); }

    // Auto-dispose single instance: the home view holds it; the last holder disposes it.
    std::shared_ptr<HomeController> homeController();
    // Views and actions other features plug into the home screen.
    HomeHooks &homeHooks() { return m_homeHooks; }

    // Finding topics. The two list controllers live for the run and are
    // replaced with fresh ones on every content update.
    SearchIndex *searchIndex(); // null unless the gateway is the SQLite one
    SearchService &searchService();
    IndexService &indexService();
    SearchListControllerProvider &searchController();
    SearchListControllerProvider &indexController();

    // Topic reading: annotationsServiceProvider, topicControllerProvider,
    // desktopHtmlWidgetControllerProvider (see features/topic/topic_providers.h).
    TopicReadingProviders &topicReading();

    // The registry of the running application (set by App::init).
    static Registry *instance();
    static void setInstance(Registry *registry);

private:
    template <class T>
    std::shared_ptr<AsyncProvider<T>> topicValue(QString name, std::function<QCoro::Task<T>(TopicService &)> compute);

    Options m_options;
    std::unique_ptr<PlatformUtils> m_platformUtils;
    std::unique_ptr<EventBus> m_eventBus;
    std::unique_ptr<LocalStorage> m_localStorage;
    std::unique_ptr<LocalDb> m_localDb;
    std::unique_ptr<AssetLoader> m_assets;
    std::unique_ptr<TopicService> m_topicService;
    std::weak_ptr<TopicTabRemover> m_tabRemover;
    std::weak_ptr<HomeController> m_homeController;
    HomeHooks m_homeHooks;

    // Declared after the gateway: destroyed before it.
    std::unique_ptr<SearchIndex> m_searchIndex;
    std::unique_ptr<SearchService> m_searchService;
    std::unique_ptr<IndexService> m_indexService;
    std::unique_ptr<SearchListControllerProvider> m_searchController;
    std::unique_ptr<SearchListControllerProvider> m_indexController;

    Family<AsyncProvider<QList<Topic>>> m_topicsByParent;
    Family<AsyncProvider<bool>> m_topicHaveChildren;
    Family<AsyncProvider<bool>> m_isTopic;
    Family<AsyncProvider<Reference>> m_referenceById;

    // Last: its controllers go before the services they use.
    std::unique_ptr<TopicReadingProviders> m_topicReading;
};
