// Draws the parts of the application that the user manual explains and saves
// them as navigator.png, toolbar.png, tab_next_prev.png and
// topic_tab_next_prev.png into the folder given as the only argument.
// The navigator and topic pages are whatever the home screen shows for them
// in this build: rerun after they change.

#include "app/registry.h"
#include "app/ui/app.h"
#include "features/home/home_controller.h"
#include "features/home/views/glyph_button.h"
#include "features/home/views/home_view.h"
#include "features/home/views/home_view_navigator_body.h"
#include "shared/services/local_storage.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

namespace {
const QString kRoot = QStringLiteral(QUILLION_ROOT);

// Topic titles straight from the shipped database.
QHash<int, QString> readTitles(const QList<int> &ids)
{
    QHash<int, QString> titles;
    sqlite3 *db = nullptr;
    const QByteArray path = (kRoot + QStringLiteral("/assets/radon0.12")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT title FROM xenon_data WHERE id = ?", -1, &statement, nullptr);
        for (int id : ids) {
            sqlite3_reset(statement);
            sqlite3_bind_int(statement, 1, id);
            if (sqlite3_step(statement) == SQLITE_ROW)
                titles[id] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return titles;
}

QCoro::Task<Topic> topicNamed(int id, QString title)
{
    Topic topic;
    topic.id = id;
    topic.title = title;
    co_return topic;
}

void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QRect around(QWidget *w, QWidget *in, int margin)
{
    return QRect(w->mapTo(in, QPoint(0, 0)), w->size()).adjusted(-margin, -margin, margin, margin).intersected(in->rect());
}

bool save(const QPixmap &picture, const QString &path, int maxSide)
{
    QImage image = picture.toImage();
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(1);
    const bool ok = image.save(path);
    QTextStream(stdout) << (ok ? "wrote " : "failed ") << path << " " << image.width() << "x" << image.height() << "\n";
    return ok;
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Twice the pixels, for sharp pictures on dense screens.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: manual_pictures <output folder>\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    App::prepareToolkit();

    QTemporaryDir scratch;
    Registry::Options options;
    options.databasePath = scratch.filePath(QStringLiteral("radon0.12"));
    options.settingsPath = scratch.filePath(QStringLiteral("settings.ini"));
    options.assetsRoot = kRoot;
    Registry registry(options);
    QCoro::waitFor(registry.localStorage().init());
    QCoro::Task<void> mark = registry.localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true));
    QCoro::waitFor(std::move(mark));

    const int iron = 61, garlic = 876, turmeric = 926, ginger = 878, vitaminC = 41;
    const QHash<int, QString> titles = readTitles({iron, garlic, turmeric, ginger, vitaminC});
    registry.homeHooks().topic = [&titles](int id) {
        const QString title = titles.value(id, QStringLiteral("Topic %1").arg(id));
        return makeQObjectShared<AsyncProvider<Topic>>(QStringLiteral("manualTopic"),
                                                       [id, title] { return topicNamed(id, title); });
    };

    HomeView view(registry);
    view.resize(1000, 640);
    view.show();
    HomeController &home = *view.controller();
    home.openTopicOnNewTab(iron);
    home.openTopicOnNewTab(garlic);
    home.openTopicOnNewTab(turmeric);
    // The first tab gets a history with a step back and a step forward.
    home.openTopic(ginger);
    home.openTopic(vitaminC);
    home.openedTopicGoBack();
    wait(600);

    HomeViewTabBar *bar = view.body()->tabBar();
    bool ok = true;
    const QRect arrows = around(bar->backButton(), bar, 0).united(around(bar->forwardButton(), bar, 0));
    ok &= save(bar->grab(arrows.adjusted(-4, 0, 4, 0).intersected(bar->rect())), out + QStringLiteral("/tab_next_prev.png"), 480);
    const QRect chevrons = around(bar->previousTabButton(), bar, 0).united(around(bar->nextTabButton(), bar, 0));
    // A little of the tabs beside the chevrons, so the picture says where they are.
    const QRect chevronArea(chevrons.left() - 60, 0, chevrons.width() + 64, bar->height());
    ok &= save(bar->grab(chevronArea.intersected(bar->rect())), out + QStringLiteral("/topic_tab_next_prev.png"), 480);

    // The topic page's toolbar when the page has one; otherwise the page's top.
    QWidget *page = view.body()->currentPage();
    if (QWidget *toolbar = page->findChild<QWidget *>(QStringLiteral("topicToolbar")))
        ok &= save(toolbar->grab(), out + QStringLiteral("/toolbar.png"), 480);
    else
        ok &= save(page->grab(QRect(0, 0, page->width(), std::min(page->height(), page->width() / 2))),
                   out + QStringLiteral("/toolbar.png"), 480);

    home.tabController()->animateTo(0);
    wait(600);
    ok &= save(view.body()->grab(), out + QStringLiteral("/navigator.png"), 480);
    return ok ? 0 : 1;
}
