// demo-platform --ca-dir DIR [--port N]
//
// Serves the demo platform on 127.0.0.1 until SIGTERM or SIGINT. Prints
// exactly one line, "listening https://127.0.0.1:PORT", once it accepts
// connections, so that scripts can wait for it and read the port.
#include "toolkit/foundation/unix_signal_quit.h"
#include "tools/demo_platform/certificate_authority.h"
#include "tools/demo_platform/demo_platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "demo-platform: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-platform"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the Corvessen demo platform on 127.0.0.1 over TLS."));
    parser.addHelpOption();
    const QCommandLineOption caDir(QStringLiteral("ca-dir"),
                                   QStringLiteral("Directory of the local CA (made if missing)."),
                                   QStringLiteral("dir"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Port to listen on; 0 or absent picks a free one."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(caDir);
    parser.addOption(port);
    parser.process(app);

    if (!parser.isSet(caDir) || parser.value(caDir).isEmpty())
        return fail(QStringLiteral("--ca-dir is required"));
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));

    const UnixSignalQuit signalQuit;

    CertificateAuthority authority(parser.value(caDir));
    if (!authority.ensure())
        return fail(authority.errorString());

    DemoPlatform platform(authority);
    if (!platform.listen(quint16(portNumber)))
        return fail(QStringLiteral("cannot listen: ") + platform.errorString());

    std::printf("listening %s\n", qPrintable(platform.origin().toString()));
    std::fflush(stdout);
    return app.exec();
}
