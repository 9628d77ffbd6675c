// quillion-publisher: a small publisher API for development and tests.
//
//   quillion-publisher serve --batches DIR --messages DIR [--port N] [--address A]
//   quillion-publisher make-batch OLD.db NEW.db --from KEY --to KEY --out FILE
#include "publisher_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace quillion::tools;

// Runs one of two commands and tells the result through the exit code: 0 for a written batch, 1
// for an exception, 2 for wrong usage. With serve, the code is whatever the event loop returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillion-publisher"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Publisher API for Quillion builds: serves update batches and stores feedback."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve | make-batch"));
    parser.addOptions({
        {QStringLiteral("batches"), QStringLiteral("Folder of batch files (serve)."), QStringLiteral("dir"), QStringLiteral("batches")},
        {QStringLiteral("messages"), QStringLiteral("Folder for received messages (serve)."), QStringLiteral("dir"), QStringLiteral("messages")},
        {QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (serve)."), QStringLiteral("port"), QStringLiteral("8080")},
        {QStringLiteral("address"), QStringLiteral("Address to bind (serve)."), QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("from"), QStringLiteral("Update key the batch leads from (make-batch)."), QStringLiteral("key")},
        {QStringLiteral("to"), QStringLiteral("Update key the batch leads to (make-batch)."), QStringLiteral("key")},
        {QStringLiteral("out"), QStringLiteral("Batch file to write (make-batch)."), QStringLiteral("file")},
    });
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    QTextStream err(stderr);
    QTextStream out(stdout);
    try {
        if (args.value(0) == QLatin1String("serve")) {
            bool ok = false;
            const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
            const QHostAddress address(parser.value(QStringLiteral("address")));
            // The range test comes before the cast to quint16: 70000 parses as a uint but would
            // wrap to port 4464. Only literal IP addresses pass; a host name gives a null
            // QHostAddress.
            if (!ok || port > 65535 || address.isNull()) {
                err << "Bad --port or --address\n";
                return 2;
            }
            PublisherServer server({parser.value(QStringLiteral("batches")), parser.value(QStringLiteral("messages")),
                                    address, quint16(port)});
            // Must come before baseUrl(), which prints the port bound here; with --port 0 that
            // number is not known earlier.
            server.listen();
            // Qt::endl flushes, so a waiting script can read the URL before exec() blocks.
            out << "Listening; build with -DQUILLION_API_BASE_URL=" << server.baseUrl() << Qt::endl;
            return app.exec();
        }
        if (args.value(0) == QLatin1String("make-batch")) {
            // Three arguments: the command itself and the two database paths.
            if (args.size() != 3 || !parser.isSet(QStringLiteral("from")) || !parser.isSet(QStringLiteral("to"))
                || !parser.isSet(QStringLiteral("out"))) {
                err << "make-batch OLD.db NEW.db --from KEY --to KEY --out FILE\n";
                return 2;
            }
            // The keys are taken as given, not compared with the databases. The whole diff is
            // built before the output file is touched, so a failing diff leaves an existing file
            // as it was.
            const UpdateBatchFile batch{parser.value(QStringLiteral("from")), parser.value(QStringLiteral("to")),
                                        diffContentDatabases(args.at(1), args.at(2))};
            writeBatchFile(parser.value(QStringLiteral("out")), batch);
            out << batch.statements.size() << " statements written to " << parser.value(QStringLiteral("out")) << Qt::endl;
            return 0;
        }
    } catch (const std::exception &e) {
        err << e.what() << '\n';
        return 1;
    }
    // Reached with no command or an unknown one; prints the help and exits with 2.
    parser.showHelp(2);
}
