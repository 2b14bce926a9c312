#include "tests/support/test_main.h"

#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/leftover_delivery.h"
#include "tools/demo_platform/certificate_authority.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void complain(const QString &message)
{
    std::fprintf(stderr, "test setup: %s\n", qPrintable(message));
}

bool setDirectoryVariable(const char *name, const QString &path)
{
    if (!QDir().mkpath(path)) {
        complain(QStringLiteral("cannot create %1").arg(path));
        return false;
    }
    qputenv(name, QFile::encodeName(path));
    return true;
}

// Everything the tests write lands under one temporary HOME, so nothing of
// the developer's own configuration, keyring or caches is read or changed.
bool makePrivateHome(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    if (!setDirectoryVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))
        || !setDirectoryVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))
        || !setDirectoryVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache")))
        return false;
    // A wrapper that started a private D-Bus session and keyring set its own
    // runtime directory, which must stay.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return true;
    const QString runtime = home + QStringLiteral("/runtime");
    if (!setDirectoryVariable("XDG_RUNTIME_DIR", runtime))
        return false;
    return QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForStarted(10'000) && process.waitForFinished(30'000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    complain(QStringLiteral("%1 %2 failed: %3 %4")
                 .arg(program, arguments.value(0), process.errorString(),
                      QString::fromLocal8Bit(process.readAll()).trimmed()));
    return false;
}

class DemoOriginEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QUrl origin = DemoPlatformFixture::instance().origin();
        qputenv("CORVESSEN_DEMO_ORIGIN", origin.toString().toUtf8());
    }
};

// What a test left queued is delivered while the test's objects are the
// latest to have gone, instead of in the middle of the next test.
class LeftoverDelivery : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { deliverLeftovers(); }
};

} // namespace

bool enterPrivateHome(const QString &home)
{
    if (!makePrivateHome(home))
        return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

// QtWebEngine checks certificates against the NSS database in
// "$HOME/.pki/nssdb", read when the engine starts: the demo CA must be
// there before.
bool trustDemoCaInWebEngine(const QString &home)
{
    CertificateAuthority authority(DemoPlatformFixture::caDirectory());
    if (!authority.ensure()) {
        complain(authority.errorString());
        return false;
    }
    const QString database = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(database)) {
        complain(QStringLiteral("cannot create %1").arg(database));
        return false;
    }
    const QString location = QStringLiteral("sql:") + database;
    return runTool(QStringLiteral("certutil"),
                   {QStringLiteral("-N"), QStringLiteral("--empty-password"), QStringLiteral("-d"),
                    location})
        && runTool(QStringLiteral("certutil"),
                   {QStringLiteral("-A"), QStringLiteral("-d"), location, QStringLiteral("-n"),
                    QStringLiteral("Corvessen Demo CA"), QStringLiteral("-t"),
                    QStringLiteral("C,,"), QStringLiteral("-i"), authority.caCertificatePath()});
}

int runTests(int argc, char **argv, TestSetup setup)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-test-XXXXXX"));
    if (!home.isValid()) {
        complain(QStringLiteral("cannot create a temporary HOME: ") + home.errorString());
        return 1;
    }
    if (!enterPrivateHome(home.path()))
        return 1;
    if (setup.webEngine)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    ::testing::InitGoogleTest(&argc, argv);
    if (setup.demoOrigin)
        ::testing::AddGlobalTestEnvironment(new DemoOriginEnvironment);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverDelivery);
    // The CA and the NSS database are made with command-line tools, which
    // QProcess runs only once an application object exists; the web engine
    // itself starts later, with the first profile or page a test creates.
    if (setup.webEngine && !trustDemoCaInWebEngine(home.path()))
        return 1;
    const int result = RUN_ALL_TESTS();
    detail::releaseDemoPlatformFixture();
    deliverLeftovers();
    return result;
}
