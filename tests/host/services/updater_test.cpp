#include "host/updater/appcast.h"
#include "host/updater/bundle_information.h"
#include "host/updater/desktop_updater.h"
#include "host/updater/update_signature.h"
#include "host/updater/updater_controller.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/update_routes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace {

const QString kFeedError
    = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
const QString kSignatureError
    = QStringLiteral("The update is improperly signed and could not be validated. Please try "
                     "again later or contact the app developer.");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QVariantMap enabledInformation()
{
    return {
        {key(BundleInformation::kUpdatesEnabledKey), QStringLiteral("YES")},
        {key(BundleInformation::kBrandKey), QStringLiteral("corvessen")},
        {key(BundleInformation::kFeedUrlKey),
         QStringLiteral("https://updates.corvessen.example/appcast.xml")},
        {key(BundleInformation::kPublicKeyKey), QString::fromLatin1(QByteArray(32, 7).toBase64())},
    };
}

// Answers for the user and remembers what was shown.
class RecordingUserDriver : public UpdaterUserDriver
{
public:
    struct Log
    {
        QStringList events;
        QString savedPath;
    };

    RecordingUserDriver(std::shared_ptr<Log> log, bool download)
        : m_log(std::move(log))
        , m_download(download)
    { }

    void showUpToDate(const QString &currentVersion) override
    {
        m_log->events << QStringLiteral("up to date ") + currentVersion;
    }
    QCoro::Task<bool> askToDownload(AppcastItem item, QString) override
    {
        m_log->events << QStringLiteral("offer ") + item.displayVersion();
        co_return m_download;
    }
    void showReadyToInstall(const AppcastItem &item, const QString &filePath) override
    {
        m_log->events << QStringLiteral("ready ") + item.displayVersion();
        m_log->savedPath = filePath;
    }
    void showError(const QString &message) override { m_log->events << message; }

private:
    std::shared_ptr<Log> m_log;
    bool m_download;
};

} // namespace

TEST(UpdaterVersionsTest, versionsCompareAsReleases)
{
    const QList<std::tuple<QString, QString, int>> cases {
        {QStringLiteral("1.0.4"), QStringLiteral("1.1.0"), -1},
        {QStringLiteral("1.10"), QStringLiteral("1.9"), 1},
        {QStringLiteral("1.0.1"), QStringLiteral("1.0"), 1},
        {QStringLiteral("1.0"), QStringLiteral("1.0b1"), 1},
        {QStringLiteral("1.0b2"), QStringLiteral("1.0b1"), 1},
        {QStringLiteral("2.0"), QStringLiteral("2.0"), 0},
        {QStringLiteral("1.02"), QStringLiteral("1.2"), 0},
        {QStringLiteral("12345678901234567890"), QStringLiteral("9"), 1},
    };
    for (const auto &[a, b, order] : cases) {
        EXPECT_EQ(compareVersions(a, b), order) << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ(compareVersions(b, a), -order) << b.toStdString() << " vs " << a.toStdString();
    }
}

TEST(UpdaterFeedTest, feedItemsAreReadAndTheNewestForThisSystemIsChosen)
{
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel>
  <item><title>Version 1.2.0</title>
    <enclosure url="https://cdn.corvessen.example/corvessen_1.2.0.dmg" sparkle:os="macos"
               sparkle:version="1.2.0" sparkle:edSignature="c2ln"/></item>
  <item><title>Version 1.1.0</title><sparkle:version>1.1.0</sparkle:version>
    <sparkle:shortVersionString>1.1</sparkle:shortVersionString>
    <enclosure url="files/corvessen_1.1.0_amd64.deb" length="2048" sparkle:edSignature="c2ln"/></item>
  <item><title>No download</title><sparkle:version>9.0</sparkle:version></item>
  <item><title>No version</title><enclosure url="https://cdn.corvessen.example/x.deb"/></item>
  <item><title>Version 1.0.4</title>
    <enclosure url="https://cdn.corvessen.example/old.deb" sparkle:version="1.0.4"/></item>
</channel></rss>)";
    const QUrl feedUrl(QStringLiteral("https://updates.corvessen.example/linux/appcast.xml"));

    const QList<AppcastItem> items = parseAppcast(feed, feedUrl);

    ASSERT_EQ(items.size(), 3);
    const AppcastItem &linux = items.at(1);
    EXPECT_EQ(linux.title, QStringLiteral("Version 1.1.0"));
    EXPECT_EQ(linux.version, QStringLiteral("1.1.0"));
    EXPECT_EQ(linux.displayVersion(), QStringLiteral("1.1"));
    EXPECT_EQ(linux.url,
              QUrl(QStringLiteral(
                  "https://updates.corvessen.example/linux/files/corvessen_1.1.0_amd64.deb")));
    EXPECT_EQ(linux.length, 2048);
    EXPECT_EQ(linux.edSignature, QStringLiteral("c2ln"));

    EXPECT_EQ(newestUpdate(items, QStringLiteral("1.0.4"))->version, QStringLiteral("1.1.0"));
    EXPECT_FALSE(newestUpdate(items, QStringLiteral("1.1.0")));
    EXPECT_THROW(parseAppcast("<rss><channel><item>", feedUrl), UpdaterException);
}

TEST(UpdaterGateTest, updaterRunsOnlyWithACompleteAndSafeConfiguration)
{
    const std::optional<QString> identifier = BundleInformation::buildIdentifier();
    EXPECT_TRUE(DesktopUpdater::isEnabled(enabledInformation(), identifier));

    const QString feedKey = key(BundleInformation::kFeedUrlKey);
    const QString keyKey = key(BundleInformation::kPublicKeyKey);
    const QList<std::pair<QString, QVariant>> spoilers {
        {key(BundleInformation::kUpdatesEnabledKey), true},
        {key(BundleInformation::kUpdatesEnabledKey), QStringLiteral("yes")},
        {key(BundleInformation::kBrandKey), QStringLiteral("verdanique")},
        {feedKey, QStringLiteral("http://updates.corvessen.example/appcast.xml")},
        {feedKey, QStringLiteral("https:///appcast.xml")},
        {feedKey, QStringLiteral("https://ann@updates.corvessen.example/appcast.xml")},
        {feedKey, QStringLiteral("https://updates.corvessen.example/appcast.xml#latest")},
        {feedKey, QVariant()},
        {keyKey, QString::fromLatin1(QByteArray(31, 7).toBase64())},
        {keyKey, QString::fromLatin1(QByteArray(33, 7).toBase64())},
        {keyKey, QString::fromLatin1(QByteArray(32, 0).toBase64())},
        {keyKey, QString::fromLatin1(QByteArray(32, 7).toBase64()).chopped(1)},
        {keyKey, QStringLiteral(" ") + QString::fromLatin1(QByteArray(32, 7).toBase64())},
    };
    for (const auto &[entry, value] : spoilers) {
        QVariantMap information = enabledInformation();
        information.insert(entry, value);
        EXPECT_FALSE(DesktopUpdater::isEnabled(information, identifier))
            << entry.toStdString() << " = " << value.toString().toStdString();
    }
    EXPECT_FALSE(DesktopUpdater::isEnabled(enabledInformation(), QStringLiteral("other")));
    EXPECT_FALSE(DesktopUpdater::isEnabled(enabledInformation(), std::nullopt));
}

TEST(UpdaterGateTest, menuItemGoesAfterTheFirstItemOrAloneAndOnlyWhenEnabled)
{
    const std::optional<QString> identifier = BundleInformation::buildIdentifier();
    QMenu full;
    full.addAction(QStringLiteral("About Corvessen"));
    full.addAction(QStringLiteral("Quit"));
    const auto updater = DesktopUpdater::create(&full, enabledInformation(), identifier);
    ASSERT_TRUE(updater);
    ASSERT_EQ(full.actions().size(), 3);
    EXPECT_EQ(full.actions().at(1)->text(), QStringLiteral("Check for Updates…"));

    QMenu empty;
    const auto alone = DesktopUpdater::create(&empty, enabledInformation(), identifier);
    ASSERT_TRUE(alone);
    ASSERT_EQ(empty.actions().size(), 1);
    EXPECT_EQ(empty.actions().constFirst(), alone->menuAction());

    QMenu untouched;
    untouched.addAction(QStringLiteral("About Corvessen"));
    QVariantMap whiteLabel = enabledInformation();
    whiteLabel.insert(key(BundleInformation::kBrandKey), QStringLiteral("oxel"));
    EXPECT_FALSE(DesktopUpdater::create(&untouched, whiteLabel, identifier));
    EXPECT_EQ(untouched.actions().size(), 1);
    EXPECT_FALSE(DesktopUpdater::create(nullptr, enabledInformation(), identifier));
}

class UpdaterDemoTest : public DemoPlatformTest
{
protected:
    UpdaterSettings settings(const QString &currentVersion = QStringLiteral("1.0.4"),
                             const char *feedPath = DemoUpdates::kFeedPath)
    {
        QUrl feed = demo().origin();
        feed.setPath(QString::fromLatin1(feedPath));
        return {feed, demoPublicKey(), currentVersion, downloads.path()};
    }

    // The demo build's own updater key, which the demo platform's package
    // must be signed with.
    static QByteArray demoPublicKey()
    {
        const QString text = BundleInformation::dictionary()
                                 .value(key(BundleInformation::kPublicKeyKey))
                                 .toString();
        return decodeStrictBase64(text).value_or(QByteArray());
    }

    QTemporaryDir downloads;
};

TEST_F(UpdaterDemoTest, demoBuildFollowsTheDemoPlatformsFeed)
{
    qputenv("CORVESSEN_DEMO_ORIGIN", demo().origin().toString().toUtf8());
    const QVariantMap information = BundleInformation::dictionary();
    qunsetenv("CORVESSEN_DEMO_ORIGIN");

    QUrl feed = demo().origin();
    feed.setPath(QString::fromLatin1(DemoUpdates::kFeedPath));
    EXPECT_EQ(information.value(key(BundleInformation::kFeedUrlKey)), feed.toString());
    EXPECT_TRUE(DesktopUpdater::isEnabled(information, BundleInformation::buildIdentifier()));

    // Only a loopback origin is followed: the environment cannot send the
    // update check to another machine.
    qputenv("CORVESSEN_DEMO_ORIGIN", "https://updates.attacker.example");
    const QVariantMap elsewhere = BundleInformation::dictionary();
    qunsetenv("CORVESSEN_DEMO_ORIGIN");
    EXPECT_FALSE(elsewhere.contains(key(BundleInformation::kFeedUrlKey)));
}

TEST_F(UpdaterDemoTest, newerReleaseIsFoundAndItsSignedPackageVerifies)
{
    UpdaterController controller(settings(), nullptr);
    const std::optional<AppcastItem> update = awaitTask(controller.findUpdate());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, QString::fromLatin1(DemoUpdates::kVersion));
    QUrl package = demo().origin();
    package.setPath(QString::fromLatin1(DemoUpdates::kPackagePath));
    EXPECT_EQ(update->url, package);

    EXPECT_EQ(awaitTask(controller.downloadVerified(*update)), DemoUpdates::package());

    UpdaterController current(settings(QString::fromLatin1(DemoUpdates::kVersion)), nullptr);
    EXPECT_FALSE(awaitTask(current.findUpdate()));
}

TEST_F(UpdaterDemoTest, tamperedPackageIsRefused)
{
    demo().state().feature<DemoUpdates>().tamperPackage = true;
    UpdaterController controller(settings(), nullptr);
    const std::optional<AppcastItem> update = awaitTask(controller.findUpdate());
    ASSERT_TRUE(update);

    try {
        awaitTask(controller.downloadVerified(*update));
        FAIL() << "a tampered package verified";
    } catch (const UpdaterException &error) {
        EXPECT_EQ(error.message(), kSignatureError);
    }
}

TEST_F(UpdaterDemoTest, packageSignedWithAnotherKeyIsRefused)
{
    UpdaterSettings other = settings();
    other.publicKey = QByteArray::fromBase64("A3tT1T0LuCMkJLTqT6GPPgc6tbkzEh3CD6sFY7YJdm4=");
    UpdaterController controller(other, nullptr);
    const std::optional<AppcastItem> update = awaitTask(controller.findUpdate());
    ASSERT_TRUE(update);
    EXPECT_THROW(awaitTask(controller.downloadVerified(*update)), UpdaterException);
}

TEST_F(UpdaterDemoTest, acceptedUpdateIsSavedForThePackageToolsWithoutReplacingFiles)
{
    auto log = std::make_shared<RecordingUserDriver::Log>();
    UpdaterController controller(settings(), std::make_unique<RecordingUserDriver>(log, true));
    awaitTask(controller.runCheck(), std::chrono::seconds(10));
    const QString first = log->savedPath;
    awaitTask(controller.runCheck(), std::chrono::seconds(10));

    EXPECT_EQ(log->events,
              QStringList({QStringLiteral("offer 1.1.0"), QStringLiteral("ready 1.1.0"),
                           QStringLiteral("offer 1.1.0"), QStringLiteral("ready 1.1.0")}));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("corvessen_1.1.0_amd64.deb"));
    EXPECT_EQ(QFileInfo(log->savedPath).fileName(),
              QStringLiteral("corvessen_1.1.0_amd64 (1).deb"));
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), DemoUpdates::package());
    EXPECT_FALSE(saved.permissions() & QFileDevice::ExeOwner);
}

TEST_F(UpdaterDemoTest, menuItemIsDisabledWhileACheckRuns)
{
    qputenv("CORVESSEN_DEMO_ORIGIN", demo().origin().toString().toUtf8());
    const QVariantMap information = BundleInformation::dictionary();
    qunsetenv("CORVESSEN_DEMO_ORIGIN");
    auto log = std::make_shared<RecordingUserDriver::Log>();
    QMenu menu;
    const auto updater
        = DesktopUpdater::create(&menu, information, BundleInformation::buildIdentifier(),
                                 std::make_unique<RecordingUserDriver>(log, false));
    ASSERT_TRUE(updater);
    QAction *item = updater->menuAction();

    item->trigger();
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(awaitCondition([&] { return item->isEnabled(); }, std::chrono::seconds(10)));
    EXPECT_EQ(log->events, QStringList {QStringLiteral("offer 1.1.0")});
}

TEST_F(UpdaterDemoTest, checkReportsUpToDateDeclinedAndUnreadableFeeds)
{
    auto log = std::make_shared<RecordingUserDriver::Log>();
    UpdaterController upToDate(settings(QStringLiteral("1.1.0")),
                               std::make_unique<RecordingUserDriver>(log, true));
    awaitTask(upToDate.runCheck());
    UpdaterController declined(settings(), std::make_unique<RecordingUserDriver>(log, false));
    awaitTask(declined.runCheck());
    UpdaterController missing(settings(QStringLiteral("1.0.4"), "/desktop-updates/missing.xml"),
                              std::make_unique<RecordingUserDriver>(log, true));
    awaitTask(missing.runCheck());

    EXPECT_EQ(log->events,
              QStringList(
                  {QStringLiteral("up to date 1.1.0"), QStringLiteral("offer 1.1.0"), kFeedError}));
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}
