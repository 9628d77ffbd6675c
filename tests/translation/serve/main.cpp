// Serves the loopback translation service for trying a build by hand:
//   build/quillion-translation-server --port 8090 --key SOME-KEY
//   cmake -S . -B build -DQUILLION_TRANSLATE_BASE_URL=http://127.0.0.1:8090 -DQUILLION_TRANSLATE_API_KEY=SOME-KEY
// Pages then show "[fr] " before every text when French is chosen.
#include "translation_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The API key requests must carry."),
                                 QStringLiteral("key"));
    parser.addOption(port);
    parser.addOption(key);
    parser.process(app);
    if (!parser.isSet(key)) {
        QTextStream(stderr) << "--key is required\n";
        return 2;
    }
    TranslationServer server(parser.value(key));
    if (server.listen(quint16(parser.value(port).toUInt())) == 0) {
        QTextStream(stderr) << "cannot listen on port " << parser.value(port) << "\n";
        return 1;
    }
    QTextStream(stdout) << "translation service at " << server.baseUrl() << "\n" << Qt::flush;
    return app.exec();
}
