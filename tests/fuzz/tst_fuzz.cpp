#include "fuzz_targets.h"
#include "test_runner.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Replays what the fuzzers found (tests/fuzz/regressions/<target>/) and a few
// seeds (tests/fuzz/seeds/<target>/) through the fuzzers' own bodies: a crash,
// a sanitizer report or a broken promise stops the run with the input's name.
class FuzzReplayTest : public QObject
{
    Q_OBJECT
private slots:
    void everyTargetHasInputs();
    void replay_data();
    void replay();
};

namespace {

QStringList inputsOf(const char *target)
{
    QStringList files;
    for (const char *kind : {"seeds", "regressions"}) {
        const QDir dir(QStringLiteral(QUILLION_SOURCE_DIR "/tests/fuzz/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

} // namespace

void FuzzReplayTest::everyTargetHasInputs()
{
    QCOMPARE(fuzztargets::all().size(), 5);
    for (const fuzztargets::Target &target : fuzztargets::all())
        QVERIFY2(!inputsOf(target.name).isEmpty(), target.name);
}

void FuzzReplayTest::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    for (int t = 0; t < fuzztargets::all().size(); ++t) {
        const char *name = fuzztargets::all().at(t).name;
        for (const QString &path : inputsOf(name)) {
            // <target>/<seeds|regressions>/<file>
            const QString kind = path.section(u'/', -3, -3);
            QTest::addRow("%s/%s/%s", name, qPrintable(kind), qPrintable(path.section(u'/', -1)))
                << t << path;
        }
    }
}

void FuzzReplayTest::replay()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray input = file.readAll();
    // Announced first: an abort inside leaves this line as the last one.
    qInfo("replaying %s", qPrintable(path));
    fuzztargets::all().at(target).run(QByteArrayView(input));
}

QUILLION_TEST_MAIN(core, FuzzReplayTest)

#include "tst_fuzz.moc"
