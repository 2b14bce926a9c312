/*
 * Tests the desktop updater from its parts up to a whole check. The first tests take version
 * comparison, feed parsing, package reading, the dialog and the configuration gate on their own,
 * with data built in memory. The later ones run a controller against the demo platform's server,
 * where a check reads the feed, offers a newer release, downloads and verifies it, and saves it to
 * a folder. A recording driver stands in for the user there, and its event log, together with the
 * contents of the download folder, shows how far each check got.
 */
#include "host/updater/appcast.h"
#include "host/updater/bundle_information.h"
#include "host/updater/desktop_updater.h"
#include "host/updater/update_package.h"
#include "host/updater/update_signature.h"
#include "host/updater/updater_controller.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/update_routes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// These texts are compared word for word with what the driver is told, so a change of wording in
// the updater has to be made here too.
const QString kFeedError
    = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
const QString kSignatureError
    = QStringLiteral("The update is improperly signed and could not be validated. Please try "
                     "again later or contact the app developer.");
const QString kNotNewerError
    = QStringLiteral("The update is not newer than the version you have. Please try again later "
                     "or contact the app developer.");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A configuration that passes the gate. Tests change one entry at a time, so a refusal can be put
// down to that entry. The key is any 32 bytes in Base64, enough for the gate, which is not given
// anything signed to check.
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
    // Kept apart from the driver and shared, because the controller takes over the driver while
    // the test still reads the log afterwards. Several drivers can also write to one log, which
    // then shows their events in order.
    struct Log
    {
        QStringList events;
        QString savedPath;
    };

    // The download flag is the answer given to every offer: true goes on to the download, false
    // declines.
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
    void showReadyToInstall(const QString &version, const QString &filePath) override
    {
        m_log->events << QStringLiteral("ready ") + version;
        // Holds the latest path only; a test that runs two checks must copy the first path before
        // the second.
        m_log->savedPath = filePath;
    }
    // Stored without a prefix so that an event can be compared directly with the error constants.
    void showError(const QString &message) override { m_log->events << message; }

private:
    std::shared_ptr<Log> m_log;
    bool m_download;
};

} // namespace

TEST(UpdaterVersionsTest, versionsCompareAsReleases)
{
    // Parts compare as numbers, so 1.10 is above 1.9 and 1.02 equals 1.2. A further part ranks
    // higher, 1.0.1 over 1.0, but a beta suffix ranks lower, 1.0b1 under 1.0. The twenty-digit
    // number is too large for a signed 64-bit integer and must still come out above 9.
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
        // Swapping the arguments must flip the sign, so that the choice of the newest item does
        // not depend on the order of comparison.
        EXPECT_EQ(compareVersions(b, a), -order) << b.toStdString() << " vs " << a.toStdString();
    }
}

TEST(UpdaterVersionsTest, onlyPlainReleaseVersionsAreTaken)
{
    // The longest accepted forms: five parts, and nine digits in one part. Six parts and ten
    // digits are among the refused ones below.
    for (const char *taken : {"1", "1.1.0", "2.0b1", "3.1rc2", "1.2.3.4.5", "999999999.0"})
        EXPECT_TRUE(isReleaseVersion(QString::fromLatin1(taken))) << taken;
    // Besides malformed numbers this covers text that could reach a file name or a dialog, such as
    // spaces, markup and an overlong suffix. The trailing newline is listed because a pattern
    // ending in "$" can match just before it.
    for (const char *refused :
         {"", "1.", ".1", "1..2", "1.2.3.4.5.6", "1234567890", "1.0 beta", "1.0-1", "1:1.0", "v1.0",
          "1.0b1.2", "1.0\n", "<b>1.2</b>", "1.2<a href='https://x.example'>",
          "1.0aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(isReleaseVersion(QString::fromLatin1(refused))) << refused;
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
  <item><title>Markup</title><sparkle:version>9.0</sparkle:version>
    <sparkle:shortVersionString>&lt;a href="https://x.example"&gt;9&lt;/a&gt;</sparkle:shortVersionString>
    <enclosure url="https://cdn.corvessen.example/markup.deb" sparkle:edSignature="c2ln"/></item>
  <item><title>Version 1.0.4</title>
    <enclosure url="https://cdn.corvessen.example/old.deb" sparkle:version="1.0.4"/></item>
</channel></rss>)";
    const QUrl feedUrl(QStringLiteral("https://updates.corvessen.example/linux/appcast.xml"));

    const QList<AppcastItem> items = parseAppcast(feed, feedUrl);

    // Six items go in and three come out, in feed order. The ones without a download, without a
    // version or with markup in the display version are dropped, while the macOS item and the
    // unsigned 1.0.4 are kept, so choosing by system is left to newestUpdate.
    ASSERT_EQ(items.size(), 3);
    const AppcastItem &linux = items.at(1);
    EXPECT_EQ(linux.title, QStringLiteral("Version 1.1.0"));
    EXPECT_EQ(linux.version, QStringLiteral("1.1.0"));
    EXPECT_EQ(linux.displayVersion(), QStringLiteral("1.1"));
    // A relative address resolves against the feed's own: "files/…" next to "/linux/appcast.xml"
    // becomes "/linux/files/…".
    EXPECT_EQ(linux.url,
              QUrl(QStringLiteral(
                  "https://updates.corvessen.example/linux/files/corvessen_1.1.0_amd64.deb")));
    EXPECT_EQ(linux.length, 2048);
    EXPECT_EQ(linux.edSignature, QStringLiteral("c2ln"));

    // Version 1.2.0 is higher but marked for macOS, so 1.1.0 is chosen. An equal version, on the
    // next line, is no update.
    EXPECT_EQ(newestUpdate(items, QStringLiteral("1.0.4"))->version, QStringLiteral("1.1.0"));
    EXPECT_FALSE(newestUpdate(items, QStringLiteral("1.1.0")));
    // Broken XML throws instead of giving an empty list, which would look like being up to date.
    EXPECT_THROW(parseAppcast("<rss><channel><item>", feedUrl), UpdaterException);
}

namespace {

// Compresses in one call. Adding 16 to the window bits asks zlib for a gzip header and trailer in
// place of its own format.
QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound gives the worst-case size, so a single deflate with Z_FINISH has room to reach
    // Z_STREAM_END. It must be called after deflateInit2, and the unused tail is cut off below.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Builds the fixed 60-byte member header: 16 + 12 + 6 + 6 + 8 + 10 characters and a two-byte end
// mark. Padding does not shorten, so a name over 16 characters would shift every later field.
QByteArray arHeader(const QByteArray &name, qsizetype size)
{
    return name.leftJustified(16, ' ') + QByteArray("0").leftJustified(12, ' ')
        + QByteArray("0").leftJustified(6, ' ') + QByteArray("0").leftJustified(6, ' ')
        + QByteArray("100644").leftJustified(8, ' ')
        + QByteArray::number(size).leftJustified(10, ' ') + "`\n";
}

// The demo package with its control archive compressed as CPack writes it
// ("control.tar.gz").
QByteArray withCompressedControl(const QByteArray &package)
{
    // "!<arch>\n", then "debian-binary" (a header and "2.0\n").
    constexpr qsizetype control = 8 + 60 + 4;
    // The size field starts 48 bytes into the header (16 + 12 + 6 + 6 + 8) and is 10 wide. The
    // control member begins at 72, so the field is at 120 and the data at 132.
    const qsizetype size = package.mid(control + 48, 10).trimmed().toLongLong();
    const QByteArray compressed = gzip(package.mid(control + 60, size));
    QByteArray rebuilt
        = package.first(control) + arHeader("control.tar.gz", compressed.size()) + compressed;
    // Members start at even offsets. An odd one is followed by a newline that its size field does
    // not count.
    if (compressed.size() % 2)
        rebuilt.append('\n');
    // Skips the old control data with its own padding byte, if it had one, and keeps the remaining
    // members as they were.
    return rebuilt + package.sliced(control + 60 + size + size % 2);
}

} // namespace

TEST(UpdaterPackageTest, theVersionComesFromThePackagesOwnControlFile)
{
    const QByteArray package = DemoUpdates::package();
    // Builds an archive that ends after the control member, which is enough for rows about how
    // that member is read.
    const auto withControl = [](const QByteArray &name, const QByteArray &control) {
        QByteArray bytes = "!<arch>\n" + arHeader("debian-binary", 4) + "2.0\n"
            + arHeader(name, control.size()) + control;
        return control.size() % 2 ? bytes + '\n' : bytes;
    };
    // Each row spoils one thing. The replacements keep their length, for example "control.tar"
    // with five spaces and "control.tar.xz" with two are both 16 characters, so sizes and offsets
    // stay right and only the intended part is wrong. The copies are needed because replace
    // changes the array in place. The last row is 5 MiB of zeros that compress to a few kilobytes,
    // so its size shows only on unpacking.
    const QList<std::pair<const char *, QByteArray>> refused {
        {"not an archive", QByteArray("Corvessen 1.1.0")},
        {"no members", QByteArray("!<arch>\n")},
        {"cut short", package.chopped(100)},
        {"another format", QByteArray(package).replace("2.0\n", "3.0\n")},
        {"xz control", QByteArray(package).replace("control.tar     ", "control.tar.xz  ")},
        {"no version field", QByteArray(package).replace("Version:", "Vxrsion:")},
        {"an empty gzip", withControl("control.tar.gz", {})},
        {"a gzip past the control limit",
         withControl("control.tar.gz", gzip(QByteArray(5 * 1024 * 1024, '\0')))},
    };

    EXPECT_EQ(debianPackageVersion(package), QStringLiteral("1.1.0"));
    // A second version shows that the result is read from the package and not fixed.
    EXPECT_EQ(debianPackageVersion(DemoUpdates::package(QStringLiteral("1.0.4"))),
              QStringLiteral("1.0.4"));
    EXPECT_EQ(debianPackageVersion(withCompressedControl(package)), QStringLiteral("1.1.0"));
    for (const auto &[name, bytes] : refused)
        EXPECT_FALSE(debianPackageVersion(bytes)) << name;
}

TEST(UpdaterPackageTest, theDemoPackageIsOneThatDpkgReads)
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    // Not every machine has the Debian tools, so their absence skips the test rather than failing
    // it.
    if (dpkgDeb.isEmpty())
        GTEST_SKIP() << "dpkg-deb is not installed";
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("demo.deb")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DemoUpdates::package());
    // Closing flushes the buffered bytes; without it the other process could read an incomplete
    // file.
    file.close();
    QProcess dpkg;
    dpkg.start(dpkgDeb, {QStringLiteral("--field"), file.fileName(), QStringLiteral("Version")});
    ASSERT_TRUE(dpkg.waitForFinished(30000));
    EXPECT_EQ(dpkg.exitCode(), 0) << dpkg.readAllStandardError().toStdString();
    EXPECT_EQ(dpkg.readAllStandardOutput().trimmed(), QByteArray(DemoUpdates::kVersion));
}

TEST(UpdaterDialogTest, theFeedsTextsShowAsPlainText)
{
    DialogUpdaterUserDriver driver;
    AppcastItem item;
    // By default a label guesses its format and would show this text as a link, which makes it a
    // fitting probe for the plain text setting.
    item.version = QStringLiteral("<a href=\"https://x.example\">9.9</a>");
    QCoro::Task<bool> asking = driver.askToDownload(item, QStringLiteral("1.0.4"));
    QMessageBox *box = nullptr;
    // The driver gives no access to its message box, so the test looks for a visible one among the
    // top-level widgets until it appears.
    ASSERT_TRUE(awaitCondition([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<QMessageBox *>(widget); shown && shown->isVisible())
                box = shown;
        }
        return box != nullptr;
    }));
    bool named = false;
    for (const QLabel *label : box->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_FALSE(label->openExternalLinks());
        named = named || label->text().contains(item.version);
    }
    EXPECT_TRUE(named) << "the version is shown as written";
    // The question is answered by clicking the button, found by its text; putting the offer off
    // must come back as false.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == u"Remind Me Later")
            button->click();
    }
    EXPECT_FALSE(awaitTask(std::move(asking)));
}

TEST(UpdaterGateTest, updaterRunsOnlyWithACompleteAndSafeConfiguration)
{
    const std::optional<QString> identifier = BundleInformation::buildIdentifier();
    EXPECT_TRUE(DesktopUpdater::isEnabled(enabledInformation(), identifier));

    const QString feedKey = key(BundleInformation::kFeedUrlKey);
    const QString keyKey = key(BundleInformation::kPublicKeyKey);
    // Each pair replaces one entry of the valid configuration. The switch must be the exact text
    // "YES", so a boolean true and "yes" both fail. The feed address must be https with a host and
    // without user name or fragment. The key must decode to exactly 32 bytes, so 31 and 33 fail,
    // as does Base64 with its final "=" cut off or a space in front.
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
    // A complete configuration is not enough: the identifier must also be the one this build
    // carries, and having none counts as a mismatch.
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
    // The new item lands between the two existing ones, so index 1 is the update item and "Quit"
    // moves to index 2.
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
    // A refused configuration gives no updater and must leave the menu as it was; a null menu,
    // below, gives none either.
    EXPECT_FALSE(DesktopUpdater::create(&untouched, whiteLabel, identifier));
    EXPECT_EQ(untouched.actions().size(), 1);
    EXPECT_FALSE(DesktopUpdater::create(nullptr, enabledInformation(), identifier));
}

// Adds a download folder to the demo server fixture. GoogleTest builds a new fixture for each
// test, so files saved by one test are not seen by another, though they do add up within a test.
class UpdaterDemoTest : public DemoPlatformTest
{
protected:
    // The default version 1.0.4 is below the 1.1.0 the demo feed offers, so a plain settings()
    // leads to an offer.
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
        // A missing or malformed entry becomes an empty key here without an error of its own, and
        // so shows up only in the tests that use the key.
        return decodeStrictBase64(text).value_or(QByteArray());
    }

    QTemporaryDir downloads;
};

TEST_F(UpdaterDemoTest, demoBuildFollowsTheDemoPlatformsFeed)
{
    // The variable is read when dictionary() runs and is removed right after, so that it does not
    // affect other tests in this process.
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
    // The feed entry is absent altogether, not replaced by another address.
    EXPECT_FALSE(elsewhere.contains(key(BundleInformation::kFeedUrlKey)));
}

TEST_F(UpdaterDemoTest, newerReleaseIsFoundAndItsSignedPackageVerifies)
{
    // No user driver is needed, as the test calls the two steps itself instead of runCheck, which
    // is the one that talks to the user.
    UpdaterController controller(settings(), nullptr);
    const std::optional<AppcastItem> update = awaitTask(controller.findUpdate());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, QString::fromLatin1(DemoUpdates::kVersion));
    QUrl package = demo().origin();
    package.setPath(QString::fromLatin1(DemoUpdates::kPackagePath));
    EXPECT_EQ(update->url, package);

    const VerifiedUpdate saved = awaitTask(controller.downloadVerified(*update));
    EXPECT_EQ(saved.version, QString::fromLatin1(DemoUpdates::kVersion));
    QFile file(saved.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), DemoUpdates::package());
    // Nothing of the download is left beside it.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("corvessen_1.1.0_amd64.deb")});

    // Running the offered version already, the controller finds nothing to update.
    UpdaterController current(settings(QString::fromLatin1(DemoUpdates::kVersion)), nullptr);
    EXPECT_FALSE(awaitTask(current.findUpdate()));
}

TEST_F(UpdaterDemoTest, aDownloadThatDoesNotCheckOutIsToldAndLeavesNothing)
{
    struct Case
    {
        const char *name;
        // Receives both sides, the server's state and the client's settings, because a row may
        // spoil either one.
        std::function<void(DemoUpdates &, UpdaterSettings &)> spoil;
        QString message;
    };
    const QList<Case> cases {
        {"tampered", [](DemoUpdates &updates, UpdaterSettings &) { updates.tamperPackage = true; },
         kSignatureError},
        {"signed with another key",
         [](DemoUpdates &, UpdaterSettings &settings) {
             settings.publicKey
                 = QByteArray::fromBase64("A3tT1T0LuCMkJLTqT6GPPgc6tbkzEh3CD6sFY7YJdm4=");
         },
         kSignatureError},
        // Properly signed, but an old release that the feed calls new.
        {"an older package offered as new",
         [](DemoUpdates &updates, UpdaterSettings &) { updates.offerOldPackageAsNew = true; },
         kNotNewerError},
    };
    for (const Case &row : cases) {
        DemoUpdates &updates = demo().state().feature<DemoUpdates>();
        // The server state outlives a row, so it is reset first; otherwise the tampering of the
        // first row would still be on in the next.
        updates = DemoUpdates();
        UpdaterSettings spoilt = settings();
        row.spoil(updates, spoilt);
        auto log = std::make_shared<RecordingUserDriver::Log>();
        UpdaterController controller(spoilt, std::make_unique<RecordingUserDriver>(log, true));
        awaitTask(controller.runCheck(), std::chrono::seconds(10));
        // The offer comes first because the package can be checked only after the user agrees and
        // it is downloaded. Exactly two events also rules out a "ready" after the error.
        EXPECT_EQ(log->events, QStringList({QStringLiteral("offer 1.1.0"), row.message}))
            << row.name;
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // noticed.
        EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << row.name;
    }
}

TEST_F(UpdaterDemoTest, aFeedVersionWithMarkupOffersNothing)
{
    demo().state().feature<DemoUpdates>().newVersionText
        = QStringLiteral("<a href=\"https://x.example\">2.0</a>");
    auto log = std::make_shared<RecordingUserDriver::Log>();
    UpdaterController controller(settings(), std::make_unique<RecordingUserDriver>(log, true));
    awaitTask(controller.runCheck());
    // An item with an unusable version is dropped like one that is not there, so the user hears
    // "up to date" rather than an error. The driver would accept an offer, so any offer would
    // appear in the log.
    EXPECT_EQ(log->events, QStringList {QStringLiteral("up to date 1.0.4")});
}

TEST_F(UpdaterDemoTest, acceptedUpdateIsSavedForThePackageToolsWithoutReplacingFiles)
{
    auto log = std::make_shared<RecordingUserDriver::Log>();
    UpdaterController controller(settings(), std::make_unique<RecordingUserDriver>(log, true));
    awaitTask(controller.runCheck(), std::chrono::seconds(10));
    // Copied now because the second check overwrites savedPath.
    const QString first = log->savedPath;
    awaitTask(controller.runCheck(), std::chrono::seconds(10));

    EXPECT_EQ(log->events,
              QStringList({QStringLiteral("offer 1.1.0"), QStringLiteral("ready 1.1.0"),
                           QStringLiteral("offer 1.1.0"), QStringLiteral("ready 1.1.0")}));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("corvessen_1.1.0_amd64.deb"));
    // The second file gets " (1)" before its extension, since the first name is taken and the file
    // there must keep its content.
    EXPECT_EQ(QFileInfo(log->savedPath).fileName(),
              QStringLiteral("corvessen_1.1.0_amd64 (1).deb"));
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), DemoUpdates::package());
    // The saved package is data for the package tools, so the owner's execute bit must be off.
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
    // The item has to be disabled before trigger() returns. A disabled action ignores the next
    // trigger, which is why the log holds one offer and not two.
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(awaitCondition([&] { return item->isEnabled(); }, std::chrono::seconds(10)));
    EXPECT_EQ(log->events, QStringList {QStringLiteral("offer 1.1.0")});
}

TEST_F(UpdaterDemoTest, checkReportsUpToDateDeclinedAndUnreadableFeeds)
{
    // Three controllers write to one log in turn, so its order matches the runs: already current,
    // declined, then a feed path that the server does not have.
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
    // None of the three outcomes reaches a download, so the folder stays empty.
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}
