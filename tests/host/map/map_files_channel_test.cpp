/*
 * Plays the library's end of the channel against a MapFilesChannel and checks the answers to its
 * time zone, file, location, full screen and keep-awake calls. The fixture owns an engine with one
 * visible main window; a test fills in the scripted dialogs, reactions and timeout, opens the
 * channel, then sends calls whose result is folded into an Outcome. Scripted dialogs and positions
 * replace the user and the device, while the keep-awake test takes real D-Bus calls on the session
 * bus.
 */
#include "host/map_files/map_file_dialogs.h"
#include "host/map_files/map_files_channel.h"
#include "tests/host/map/map_files_fakes.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include "tests/support/async.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileDialog>
#include <QGeoPositionInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct ChannelError
{
    QString code;
    QString message;
};

// What a call answered: a value, a channel error, or not implemented.
struct Outcome
{
    // Holds a value, possibly a null QVariant, when the call returned normally. Comparing it with
    // QVariant() passes for a null answer and fails for an error, since an empty optional never
    // equals a value.
    std::optional<QVariant> value;
    std::optional<ChannelError> error;
    bool notImplemented = false;
};

// Leaves the accuracy attribute unset for nullopt, so a fix without accuracy differs from one with
// a bad number such as -1.
QGeoPositionInfo fixAt(double latitude, double longitude, QDateTime time,
                       std::optional<double> accuracy)
{
    QGeoPositionInfo info(QGeoCoordinate(latitude, longitude), time);
    if (accuracy)
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, *accuracy);
    return info;
}

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

// A failed assertion in here returns from this helper alone; the calling test carries on with the
// failure recorded.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// A file that cannot be opened reads as empty, so a match with non-empty bytes also proves that
// the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A screen saver service on the session bus, reached over its own connection
// so that calls travel through the bus as they would to the desktop's.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies handed out and not yet given back, so the size is the number of inhibitions in
    // force.
    QSet<uint> held;
    QStringList reasons;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(application)
        reasons << reason;
        held.insert(m_next);
        return m_next++;
    }
    void UnInhibit(uint cookie) { held.remove(cookie); }

private:
    uint m_next = 1;
};

} // namespace

class MapFilesChannelTest : public ::testing::Test
{
protected:
    // The window gets its view and is shown before a channel exists, so tests start with a visible
    // main window unless they hide or destroy it.
    MapFilesChannelTest()
        : mainWindow(std::make_unique<QWidget>())
    {
        engine.createView(mainWindow.get());
        mainWindow->resize(800, 600);
        mainWindow->show();
    }

    // Replaces an earlier channel. The new one is constructed before the assignment destroys the
    // old one, so both exist on the engine for a moment.
    void open(MapFilesServices services)
    {
        channel = std::make_unique<MapFilesChannel>(engine, std::move(services));
    }
    // The timeout is copied here, the reactions later, when the channel asks for its position
    // source. Changing either field afterwards does not reach a source already made.
    void open()
    {
        MapFilesServices services;
        services.dialogs = dialogs;
        services.positionSource = [this](QObject *parent) {
            source = new ScriptedPositionSource(parent);
            source->reactions = reactions;
            return source;
        };
        services.locationTimeout = locationTimeout;
        open(std::move(services));
    }

    // Parameters are taken by value because the coroutine suspends at co_await and must not refer
    // to a caller's temporaries. QCoro tasks start at once, so the call is under way before the
    // task is awaited, which the busy tests rely on. Exceptions other than the two caught here
    // pass on to the awaiting code.
    QCoro::Task<Outcome> call(QString method, QVariant arguments = {})
    {
        Outcome outcome;
        try {
            outcome.value = co_await library.invokeMethod(method, arguments);
        } catch (const PlatformException &error) {
            outcome.error = ChannelError {error.code(), error.message()};
        } catch (const MissingPluginException &) {
            outcome.notImplemented = true;
        }
        co_return outcome;
    }
    // The 5 s default is well above the fixture's 300 ms location timeout, so a location_timeout
    // answer has time to come from the channel itself.
    Outcome answer(const QString &method, const QVariant &arguments = {},
                   std::chrono::milliseconds limit = 5s)
    {
        return awaitTask(call(method, arguments), limit);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Declared first and so destroyed last: the window, the channel and the library end go before
    // the engine they were made with.
    UiEngine engine;
    std::unique_ptr<QWidget> mainWindow;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    QList<ScriptedPositionSource::Reaction> reactions;
    // Kept short because several location cases run until it expires.
    std::chrono::milliseconds locationTimeout = 300ms;
    // Parented to the object the factory is given; the QPointer turns null once the source is
    // destroyed.
    QPointer<ScriptedPositionSource> source;
    std::unique_ptr<MapFilesChannel> channel;
    MethodChannel library {MapFilesChannel::kChannelName, MethodChannel::Side::Library, &engine};
    QTemporaryDir dir;
};

TEST_F(MapFilesChannelTest, answersTheSystemTimeZone)
{
    open();
    EXPECT_EQ(answer("timeZone").value, QVariant(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
}

TEST_F(MapFilesChannelTest, saveWritesTheBytesWhereTheUserChoseProposingOnlyTheFileName)
{
    open();
    const QByteArray report("trip,km\n1,12.5\n");
    dialogs->answer = path("chosen.csv");
    // The proposed name carries folders, of which the panel sees the last part:
    // exports/2024/trips.csv becomes trips.csv. The answer is likewise the bare name of the chosen
    // file, not its path.
    const Outcome saved = answer("save",
                                 QVariantMap {{"name", "exports/2024/trips.csv"},
                                              {"bytes", report},
                                              {"mime_type", "text/csv"}});
    EXPECT_EQ(saved.value, QVariant(QStringLiteral("chosen.csv")));
    EXPECT_EQ(readFile(path("chosen.csv")), report);
    EXPECT_EQ(dialogs->proposedNames, QStringList {"trips.csv"});
    EXPECT_EQ(dialogs->parents.value(0), mainWindow.get());

    // With no answer set the panel returns nullopt, as when the user cancels; that is a null
    // value, not an error.
    dialogs->answer.reset();
    const Outcome cancelled = answer("save", QVariantMap {{"name", "x.csv"}, {"bytes", report}});
    EXPECT_EQ(cancelled.value, QVariant());
    EXPECT_FALSE(cancelled.error);

    // The folder does not exist, so the choice succeeds and the write after it fails.
    dialogs->answer = path("no-such-folder/x.csv");
    const Outcome failed = answer("save", QVariantMap {{"name", "x.csv"}, {"bytes", report}});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, "save_failed");
    EXPECT_FALSE(failed.error->message.isEmpty());
}

TEST_F(MapFilesChannelTest, saveRefusesAMalformedReportWithoutOpeningAPanel)
{
    open();
    // Exactly the limit, so the table can add one byte to go over it and the last call can show
    // that the limit itself is accepted.
    const QByteArray largest(MapFilesChannel::kMaxSaveBytes, 'x');
    const struct
    {
        const char *what;
        QVariant arguments;
    } refused[] = {
        {"not a map", QStringLiteral("report.csv")},
        {"no name", QVariantMap {{"bytes", QByteArray("a")}}},
        {"name not text", QVariantMap {{"name", 7}, {"bytes", QByteArray("a")}}},
        {"bytes as text", QVariantMap {{"name", "a.csv"}, {"bytes", "a"}}},
        {"no bytes", QVariantMap {{"name", "a.csv"}, {"bytes", QByteArray()}}},
        {"one byte too many", QVariantMap {{"name", "a.csv"}, {"bytes", largest + 'x'}}},
    };
    // Fifty megabytes take a while through the codec on a slow machine.
    for (const auto &[what, arguments] : refused) {
        const Outcome outcome = answer("save", arguments, 60s);
        ASSERT_TRUE(outcome.error) << what;
        EXPECT_EQ(outcome.error->code, "invalid_report") << what;
        EXPECT_EQ(outcome.error->message, "Invalid report file.") << what;
    }
    // The checks come before the panel, so a user is not asked where to put a report that is then
    // refused.
    EXPECT_EQ(dialogs->opened, 0);

    // dialogs->answer is unset, so the accepted report ends in a cancelled panel: the null value
    // and the count of 1 prove that it passed the checks, without writing the bytes to disk.
    EXPECT_EQ(answer("save", QVariantMap {{"name", "a.csv"}, {"bytes", largest}}, 60s).value,
              QVariant());
    EXPECT_EQ(dialogs->opened, 1);
}

TEST_F(MapFilesChannelTest, pickReadsOnlySpreadsheetsOfAcceptableSize)
{
    open();
    // The limit is inclusive: this content passes and one more byte gives file_size.
    const QByteArray largest(MapFilesChannel::kMaxPickBytes, 'y');
    writeFile(path("parts.csv"), "sku,qty\nA1,3\n");
    // A separate file from parts.csv on a case-sensitive file system, with other content to tell
    // the two apart.
    writeFile(path("PARTS.CSV"), "sku\n");
    writeFile(path("largest.xlsx"), largest);
    writeFile(path("too-big.csv"), largest + 'y');
    writeFile(path("empty.csv"), {});
    writeFile(path("notes.txt"), "hello");
    // A directory whose name passes the extension check, so the failure has to come from reading
    // it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));

    const QString tooLarge = QStringLiteral("Choose a CSV or XLSX file smaller than 6 MB.");
    const QString unreadable = QStringLiteral("The selected file could not be read.");
    // An empty code marks a file that must be answered. An empty file shares the error of one that
    // is too large, and notes.txt is small enough that its extension is the thing refused.
    const struct
    {
        QString file;
        QByteArray bytes;
        QString code;
        QString message;
    } cases[] = {
        {"parts.csv", "sku,qty\nA1,3\n", {}, {}},
        {"PARTS.CSV", "sku\n", {}, {}},
        {"largest.xlsx", largest, {}, {}},
        {"too-big.csv", {}, "file_size", tooLarge},
        {"empty.csv", {}, "file_size", tooLarge},
        {"notes.txt", {}, "file_type", "Choose a CSV or XLSX file."},
        {"missing.csv", {}, "file_read", unreadable},
        {"folder.csv", {}, "file_read", unreadable},
    };
    for (const auto &expected : cases) {
        dialogs->answer = path(expected.file);
        // The argument names csv alone, yet largest.xlsx is answered as well: it does not narrow
        // what pick accepts.
        const Outcome outcome = answer("pick", QVariantMap {{"extensions", QStringList {"csv"}}});
        if (expected.code.isEmpty()) {
            ASSERT_TRUE(outcome.value) << qPrintable(expected.file);
            const QVariantMap picked = outcome.value->toMap();
            EXPECT_EQ(picked.value("name"), QVariant(expected.file));
            EXPECT_EQ(picked.value("bytes").toByteArray(), expected.bytes);
        } else {
            ASSERT_TRUE(outcome.error) << qPrintable(expected.file);
            EXPECT_EQ(outcome.error->code, expected.code) << qPrintable(expected.file);
            EXPECT_EQ(outcome.error->message, expected.message) << qPrintable(expected.file);
        }
        // Checked after failed picks too: the channel must be free again for the next row.
        EXPECT_FALSE(channel->isPicking());
    }

    dialogs->answer.reset();
    EXPECT_EQ(answer("pick").value, QVariant());
}

TEST_F(MapFilesChannelTest, secondPickWhileThePanelIsOpenIsBusyAndTheFirstStillAnswers)
{
    open();
    writeFile(path("parts.csv"), "sku\n");
    dialogs->answer = path("parts.csv");
    // Set before the first pick, because the dialog copies the latch when it opens.
    dialogs->holdOpen = Latch<>::create();

    auto first = call("pick");
    // Waiting for the panel makes sure that the second pick arrives while the first is held open.
    ASSERT_TRUE(awaitCondition([&] { return dialogs->opened == 1; }));
    const Outcome second = answer("pick");
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code, "file_busy");
    EXPECT_EQ(second.error->message, "Finish choosing the current file first.");

    dialogs->holdOpen->complete();
    const Outcome firstAnswer = awaitTask(std::move(first));
    ASSERT_TRUE(firstAnswer.value);
    EXPECT_EQ(firstAnswer.value->toMap().value("name"), QVariant("parts.csv"));
    // Still one: the busy pick was refused without a panel of its own.
    EXPECT_EQ(dialogs->opened, 1);
}

TEST_F(MapFilesChannelTest, desktopDialogsOpenOnAVisibleWindowAndAnswerTheChoice)
{
    auto desktop = std::make_shared<QtMapFileDialogs>();
    MapFilesServices services;
    services.dialogs = desktop;
    open(std::move(services));
    // A desktop with a downloads folder, and no save made yet.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_TRUE(QDir().mkpath(downloads));
    // A folder remembered from an earlier save would be opened in place of the downloads.
    QSettings().remove(QStringLiteral("FileDialogs"));
    QList<QWidget *> dialogParents;
    QStringList openedIn;
    // The parent is appended before the name is built, so the two saves are typed as report-1.csv
    // and report-2.csv.
    QObject::connect(desktop.get(), &QtMapFileDialogs::dialogShown, [&](QFileDialog *dialog) {
        dialogParents << dialog->parentWidget();
        openedIn << dialog->directory().absolutePath();
        EXPECT_TRUE(dialog->isVisible());
        const QString target = path(QStringLiteral("report-%1.csv").arg(dialogParents.size()));
        // Typed into the name field, as a user would; accept() reads it.
        QTimer::singleShot(0, dialog, [dialog, target] {
            // The field is a child of Qt's own dialog widget, found by its object name; a native
            // platform dialog has no such child.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(target);
            // accept() is protected in QFileDialog, so it is invoked by name as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    });

    const QVariantMap report {{"name", "report.csv"}, {"bytes", QByteArray("a,b\n")}};
    // value_or turns a failed call into an empty text, which fails the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(answer("save", report).value.value_or(QVariant()).toString(), "report-1.csv");
    // A hidden main window never hosts the dialog, which then stands alone
    // rather than waiting unseen.
    mainWindow->hide();
    EXPECT_EQ(answer("save", report).value.value_or(QVariant()).toString(), "report-2.csv");

    EXPECT_EQ(dialogParents, (QList<QWidget *> {mainWindow.get(), nullptr}));
    EXPECT_EQ(readFile(path("report-2.csv")), "a,b\n");
    // Never the working directory: the downloads first, then where the user
    // saved last.
    EXPECT_EQ(openedIn,
              (QStringList {QDir(downloads).absolutePath(), QDir(dir.path()).absolutePath()}));
}

TEST_F(MapFilesChannelTest, getLocationAnswersAFreshFixAndIsBusyMeanwhile)
{
    // A single reaction repeats for later requests, so the same fix also serves the call at the
    // end of the test.
    reactions = {ScriptedPositionSource::fix(fixAt(-27.4698, 153.0251, now(), 12.5))};
    open();

    // The first call is sent here, before answer() runs the event loop, so the second finds it
    // unfinished.
    auto first = call("getLocation");
    const Outcome busy = answer("getLocation");
    ASSERT_TRUE(busy.error);
    EXPECT_EQ(busy.error->code, "location_busy");
    EXPECT_EQ(busy.error->message, "Finding your position…");

    const Outcome located = awaitTask(std::move(first));
    ASSERT_TRUE(located.value);
    const QVariantMap position = located.value->toMap();
    EXPECT_DOUBLE_EQ(position.value("latitude").toDouble(), -27.4698);
    EXPECT_DOUBLE_EQ(position.value("longitude").toDouble(), 153.0251);
    EXPECT_DOUBLE_EQ(position.value("accuracy").toDouble(), 12.5);
    EXPECT_EQ(position.value("accuracy").typeId(), QMetaType::Double);

    // The slot is free again.
    EXPECT_TRUE(answer("getLocation").value);
}

TEST_F(MapFilesChannelTest, getLocationAsksAgainAfterAStaleFixWhileTimeRemains)
{
    // The first fix is 120 s old and is passed over; the second is new, so latitude -33.8688 is
    // answered after two requests.
    reactions = {ScriptedPositionSource::fix(fixAt(1, 2, now().addSecs(-120), 5)),
                 ScriptedPositionSource::fix(fixAt(-33.8688, 151.2093, now(), 30))};
    // Raised from 300 ms to leave room for a second request after the stale fix.
    locationTimeout = 3s;
    open();
    const Outcome located = answer("getLocation");
    ASSERT_TRUE(located.value);
    EXPECT_DOUBLE_EQ(located.value->toMap().value("latitude").toDouble(), -33.8688);
    EXPECT_EQ(source->requests, 2);
}

TEST_F(MapFilesChannelTest, getLocationEndsWithTheErrorOfWhatWentWrong)
{
    const QString timeout = QStringLiteral("Could not find your position. Try again.");
    // The silent source has no reactions and never answers. Rejected fixes repeat for further
    // requests until the 300 ms run out. Their times are set when the table is built: the two
    // timeouts before the future row take about 0.6 s of its 120 s lead, so it still lies ahead.
    const struct
    {
        const char *what;
        QList<ScriptedPositionSource::Reaction> reactions;
        QString code;
        QString message;
    } cases[] = {
        {"silent source", {}, "location_timeout", timeout},
        {"stale fix",
         {ScriptedPositionSource::fix(fixAt(1, 2, now().addSecs(-60), 5))},
         "location_timeout",
         timeout},
        {"fix from the future",
         {ScriptedPositionSource::fix(fixAt(1, 2, now().addSecs(120), 5))},
         "location_timeout",
         timeout},
        {"no accuracy",
         {ScriptedPositionSource::fix(fixAt(1, 2, now(), std::nullopt))},
         "location_timeout",
         timeout},
        {"negative accuracy",
         {ScriptedPositionSource::fix(fixAt(1, 2, now(), -1))},
         "location_timeout",
         timeout},
        {"refused",
         {ScriptedPositionSource::failure(QGeoPositionInfoSource::AccessError)},
         "location_denied",
         "Turn on location services and allow Corvessen in your desktop's privacy settings to "
         "show your position."},
        {"service closed",
         {ScriptedPositionSource::failure(QGeoPositionInfoSource::ClosedError)},
         "location_failed",
         "The location service closed the connection."},
    };
    for (const auto &expected : cases) {
        reactions = expected.reactions;
        // A new channel per row gets a new source, which copies the row's reactions.
        open();
        const Outcome outcome = answer("getLocation");
        ASSERT_TRUE(outcome.error) << expected.what;
        EXPECT_EQ(outcome.error->code, expected.code) << expected.what;
        EXPECT_EQ(outcome.error->message, expected.message) << expected.what;
    }

    MapFilesServices noSource;
    // A null source gives location_failed with a message of its own, not a timeout.
    noSource.positionSource = [](QObject *) { return nullptr; };
    open(std::move(noSource));
    const Outcome unavailable = answer("getLocation");
    ASSERT_TRUE(unavailable.error);
    EXPECT_EQ(unavailable.error->code, "location_failed");
    EXPECT_EQ(unavailable.error->message, "Location services are unavailable on this device.");
}

TEST_F(MapFilesChannelTest, fullScreenFollowsTheActiveWorkspaceWindowElseTheMainOne)
{
    open();
    EXPECT_EQ(answer("setFullScreen", true).value, QVariant());
    EXPECT_TRUE(mainWindow->isFullScreen());
    EXPECT_EQ(answer("setFullScreen", true).value, QVariant());
    EXPECT_TRUE(mainWindow->isFullScreen());
    // The argument must be a real bool: 1 would convert to true, but it is not implemented and
    // leaves the window as it was.
    EXPECT_TRUE(answer("setFullScreen", 1).notImplemented);
    EXPECT_TRUE(mainWindow->isFullScreen());
    EXPECT_EQ(answer("setFullScreen", false).value, QVariant());
    EXPECT_FALSE(mainWindow->isFullScreen());

    // Local to the test, so it is destroyed before the fixture's engine.
    QWidget other;
    engine.createView(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(answer("setFullScreen", true).value, QVariant());
    EXPECT_TRUE(other.isFullScreen());
    EXPECT_FALSE(mainWindow->isFullScreen());
}

TEST_F(MapFilesChannelTest, withoutAMainWindowOnlyTheTimeZoneIsServed)
{
    open();
    // The channel was opened with the window present, so it has to notice the loss afterwards.
    mainWindow.reset();
    EXPECT_TRUE(answer("timeZone").value);
    // The first pair is spelled out because the list's type is deduced from it; the braced entries
    // then convert to it. setKeepAwake is refused here even for false, which is answered with null
    // when there is a window.
    for (const auto &[method, arguments] : {std::pair<const char *, QVariant>("pick", {}),
                                            {"getLocation", {}},
                                            {"setFullScreen", true},
                                            {"setKeepAwake", false},
                                            {"openSettings", {}}})
        EXPECT_TRUE(answer(method, arguments).notImplemented) << method;
    // save differs from the calls above: it answers invalid_report even though name and bytes are
    // well formed.
    const Outcome save
        = answer("save", QVariantMap {{"name", "a.csv"}, {"bytes", QByteArray("a")}});
    ASSERT_TRUE(save.error);
    EXPECT_EQ(save.error->code, "invalid_report");
    EXPECT_EQ(dialogs->opened, 0);
}

TEST_F(MapFilesChannelTest, keepAwakeWithoutAScreenSaverIsNotImplementedRatherThanAFalseYes)
{
    MapFilesServices services;
    services.screenSaverService = QStringLiteral("org.corvessen.test.NoScreenSaver");
    open(std::move(services));
    // With no service under that name no inhibition can be taken, so true is declined. Turning off
    // what was never on still succeeds.
    EXPECT_TRUE(answer("setKeepAwake", true).notImplemented);
    EXPECT_FALSE(channel->isKeepingAwake());
    EXPECT_EQ(answer("setKeepAwake", false).value, QVariant());
}

TEST_F(MapFilesChannelTest, keepAwakeHoldsAtMostOneInhibitionAtTheScreenSaver)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The process id keeps test programs that share a bus from claiming the same name.
    const QString service = QStringLiteral("org.corvessen.test.ScreenSaver%1")
                                .arg(QCoreApplication::applicationPid());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-screen-saver"));
    FakeScreenSaver screenSaver;
    // The slots are exported before the name is claimed, so the first caller of the name finds
    // them. They run on this thread's event loop, that is, while the test waits for an answer.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    MapFilesServices services;
    services.screenSaverService = service;
    open(std::move(services));
    EXPECT_EQ(answer("setKeepAwake", true).value, QVariant());
    EXPECT_EQ(answer("setKeepAwake", true).value, QVariant());
    EXPECT_EQ(screenSaver.held.size(), 1);
    EXPECT_TRUE(channel->isKeepingAwake());
    EXPECT_EQ(screenSaver.reasons.value(0), "Keep the live map visible");

    EXPECT_TRUE(answer("setKeepAwake", 1).notImplemented);
    EXPECT_EQ(screenSaver.held.size(), 1);

    // Calls made together take effect in order.
    auto on = call("setKeepAwake", true);
    // The first call finds an inhibition in force and adds none; this one releases it. In reverse
    // order the release would come first and the other call would take a new cookie, leaving one
    // entry in held.
    auto off = call("setKeepAwake", false);
    EXPECT_EQ(awaitTask(std::move(on)).value, QVariant());
    EXPECT_EQ(awaitTask(std::move(off)).value, QVariant());
    EXPECT_TRUE(screenSaver.held.isEmpty());
    EXPECT_EQ(answer("setKeepAwake", false).value, QVariant());

    bus.unregisterService(service);
    // A named connection stays open until it is disconnected by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screen-saver"));
}

#include "map_files_channel_test.moc"
