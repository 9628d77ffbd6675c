/*
 * Sets up what the home tests run on: a scratch application, a registry built from its options and
 * opened preferences. The database file is put in place here but opened only through openDatabase.
 */
#include "home_fixture.h"
#include "features/home/home_controller.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

using namespace quillion;

HomeFixture::HomeFixture() : registry(std::make_unique<Registry>(app.options()))
{
    // Start from an existing database: these tests are not about the first-start copy.
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    // Needs the directory made above; QFile::copy never overwrites an existing file.
    QFile::copy(app.seedPath(), app.databasePath());
    waitTask(registry->localStorage().init());
}

void HomeFixture::openDatabase()
{
    waitTask(registry->localDb().init());
}

HomeFixture::~HomeFixture() = default;

QString describeTabs(const HomeController &controller)
{
    QStringList tabs;
    for (const OpenedTab &tab : controller.state().openedTabs) {
        QStringList entries;
        for (int i = 0; i < tab.topics.size(); ++i)
            entries << QString::number(tab.topics.at(i)) + (i == tab.index ? QStringLiteral("*") : QString());
        // Topics 1 and 2 with index 1 give "[1 2*]"; a tab without topics gives "[]".
        tabs << QLatin1Char('[') + entries.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return tabs.join(QLatin1Char(' '));
}
