#pragma once

#include "features/app_info/package_info.h"
#include "features/bookmarks/bookmarks_context.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/action_registry.h"
#include "features/navigator/navigator_context.h"
#include "features/notes/notes_context.h"
#include "features/settings/settings_context.h"
#include "features/topic/topic_context.h"
#include "features/topic/topic_toolbar_plugins.h"
#include "features/translation/translation_context.h"
#include "features/updates/updates_context.h"
#include "shared/models/reference.h"
#include "shared/models/topic.h"
#include "utils/provider.h"

#include <QString>
#include <memory>
#include <optional>

namespace quillion::utils {
class AssetLoader;
class EventBus;
class DioClient;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class GoogleTranslateService;
class GoogleTranslateServiceImpl;
class LocalDb;
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::device {
class DeviceService;
class CurrentDeviceInfo;
}

namespace quillion::features {
class HomeController;
class TopicService;
class TopicTabRemover;
class DesktopHtmlWidgetController;
class SearchIndex;
class SearchService;
class IndexService;
class SearchListControllerProvider;
class TopicReadingProviders;
class UpdatesServiceImpl;
class TranslationService;
class SettingsServiceImpl;
class SettingsController;
}
namespace quillion { using namespace features; }

namespace quillion::app {
class PlatformUtils;

// Owns every service, controller and shared value of the application, and
// hands features what they ask for through their context interfaces.
class Registry final : public TopicContext,
                       public NavigatorContext,
                       public UpdatesContext,
                       public BookmarksContext,
                       public NotesContext,
                       public TranslationContext,
                       public SettingsContext {
public:
    struct Options {
        QString databasePath;  // empty: the platform's application-data folder
        QString settingsPath;  // empty: the platform's preference store
        QString cacheDir;      // empty: the platform's cache folder (the search index)
        QString assetsRoot;    // empty: beside the executable
        PackageInfo packageInfo = PackageInfo::current();
        QString apiBaseUrl;                          // empty: the build setting
        std::shared_ptr<device::DeviceService> deviceService; // null: this machine's
        std::optional<QString> translateBaseUrl;      // none: the build setting
        std::optional<QString> translateApiKey;       // none: the build setting; empty: not configured
    };

    Registry();
    explicit Registry(Options options);
    ~Registry() override;
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    const Options &options() const { return m_options; }

    // Kept alive.
    PlatformUtils &platformUtils();
    EventBus &eventBus() override;
    LocalStorage &localStorage() override;
    LocalDb &localDb() override;
    AssetLoader &assets() override;
    TopicService &topicService() override;
    const PackageInfo &packageInfo() const override { return m_options.packageInfo; }

    // Where features plug in; filled once at start-up.
    HomePlugins &homePlugins() override { return m_homePlugins; }
    TopicToolbarPlugins &topicToolbarPlugins() override { return m_toolbarPlugins; }
    ActionRegistry &actions() { return m_actions; }

    // Auto-dispose families keyed by topic or reference id.
    std::shared_ptr<AsyncProvider<QList<Topic>>> topicsByParent(int parentId) override;
    std::shared_ptr<AsyncProvider<bool>> topicHaveChildren(int topicId) override;
    std::shared_ptr<AsyncProvider<bool>> isTopic(int topicId);
    std::shared_ptr<AsyncProvider<Reference>> referenceById(int referenceId) override;
    QCoro::Task<bool> topicExists(int id) override;
    std::shared_ptr<DesktopHtmlWidgetController> referenceHtmlWidgetController(int referenceId) override;

    // The tab owner the topic service tells about vanished topics; by default
    // the home controller.
    void setTopicTabRemover(std::weak_ptr<TopicTabRemover> remover) { m_tabRemover = std::move(remover); }

    // Auto-dispose single instance: the home view holds it; the last holder disposes it.
    std::shared_ptr<HomeController> homeController() override;

    // Finding topics. The two list controllers live for the run and are
    // replaced with fresh ones on every content update.
    SearchIndex *searchIndex(); // null unless the gateway is the SQLite one
    SearchService &searchService();
    IndexService &indexService();
    SearchListControllerProvider &searchController() override;
    SearchListControllerProvider &indexController() override;

    // Topic reading: annotationsServiceProvider, topicControllerProvider,
    // desktopHtmlWidgetControllerProvider (see features/topic/topic_providers.h).
    TopicReadingProviders &topicReading() override;

    // Online services: currentDeviceInfo, baseDioProvider (the publisher API
    // client), the updates service and controller.
    device::CurrentDeviceInfo &currentDeviceInfo();
    DioClient &baseDio();
    UpdatesService &updatesService() override;
    UpdatesController &updatesController() override;

    // Translation: translationServiceProvider, translationsProvider (read
    // once), googleTranslateDioProvider (null without an API key) and
    // googleTranslateServiceProvider.
    TranslationService &translationService();
    std::shared_ptr<AsyncProvider<QList<Translation>>> translations() override;
    DioClient *googleTranslateDio();
    GoogleTranslateService &googleTranslateService() override;

    // Settings: the feedback service and controller, the content's update key.
    SettingsServiceImpl &settingsService() override;
    SettingsController &settingsController() override;
    std::shared_ptr<AsyncProvider<QString>> contentUpdateKey() override;

    // The reader's own collections: bookmarks and notes.
    BookmarksProviders &bookmarks() override;
    NotesProviders &notes() override;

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
    struct HomeTabRemover;
    std::unique_ptr<HomeTabRemover> m_homeTabRemover;
    std::weak_ptr<HomeController> m_homeController;
    HomePlugins m_homePlugins;
    TopicToolbarPlugins m_toolbarPlugins;
    ActionRegistry m_actions;

    // Declared after the gateway: destroyed before it.
    std::unique_ptr<SearchIndex> m_searchIndex;
    std::unique_ptr<SearchService> m_searchService;
    std::unique_ptr<IndexService> m_indexService;
    std::unique_ptr<SearchListControllerProvider> m_searchController;
    std::unique_ptr<SearchListControllerProvider> m_indexController;
    std::shared_ptr<device::DeviceService> m_deviceService;
    std::unique_ptr<device::CurrentDeviceInfo> m_deviceInfo;
    std::unique_ptr<DioClient> m_baseDio;
    std::unique_ptr<UpdatesServiceImpl> m_updatesService;
    std::unique_ptr<UpdatesController> m_updatesController;
    std::unique_ptr<TranslationService> m_translationService;
    std::shared_ptr<AsyncProvider<QList<Translation>>> m_translations;
    std::unique_ptr<DioClient> m_googleTranslateDio;
    bool m_googleTranslateDioMade = false;
    std::unique_ptr<GoogleTranslateServiceImpl> m_googleTranslateService;
    std::unique_ptr<SettingsServiceImpl> m_settingsService;
    std::unique_ptr<SettingsController> m_settingsController;
    std::weak_ptr<AsyncProvider<QString>> m_contentUpdateKey;

    Family<AsyncProvider<QList<Topic>>> m_topicsByParent;
    Family<AsyncProvider<bool>> m_topicHaveChildren;
    Family<AsyncProvider<bool>> m_isTopic;
    Family<AsyncProvider<Reference>> m_referenceById;

    // Declared after the gateway: destroyed before it.
    std::unique_ptr<BookmarksProviders> m_bookmarks;
    std::unique_ptr<NotesProviders> m_notes;

    // Last: its controllers go before the services they use.
    std::unique_ptr<TopicReadingProviders> m_topicReading;
};

} // namespace quillion::app

namespace quillion {
using namespace app;
}
