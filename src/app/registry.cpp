/*
 * Creates the application's services, controllers and shared values on demand and hands the same
 * ones to later callers. Most accessors build their object on the first call and ask other
 * accessors for what it needs, so requesting a controller also brings up its service and whatever
 * lies beneath. Factories hold raw pointers to objects owned here, so those objects must outlive
 * the factories' use. The home controller and the content update key are held weakly and live as
 * long as their users keep them. The check-then-create steps take no lock, so accessors should be
 * called from one thread.
 */
#include "app/registry.h"
#include "features/html_widget/page_zoom.h"
#include "features/settings/appearance.h"
#include "app/platform.h"
#include "build_settings.h"
#include "features/home/home_controller.h"
#include "features/index/index_controller.h"
#include "features/index/index_service.h"
#include "features/search/search_controller.h"
#include "features/search/search_index.h"
#include "features/search/search_service.h"
#include "features/search_list/search_list_provider.h"
#include "features/topic/topic_providers.h"
#include "features/topic/topic_service.h"
#include "features/device/device_service.h"
#include "features/updates/updates_controller.h"
#include "features/updates/updates_service.h"
#include "features/settings/content_update_key.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_service.h"
#include "features/translation/translation_service.h"
#include "shared/services/google_translate.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/local_storage.h"
#include "utils/assets.h"
#include "utils/event_bus.h"
#include "utils/exception.h"
#include "utils/http_client.h"
#include "shared/models/content_events.h"

namespace quillion::app {

using device::CurrentDeviceInfo;
using device::Device;
using device::DeviceService;

namespace {
// The pointer is used inside a coroutine, so info must stay alive until the task ends. An
// exception from get() passes to whoever awaits this task.
QCoro::Task<QString> deviceIdOf(CurrentDeviceInfo *info)
{
    const Device device = co_await info->get();
    co_return device.id;
}

// Answers every request for the identity with the reason the platform has none.
class UnsupportedDevice : public DeviceService {
public:
    explicit UnsupportedDevice(QString message) : m_message(std::move(message)) {}
    QCoro::Task<Device> getDevice() override
    {
        throw AppException(m_message);
        // Never reached, but it makes the function a coroutine: the exception is then stored in
        // the task and appears when the caller awaits it, not at the call itself.
        co_return Device{};
    }

private:
    QString m_message;
};
}

// The home controller closes tabs of vanished topics; it knows nothing of the topic service.
struct Registry::HomeTabRemover : TopicTabRemover {
    // Weak, so that this adapter does not keep a closed home view's controller alive. Once the
    // controller is gone, requests to remove a tab are dropped.
    std::weak_ptr<HomeController> home;
    void removeTopicTabById(int id) override
    {
        if (auto h = home.lock())
            h->removeTopicTabById(id);
    }
};


Registry::Registry() : Registry(Options()) {}

// The initialisers merely store lambdas; the topic service and the database come into being when a
// topic value is first asked for. The lambdas capture this, which stays valid because a registry
// cannot be copied.
Registry::Registry(Options options)
    : m_options(std::move(options)), m_homeTabRemover(std::make_unique<HomeTabRemover>()),
      m_topicsByParent([this](int id) {
          return topicValue<QList<Topic>>(QStringLiteral("topicsByParentProvider"),
                                          [id](TopicService &s) { return s.byParent(id); });
      }),
      m_topicHaveChildren([this](int id) {
          return topicValue<bool>(QStringLiteral("topicHaveChildrenProvider"),
                                  [id](TopicService &s) { return s.haveChildren(id); });
      }),
      m_isTopic([this](int id) {
          return topicValue<bool>(QStringLiteral("isTopicProvider"), [id](TopicService &s) { return s.isTopic(id); });
      }),
      m_referenceById([this](int id) {
          return topicValue<Reference>(QStringLiteral("referenceByIdProvider"),
                                       [id](TopicService &s) { return s.referenceById(id); });
      })
{
}

Registry::~Registry()
{
    // The page zoom saves into this registry's preference store.
    PageZoom::instance().detach();
    // Must happen in this body, while the members still exist: they are destroyed after it ends,
    // and the instance outlives them.
    Appearance::instance().detach();
}

PlatformUtils &Registry::platformUtils()
{
    if (!m_platformUtils)
        m_platformUtils = std::make_unique<DesktopPlatformUtils>();
    return *m_platformUtils;
}

EventBus &Registry::eventBus()
{
    if (!m_eventBus)
        m_eventBus = std::make_unique<EventBus>();
    return *m_eventBus;
}

LocalStorage &Registry::localStorage()
{
    if (!m_localStorage)
        m_localStorage = std::make_unique<LocalStorageSharedPrefImpl>(m_options.settingsPath);
    return *m_localStorage;
}

AssetLoader &Registry::assets()
{
    // An empty option selects the default root. The choice is made once, on the first call, and
    // stays for the life of the registry.
    if (!m_assets)
        m_assets = std::make_unique<AssetLoader>(m_options.assetsRoot.isEmpty() ? AssetLoader::defaultRoot()
                                                                                : m_options.assetsRoot);
    return *m_assets;
}

LocalDb &Registry::localDb()
{
    if (!m_localDb) {
        // Makes sure the platform object exists before the database does. It does not run init(),
        // which is left to the caller.
        platformUtils();
        AssetLoader *loader = &assets();
        m_localDb = std::make_unique<LocalDbSqfliteImpl>(LocalDbSqfliteImpl::Options{
            m_options.databasePath.isEmpty() ? LocalDbSqfliteImpl::defaultDatabasePath() : m_options.databasePath,
            [loader] { return loader->loadBytes(QStringLiteral("assets/radon0.12")); },
            m_options.packageInfo.buildNumber, loader->pathOf(QStringLiteral("assets/radon0.12"))});
        // Built together with the gateway, so anything that opens the database also gets the
        // index. The cast holds because m_localDb was given exactly this type just above; another
        // gateway type would break it.
        m_searchIndex = std::make_unique<SearchIndex>(
            static_cast<LocalDbSqfliteImpl &>(*m_localDb), eventBus(),
            m_options.cacheDir.isEmpty() ? SearchIndexWorker::defaultCacheDir() : m_options.cacheDir);
    }
    return *m_localDb;
}

TopicService &Registry::topicService()
{
    // The service gets a function instead of a fixed remover, so the tab owner is looked up at the
    // time of need. A remover set explicitly wins while it is alive, then comes the home
    // controller, then null.
    if (!m_topicService)
        m_topicService = std::make_unique<LocalDbTopicServiceImpl>(localDb(), [this]() -> TopicTabRemover * {
            if (auto explicitRemover = m_tabRemover.lock())
                return explicitRemover.get();
            // Looks at the weak pointer without calling homeController(), which would create a
            // controller just to close tabs in it.
            if (m_homeController.expired())
                return nullptr;
            // Set again on every lookup, because the home controller may have died and been
            // replaced since the last one.
            m_homeTabRemover->home = m_homeController;
            return m_homeTabRemover.get();
        });
    return *m_topicService;
}

// Wraps one question to the topic service in a provider that can be watched. The service is
// fetched right away, so the first watched value creates the service and the database; compute is
// copied into the provider for later runs.
template <class T>
std::shared_ptr<AsyncProvider<T>> Registry::topicValue(QString name, std::function<QCoro::Task<T>(TopicService &)> compute)
{
    TopicService *service = &topicService();
    auto provider = makeQObjectShared<AsyncProvider<T>>(std::move(name), [service, compute] { return compute(*service); });
    // Content updates can change any answer from the topic tables, so the value is computed again
    // after each UpdateEvent. Without this, watchers would keep the old one.
    provider->listenAndRefresh(eventBus(), eventTypes<UpdateEvent>());
    return provider;
}

// The caller must hold the returned pointer. Once the last holder lets go the controller is
// destroyed, and the next call makes a new one with none of the old state.
std::shared_ptr<HomeController> Registry::homeController()
{
    if (auto live = m_homeController.lock())
        return live;
    auto created = makeQObjectShared<HomeController>(eventBus(), m_homePlugins);
    // The local shared pointer keeps the object alive until it is returned; the weak member alone
    // would not.
    m_homeController = created;
    return created;
}

std::shared_ptr<AsyncProvider<QList<Topic>>> Registry::topicsByParent(int parentId) { return m_topicsByParent.watch(parentId); }
std::shared_ptr<AsyncProvider<bool>> Registry::topicHaveChildren(int topicId) { return m_topicHaveChildren.watch(topicId); }
std::shared_ptr<AsyncProvider<bool>> Registry::isTopic(int topicId) { return m_isTopic.watch(topicId); }
std::shared_ptr<AsyncProvider<Reference>> Registry::referenceById(int referenceId) { return m_referenceById.watch(referenceId); }

// Asks the service directly, so the answer is fresh and no watched provider is created.
QCoro::Task<bool> Registry::topicExists(int id) { return topicService().isTopic(id); }

std::shared_ptr<DesktopHtmlWidgetController> Registry::referenceHtmlWidgetController(int referenceId)
{
    return topicReading().referenceHtmlWidgetController(referenceId);
}

SearchIndex *Registry::searchIndex()
{
    // The index is created inside localDb(), so that call has to come first; before it the member
    // is still null.
    localDb();
    return m_searchIndex.get();
}

SearchService &Registry::searchService()
{
    if (!m_searchService)
        m_searchService = std::make_unique<LocalDbSearchServiceImpl>(localDb(), searchIndex());
    return *m_searchService;
}

IndexService &Registry::indexService()
{
    if (!m_indexService)
        m_indexService = std::make_unique<LocalDbIndexServiceImpl>(localDb());
    return *m_indexService;
}

SearchListControllerProvider &Registry::searchController()
{
    if (!m_searchController) {
        // Fetched once, outside the factory, so controllers made later share one service and need
        // not come back to the registry.
        SearchService *service = &searchService();
        m_searchController = std::make_unique<SearchListControllerProvider>(
            QStringLiteral("searchControllerProvider"), eventBus(),
            [service] { return makeQObjectShared<SearchController>(*service); });
    }
    return *m_searchController;
}

SearchListControllerProvider &Registry::indexController()
{
    if (!m_indexController) {
        IndexService *service = &indexService();
        m_indexController = std::make_unique<SearchListControllerProvider>(
            QStringLiteral("indexControllerProvider"), eventBus(),
            [service] { return makeQObjectShared<IndexController>(*service); });
    }
    return *m_indexController;
}

TopicReadingProviders &Registry::topicReading()
{
    if (!m_topicReading)
        m_topicReading = std::make_unique<TopicReadingProviders>(TopicReadingProviders::Services{
            &eventBus(), &localDb(), &topicService(), &assets(), QString::fromUtf8(BuildSettings::websiteName)});
    return *m_topicReading;
}

device::CurrentDeviceInfo &Registry::currentDeviceInfo()
{
    if (!m_deviceInfo) {
        // Kept as a member because CurrentDeviceInfo is built from a reference to it. A service
        // given in the options replaces the detected one.
        m_deviceService = m_options.deviceService;
        if (!m_deviceService) {
            try {
                m_deviceService = device::createDeviceService(device::currentOsName());
            } catch (const AppException &e) {
                m_deviceService = std::make_shared<UnsupportedDevice>(e.message());
            }
        }
        m_deviceInfo = std::make_unique<CurrentDeviceInfo>(*m_deviceService);
    }
    return *m_deviceInfo;
}

DioClient &Registry::baseDio()
{
    if (!m_baseDio) {
        const QString base =
            m_options.apiBaseUrl.isEmpty() ? QString::fromUtf8(BuildSettings::apiBaseUrl) : m_options.apiBaseUrl;
        CurrentDeviceInfo *info = &currentDeviceInfo();
        // The client receives a way to fetch the device id, not the id itself, so creating it does
        // not wait for the lookup. m_deviceInfo is declared before m_baseDio and therefore
        // outlives it.
        m_baseDio = std::make_unique<DioClient>(base, [info] { return deviceIdOf(info); });
    }
    return *m_baseDio;
}

UpdatesService &Registry::updatesService()
{
    if (!m_updatesService)
        m_updatesService = std::make_unique<UpdatesServiceImpl>(baseDio(), localDb(), eventBus());
    return *m_updatesService;
}

UpdatesController &Registry::updatesController()
{
    if (!m_updatesController)
        m_updatesController = std::make_unique<UpdatesController>(&eventBus(), updatesService());
    return *m_updatesController;
}

TranslationService &Registry::translationService()
{
    if (!m_translationService)
        m_translationService = std::make_unique<AssetsTranslationServiceImpl>(assets());
    return *m_translationService;
}

std::shared_ptr<AsyncProvider<QList<Translation>>> Registry::translations()
{
    // Held strongly, unlike the home controller, so the list stays loaded when no one is watching.
    if (!m_translations)
        m_translations = makeTranslationsProvider(translationService());
    return m_translations;
}

DioClient *Registry::googleTranslateDio()
{
    // Null is a valid result here, so the pointer cannot show whether the work was done. The flag
    // does, and a missing key is looked up once.
    if (!m_googleTranslateDioMade) {
        m_googleTranslateDioMade = true;
        // value_or falls back to the build setting only when the option is unset. An empty string
        // set on purpose is kept and leaves the client null.
        const QString key = m_options.translateApiKey.value_or(QString::fromUtf8(BuildSettings::translateApiKey));
        if (!key.isEmpty()) {
            QString base = m_options.translateBaseUrl.value_or(QString::fromUtf8(BuildSettings::translateBaseUrl));
            // A base ending in two slashes loses both, so the joined path has exactly one between
            // its parts.
            while (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            QUrl endpoint(base + QStringLiteral("/language/translate/v2"));
            // Encoded first because characters such as & would otherwise end the value early:
            // "a&b" becomes "a%26b".
            endpoint.setQuery(QStringLiteral("key=") + QString::fromUtf8(QUrl::toPercentEncoding(key)));
            CurrentDeviceInfo *info = &currentDeviceInfo();
            m_googleTranslateDio = std::make_unique<DioClient>(endpoint.toString(QUrl::FullyEncoded),
                                                               [info] { return deviceIdOf(info); });
        }
    }
    return m_googleTranslateDio.get();
}

GoogleTranslateService &Registry::googleTranslateService()
{
    // The client is passed as a pointer and is null without a key; the service is created either
    // way.
    if (!m_googleTranslateService)
        m_googleTranslateService = std::make_unique<GoogleTranslateServiceImpl>(googleTranslateDio());
    return *m_googleTranslateService;
}

// Uses the same client as the updates service, so both share one base address and one device
// identity.
SettingsServiceImpl &Registry::settingsService()
{
    if (!m_settingsService)
        m_settingsService = std::make_unique<SettingsServiceImpl>(baseDio());
    return *m_settingsService;
}

SettingsController &Registry::settingsController()
{
    if (!m_settingsController)
        m_settingsController = std::make_unique<SettingsController>(&eventBus(), settingsService());
    return *m_settingsController;
}

// Works like homeController(): callers that overlap share one provider, and it is made anew after
// the last of them drops it.
std::shared_ptr<AsyncProvider<QString>> Registry::contentUpdateKey()
{
    if (auto live = m_contentUpdateKey.lock())
        return live;
    auto created = makeContentUpdateKeyProvider(localDb(), eventBus());
    m_contentUpdateKey = created;
    return created;
}

// The first call also creates the database and the search index if nothing has used them yet.
BookmarksProviders &Registry::bookmarks()
{
    if (!m_bookmarks)
        m_bookmarks = std::make_unique<BookmarksProviders>(localDb(), eventBus());
    return *m_bookmarks;
}

NotesProviders &Registry::notes()
{
    if (!m_notes)
        m_notes = std::make_unique<NotesProviders>(localDb(), eventBus());
    return *m_notes;
}

} // namespace quillion::app
