// Draws the parts of the application that the user manual explains and saves
// them as navigator.png, toolbar.png, tab_next_prev.png and
// topic_tab_next_prev.png into the folder given as the only argument.
// The pages are the application's own, over a copy of the shipped database;
// the navigator page is whatever the home screen shows for it in this build:
// rerun after it changes.

#include "app/registry.h"
#include "app/ui/features.h"
#include "shared/services/local_db.h"
#include "app/ui/app.h"
#include "features/home/home_controller.h"
#include "shared/widgets/glyph_button.h"
#include "features/home/views/home_view.h"
#include "features/home/views/home_view_navigator_body.h"
#include "shared/services/local_storage.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>

using namespace quillion;

namespace {
const QString kRoot = QStringLiteral(QUILLION_ROOT);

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

    QCoro::waitFor(registry.localDb().init());
    registerFeatures(registry);

    // Topics of the shipped database by title: regenerating it renumbers them.
    const auto idOf = [&](const char *title) {
        const DbRows rows = QCoro::waitFor(registry.localDb().rawQuery(
            QStringLiteral("SELECT id FROM xenon_data WHERE title = ?"), {QString::fromUtf8(title)}));
        if (rows.isEmpty()) {
            QTextStream(stderr) << "no topic titled " << title << "\n";
            std::exit(1);
        }
        return rows.first().value(QStringLiteral("id")).toInt();
    };
    const int iron = idOf("Iron"), garlic = idOf("Garlic"), turmeric = idOf("Turmeric"), ginger = idOf("Ginger"),
              vitaminC = idOf("Vitamin C");
    // Enough further tabs to fill the strip up to the chevrons.
    QList<int> more;
    for (const char *title : {"Magnesium", "Spinach", "Heart", "Liver", "Echinacea", "Valerian"})
        more << idOf(title);

    HomeView view(registry);
    view.resize(1000, 640);
    view.show();
    HomeController &home = *view.controller();
    home.openTopicOnNewTab(iron);
    home.openTopicOnNewTab(garlic);
    home.openTopicOnNewTab(turmeric);
    for (int id : more)
        home.openTopicOnNewTab(id);
    home.tabController()->animateTo(1);
    // The first tab gets a history with a step back and a step forward.
    home.openTopic(ginger);
    home.openTopic(vitaminC);
    home.openedTopicGoBack();
    wait(1500);

    HomeViewTabBar *bar = view.body()->tabBar();
    bool ok = true;
    const QRect arrows = around(bar->backButton(), bar, 0).united(around(bar->forwardButton(), bar, 0));
    ok &= save(bar->grab(arrows.adjusted(-4, 0, 4, 0).intersected(bar->rect())), out + QStringLiteral("/tab_next_prev.png"), 480);
    const QRect chevrons = around(bar->previousTabButton(), bar, 0).united(around(bar->nextTabButton(), bar, 0));
    // A little of the tabs beside the chevrons, so the picture says where they are.
    const QRect chevronArea(chevrons.left() - 56, 0, chevrons.width() + 60, bar->height());
    ok &= save(bar->grab(chevronArea.intersected(bar->rect())), out + QStringLiteral("/topic_tab_next_prev.png"), 480);

    // The topic page's toolbar when the page has one; otherwise the page's top.
    QWidget *page = view.body()->currentPage();
    if (QWidget *toolbar = page->findChild<QWidget *>(QStringLiteral("topicToolbar")))
        ok &= save(toolbar->grab(), out + QStringLiteral("/toolbar.png"), 480);
    else
        ok &= save(page->grab(QRect(0, 0, page->width(), std::min(page->height(), page->width() / 2))),
                   out + QStringLiteral("/toolbar.png"), 480);

    home.tabController()->animateTo(0);
    wait(800);
    ok &= save(view.body()->grab(), out + QStringLiteral("/navigator.png"), 480);
    return ok ? 0 : 1;
}
