/*
 * Checks how a workspace is stored, at three levels: the snapshot read from JSON, the document
 * that adds a version and an account, and the store that keeps one file per account. The helpers
 * build one valid workspace, and small Change functions alter one part of it, so that a table row
 * can pair an alteration with the message it leads to, or with none where the reader accepts it.
 * The store tests run its tasks to the end with awaitTask() and work in a temporary directory.
 */
#include "app/config/config.h"
#include "app/native_features.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The native kinds of this build, as the workspace reads its file.
NativeRequestCheck nativeKinds()
{
    return [registry = nativeFeatureTabs()](const QString &kind, const QJsonValue &request) {
        registry->checkStoredRequest(kind, request);
    };
}

// Writes id and title twice, in the tab and in its web entry. The two ids have to agree: a row
// below puts the entry of tab "9" into tab "1" and is refused.
QJsonObject webTab(const QString &id, const QString &title = QStringLiteral("Page"),
                   const QString &path = QStringLiteral("/page/"))
{
    return QJsonObject {
        {"id", id},
        {"title", title},
        {"kind", "web"},
        {"web",
         QJsonObject {{"id", id}, {"title", title}, {"url", platformOrigin().toString() + path}}},
    };
}

// A layout of one focused pane holding the ids of `tabs`. The tabs need not be those of the
// window, which lets a row leave one out or name one too many.
QJsonObject paneOf(const QJsonArray &tabs)
{
    QJsonArray ids;
    for (const QJsonValue &tab : tabs)
        ids.append(tab.toObject().value("id"));
    QJsonObject pane {{"type", "pane"}, {"id", "p"}, {"tabs", ids}};
    if (!ids.isEmpty())
        pane.insert("selected", ids.first());
    return QJsonObject {{"focused", "p"}, {"root", pane}};
}

QJsonObject windowOf(const QString &id, const QJsonArray &tabs)
{
    return QJsonObject {{"id", id}, {"tabs", tabs}, {"layout", paneOf(tabs)}};
}

// Ids run from the prefix and 0 upwards. Another prefix gives a second window ids of its own, so
// that a count can be tested without a duplicate getting in the way.
QJsonArray webTabs(int count, const QString &prefix = QStringLiteral("t"))
{
    QJsonArray tabs;
    for (int i = 0; i < count; ++i)
        tabs.append(webTab(prefix + QString::number(i)));
    return tabs;
}

// A valid workspace: a main window with a web tab and a map tab.
QJsonObject workspace()
{
    // The order and the ids matter to the helpers below: inTab() changes the first tab,
    // asNativeTab() the second, and the latter writes the id "2" again so that the layout still
    // fits.
    const QJsonArray tabs {webTab("1"),
                           QJsonObject {{"id", "2"}, {"title", "Map"}, {"kind", "map"}}};
    return QJsonObject {{"windows", QJsonArray {windowOf("primary", tabs)}}};
}

using Change = std::function<void(QJsonObject &)>;

// Replaces a member of the first window.
Change inWindow(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &json) {
        // Qt's JSON values are copied on reading, so changing the inner object does nothing to the
        // document until each level is put back. There must be at least one window, as first()
        // needs an element.
        QJsonArray windows = json.value("windows").toArray();
        QJsonObject window = windows.first().toObject();
        // A default QJsonValue is null, so the row without a layout stores a null here instead of
        // removing the member.
        window.insert(key, value);
        windows.replace(0, window);
        json.insert("windows", windows);
    };
}

// Replaces a member of the first tab of the first window.
Change inTab(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject &json) {
        QJsonObject window = json.value("windows").toArray().first().toObject();
        QJsonArray tabs = window.value("tabs").toArray();
        QJsonObject tab = tabs.first().toObject();
        tab.insert(key, value);
        tabs.replace(0, tab);
        inWindow("tabs", tabs)(json);
    };
}

// The second tab of the first window, the map tab, becomes a native tab of
// `kind` with `members` besides its id, title and kind.
Change asNativeTab(const QString &kind, const QJsonObject &members)
{
    return [kind, members](QJsonObject &json) {
        // Starts from the members, then sets the three common ones, so these win over any of the
        // same name.
        QJsonObject tab = members;
        tab.insert("id", "2");
        tab.insert("title", "Native");
        tab.insert("kind", kind);
        QJsonObject window = json.value("windows").toArray().first().toObject();
        QJsonArray tabs = window.value("tabs").toArray();
        tabs.replace(1, tab);
        inWindow("tabs", tabs)(json);
    };
}

// The one closed tab: a native tab of `kind` with `members`.
Change closedNativeTab(const QString &kind, const QJsonObject &members)
{
    return [kind, members](QJsonObject &json) {
        QJsonObject tab = members;
        tab.insert("id", "9");
        tab.insert("title", "Closed");
        tab.insert("kind", kind);
        json.insert("recently_closed", QJsonArray {tab});
    };
}

QJsonObject geometry(double x, double width)
{
    // Only x and width vary; y and height stay at values that an accepted row shows to be good, so
    // a bounds fault comes from the two given.
    return QJsonObject {{"x", x}, {"y", 0}, {"width", width}, {"height", 300}};
}

// Nothing means that the document was read without a fault. An exception that is no AppException
// passes through and fails the test.
std::optional<QString> faultOf(const QJsonObject &json)
{
    try {
        WorkspaceSessionSnapshot::fromJson(json, platformOrigin(), nativeKinds());
    } catch (const AppException &error) {
        return error.message();
    }
    return std::nullopt;
}

// Read and written by its owner alone.
bool isPrivate(const QString &file)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions permissions = QFile::permissions(file);
    // Both owner bits must be set and none of the group and other bits. Qt also reports separate
    // bits for the current user, which are not looked at.
    return permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner) && !(permissions & others);
}

} // namespace

TEST(WorkspaceSessionSnapshotTest, readingRefusesTheWholeDocumentAtTheFirstFault)
{
    // The exact message is compared, as it tells which check refused the document; several rows
    // share one.
    const QString text = QStringLiteral("Invalid workspace text.");
    const QString list = QStringLiteral("Invalid workspace list.");
    const QString windows = QStringLiteral("Invalid workspace windows.");
    const QString bounds = QStringLiteral("Invalid workspace window bounds.");
    const QString unsafe = QStringLiteral("Unsafe workspace page address.");
    const QString object = QStringLiteral("Invalid workspace object.");
    const QJsonArray sixty = webTabs(60);
    const struct
    {
        const char *name;
        Change change;
        std::optional<QString> fault;
    } cases[] = {
        {"valid", [](QJsonObject &) {}, std::nullopt},
        {"nine windows",
         [](QJsonObject &json) {
             QJsonArray all;
             for (int i = 0; i < 9; ++i)
                 all.append(windowOf("w" + QString::number(i), {}));
             json.insert("windows", all);
         },
         list},
        {"a hundred and one tabs in a window", inWindow("tabs", webTabs(101)), list},
        {"sixty tabs in each of two windows",
         [&](QJsonObject &json) {
             // Sixty tabs fit in one window, where 101 do not, but 120 in all are too many. The
             // prefix "u" keeps the ids apart, so the fault is the total and not a repeated id.
             json.insert(
                 "windows",
                 QJsonArray {windowOf("primary", sixty), windowOf("window-2", webTabs(60, "u"))});
         },
         windows},
        {"one tab id in two windows",
         [](QJsonObject &json) {
             // Each window is valid by itself here; tab ids have to be unique across windows. A
             // repeat within one window is caught with a message of its own.
             json.insert("windows",
                         QJsonArray {windowOf("primary", {webTab("1")}),
                                     windowOf("window-2", {webTab("1")})});
         },
         windows},
        {"two windows with one id",
         [](QJsonObject &json) {
             json.insert("windows",
                         QJsonArray {windowOf("primary", {webTab("1")}),
                                     windowOf("primary", {webTab("2")})});
         },
         windows},
        {"one tab id twice in a window", inWindow("tabs", QJsonArray {webTab("1"), webTab("1")}),
         QStringLiteral("Duplicate workspace tab.")},
        {"a title of 512 code units", inTab("title", QString(512, 'x')), std::nullopt},
        {"a title of 513 code units", inTab("title", QString(513, 'x')), text},
        {"a blank title", inTab("title", "   "), text},
        {"a title with a tab character", inTab("title", "a\tb"), text},
        {"a web entry of another tab id", inTab("web", webTab("9").value("web")), unsafe},
        {"a web address of another origin",
         inTab("web",
               QJsonObject {{"id", "1"}, {"title", "Page"}, {"url", "https://evil.example/"}}),
         unsafe},
        {"a layout without one of its tabs", inWindow("layout", paneOf({webTab("1")})),
         QStringLiteral("Missing workspace tab.")},
        {"a layout naming another tab",
         inWindow("layout", paneOf({webTab("1"), webTab("2"), webTab("3")})), std::nullopt},
        {"no layout", inWindow("layout", QJsonValue()), object},
        {"a window that is no object",
         [](QJsonObject &json) { json.insert("windows", QJsonArray {1}); }, object},
        {"windows that are no list", [](QJsonObject &json) { json.insert("windows", 1); }, list},
        {"a width of 99.5", inWindow("geometry", geometry(0, 99.5)), bounds},
        {"the widest and leftmost window", inWindow("geometry", geometry(-100000, 20000)),
         std::nullopt},
        {"a window beyond the screens", inWindow("geometry", geometry(100001, 800)), bounds},
        {"a geometry of null", inWindow("geometry", QJsonValue::Null), std::nullopt},
        {"a geometry that is no object", inWindow("geometry", QJsonArray {0, 0, 800, 600}), object},
        {"an active window that is not there",
         [](QJsonObject &json) { json.insert("active_window", "window-9"); }, std::nullopt},
        {"a blank active window", [](QJsonObject &json) { json.insert("active_window", " "); },
         text},
        {"twenty-one closed tabs",
         [](QJsonObject &json) { json.insert("recently_closed", webTabs(21, "c")); }, list},
        {"closed tabs that repeat open ids",
         [](QJsonObject &json) { json.insert("recently_closed", QJsonArray {webTab("1")}); },
         std::nullopt},
    };
    for (const auto &row : cases) {
        // A fresh workspace for each row, so no change carries over to the next.
        QJsonObject json = workspace();
        row.change(json);
        EXPECT_EQ(faultOf(json), row.fault) << row.name;
    }
}

TEST(WorkspaceSessionSnapshotTest, aNativeTabOfAnUnknownKindOrWithABadRequestRefusesTheDocument)
{
    const QString object = QStringLiteral("Invalid workspace object.");
    const QString unknown = QStringLiteral("Unknown workspace tab kind.");
    // The day has the right form but names no date, as February 2024 ends on the 29th.
    const QJsonObject badDay {{"asset_id", "12"},    {"asset_label", "Truck 7"},
                              {"day", "2024-02-30"}, {"provider", "mapbox"},
                              {"satellite", false},  {"dark_map", false}};
    // Two checks show here: whether the kind is known, and whether its request is taken, with a
    // message that fits the kind. A map does without a request while a history tab does not, and
    // section names are compared with their case, so "Parts" is refused where "parts" passes.
    // Closed tabs are checked as well as open ones.
    const struct
    {
        const char *name;
        Change change;
        std::optional<QString> fault;
    } cases[] = {
        {"a map tab without a request", asNativeTab("map", {}), std::nullopt},
        {"a maintenance tab with its request",
         asNativeTab("maintenance", {{"maintenance", QJsonObject {{"section", "parts"}}}}),
         std::nullopt},
        {"a made-up kind", asNativeTab("grid", {{"grid", QJsonObject {{"rows", 3}}}}), unknown},
        {"a history tab without its request", asNativeTab("history", {}), object},
        {"a maintenance request that is no object",
         asNativeTab("maintenance", {{"maintenance", "parts"}}), object},
        {"a maintenance section the reader does not know",
         asNativeTab("maintenance", {{"maintenance", QJsonObject {{"section", "Parts"}}}}),
         QStringLiteral("Invalid maintenance section.")},
        {"a map site without its client",
         asNativeTab("map", {{"map", QJsonObject {{"site_id", "5"}}}}),
         QStringLiteral("Invalid map site scope.")},
        {"asset control of everything for one client",
         asNativeTab("assetControl",
                     {{"asset_control", QJsonObject {{"scope_type", "all"}, {"scope_id", "4"}}}}),
         QStringLiteral("Invalid Asset Control scope.")},
        {"a pre-start of record 0",
         asNativeTab("prestart",
                     {{"prestart", QJsonObject {{"prestart_id", "0"}, {"asset_id", "3"}}}}),
         QStringLiteral("Invalid pre-start destination.")},
        {"a closed tab of a made-up kind", closedNativeTab("grid", {}), unknown},
        {"a closed history tab of a day that does not exist",
         closedNativeTab("history", {{"history", badDay}}),
         QStringLiteral("Invalid history date.")},
    };
    for (const auto &row : cases) {
        QJsonObject json = workspace();
        row.change(json);
        EXPECT_EQ(faultOf(json), row.fault) << row.name;
    }
    // A reader that knows no native kind takes none.
    EXPECT_THROW(WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin()),
                 WorkspaceArgumentException);
}

TEST(WorkspaceSessionSnapshotTest, readingKeepsWhatIsValidAndNormalisesTheLayout)
{
    QJsonObject json = workspace();
    // The layout names a tab "3" that the window does not have. That is no fault; the name is
    // dropped from the layout that is read.
    inWindow("layout", paneOf({webTab("1"), webTab("2"), webTab("3")}))(json);
    inWindow("geometry", geometry(-100000, 20000))(json);
    const WorkspaceSessionSnapshot snapshot
        = WorkspaceSessionSnapshot::fromJson(json, platformOrigin(), nativeKinds());

    ASSERT_EQ(snapshot.windows.size(), 1);
    const WorkspaceWindowSnapshot &window = snapshot.windows.first();
    EXPECT_EQ(window.tabs.at(1).kind, QStringLiteral("map"));
    EXPECT_FALSE(window.tabs.at(1).request.has_value());
    EXPECT_EQ(window.geometry, QRectF(-100000, 0, 20000, 300));
    // The pane was stored as "p": the layout is normalised on reading and gets a pane id of its
    // own.
    EXPECT_EQ(window.layout.value("focused").toString(), QStringLiteral("pane-1"));
    EXPECT_EQ(window.layout.value("root").toObject().value("tabs").toArray(),
              (QJsonArray {"1", "2"}));
    EXPECT_EQ(snapshot.activeWindow, QStringLiteral("primary"));
    EXPECT_TRUE(snapshot.recentlyClosed.isEmpty());
}

TEST(WorkspaceSessionDocumentTest, aFileOfAnotherAccountOrVersionDoesNotMatch)
{
    const QByteArray text = WorkspaceSessionDocument::encode(
        account(), WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin(), nativeKinds()),
        nativeKinds());
    // QJsonObject writes its members sorted by name, which would put the account first. This pins
    // the version at the very start of the text.
    EXPECT_TRUE(text.startsWith("{\"version\":1,\"account\":\""));
    EXPECT_EQ(WorkspaceSessionDocument::decode(text, account(), nativeKinds()).tabCount(), 2);

    QJsonObject other = QJsonDocument::fromJson(text).object();
    other.insert("version", 2);
    const struct
    {
        QByteArray text;
        AccountScope reader;
        QString fault;
    } cases[] = {
        {text, account(8), QStringLiteral("Workspace account does not match.")},
        {QJsonDocument(other).toJson(), account(),
         QStringLiteral("Workspace account does not match.")},
        {"[1]", account(), QStringLiteral("Invalid workspace object.")},
        {"{\"version\":", account(), QStringLiteral("Invalid workspace JSON.")},
    };
    for (const auto &row : cases) {
        try {
            WorkspaceSessionDocument::decode(row.text, row.reader, nativeKinds());
            ADD_FAILURE() << row.text.constData();
        } catch (const WorkspaceFormatException &error) {
            // The broken text ends up here too: a JSON error arrives as the same exception type as
            // a mismatch, told apart by the message.
            EXPECT_EQ(error.message(), row.fault) << row.text.constData();
        }
    }
    // An account is refused for another origin than the platform's, and below for the id 0.
    EXPECT_THROW(
        WorkspaceSessionDocument::account(QUrl("https://evil.example"), 7, platformOrigin()),
        WorkspaceFormatException);
    EXPECT_THROW(WorkspaceSessionDocument::account(platformOrigin(), 0, platformOrigin()),
                 WorkspaceFormatException);
}

class WorkspaceSessionStoreTest : public ::testing::Test
{
protected:
    // Declared before the store, which is given the path when it is built; members are built in
    // the order they are declared. The directory and what is in it are removed after each test.
    QTemporaryDir directory;
    SupportDirectoryProvider provider() const
    {
        return [path = directory.path()] { return directoryAt(path); };
    }

    WorkspaceSessionStore store {provider(), nativeKinds()};

    QString path(const AccountScope &scope) { return awaitTask(store.path(scope)); }

    QByteArray contents(const QString &file)
    {
        QFile read(file);
        // A missing file reads as empty bytes, the same as an empty file.
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        // ASSERT leaves only this helper, not the test that called it. Opening with WriteOnly
        // empties the file first, and `out` writes its buffer when it closes at the end.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
};

TEST_F(WorkspaceSessionStoreTest, anAccountWithoutAFileHasAnEmptyWorkspace)
{
    const WorkspaceSessionSnapshot empty = awaitTask(store.load(account()));
    EXPECT_TRUE(empty.windows.isEmpty());
    EXPECT_TRUE(empty.recentlyClosed.isEmpty());
    EXPECT_EQ(empty.activeWindow, QStringLiteral("primary"));
}

TEST_F(WorkspaceSessionStoreTest, aSavedWorkspaceReadsBackFromAPrivateFileOfItsAccount)
{
    const WorkspaceSessionSnapshot saved
        = WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin(), nativeKinds());
    awaitTask(store.save(account(), saved, {}));

    const QString file = path(account());
    EXPECT_TRUE(file.startsWith(directory.path() + "/workspaces/"));
    EXPECT_TRUE(file.endsWith(account().fileStem() + ".json"));
    EXPECT_TRUE(isPrivate(file));
    const WorkspaceSessionSnapshot loaded = awaitTask(store.load(account()));
    EXPECT_EQ(loaded.toJson(), saved.toJson());
    EXPECT_TRUE(awaitTask(store.load(account(8))).windows.isEmpty());

    // Another account's file under this account's name is not taken.
    QFile::copy(file, path(account(8)));
    // The account inside the document decides, not the name of the file.
    EXPECT_THROW(awaitTask(store.load(account(8))), WorkspaceFormatException);
}

TEST_F(WorkspaceSessionStoreTest, theSizeCapHoldsForReadingAndWriting)
{
    const QByteArray text = WorkspaceSessionDocument::encode(
        account(), WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin(), nativeKinds()),
        nativeKinds());
    const QString file = path(account());
    QDir().mkpath(QFileInfo(file).path());
    // Trailing white space keeps the document valid at any length.
    write(file, text + QByteArray(WorkspaceSessionDocument::maxBytes - text.size(), ' '));
    // Exactly maxBytes is still read; one byte more is refused below, although the text before the
    // white space is the same.
    EXPECT_EQ(awaitTask(store.load(account())).tabCount(), 2);

    write(file, text + QByteArray(WorkspaceSessionDocument::maxBytes - text.size() + 1, ' '));
    try {
        awaitTask(store.load(account()));
        ADD_FAILURE();
    } catch (const WorkspaceFormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Workspace is too large."));
    }

    // A save over the cap fails and leaves the file as it was.
    WorkspaceSessionSnapshot large;
    WorkspaceWindowSnapshot window;
    window.id = "primary";
    QJsonArray tabs;
    // Each tab is valid on its own, with the longest title the reader takes. The queries alone
    // come to 100 times 8,000 characters, and the closed tabs below add more, so it is the sum
    // that breaks the cap.
    for (int i = 0; i < 100; ++i) {
        tabs.append(webTab(QString::number(i), QString(512, 't'),
                           "/page/?q=" + QString(8000, 'q') + QString::number(i)));
    }
    large.windows.append(
        WorkspaceWindowSnapshot::fromJson(windowOf("primary", tabs), platformOrigin()));
    for (int i = 0; i < WorkspaceSessionSnapshot::maxRecentlyClosed; ++i)
        large.recentlyClosed.append(large.windows.first().tabs.at(i));
    // What the last write left, one byte over the cap; a failed save must not touch even that.
    const QByteArray before = contents(file);
    EXPECT_THROW(awaitTask(store.save(account(), large, {})), WorkspaceFormatException);
    EXPECT_EQ(contents(file), before);
}

TEST_F(WorkspaceSessionStoreTest, aReplacedFileCanBeKeptAndAnUnreadableOneSetAside)
{
    const WorkspaceSessionSnapshot first
        = WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin(), nativeKinds());
    awaitTask(store.save(account(), first, {}));
    const QString file = path(account());
    const QByteArray old = contents(file);

    awaitTask(store.save(account(), WorkspaceSessionSnapshot(), {.keepPrevious = true}));
    EXPECT_EQ(contents(file + ".previous"), old);
    EXPECT_TRUE(isPrivate(file + ".previous"));
    EXPECT_EQ(awaitTask(store.load(account())).tabCount(), 0);

    write(file, "not json");
    // Moves the file away instead of copying it, as the checks below show; with nothing left to
    // move, the second call returns false.
    EXPECT_TRUE(awaitTask(store.setAside(account())));
    EXPECT_EQ(contents(file + ".corrupt"), QByteArray("not json"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(awaitTask(store.setAside(account())));
}

TEST_F(WorkspaceSessionStoreTest, theReplacedFileIsCopiedWhereTheFileSystemHasNoHardLinks)
{
    // The third argument takes the place of the function that makes a hard link. Returning false
    // says that no link was made, so the store has to fall back to a copy.
    WorkspaceSessionStore withoutLinks {provider(), nativeKinds(),
                                        [](const QString &, const QString &) { return false; }};
    awaitTask(withoutLinks.save(
        account(), WorkspaceSessionSnapshot::fromJson(workspace(), platformOrigin(), nativeKinds()),
        {}));
    const QString file = path(account());
    const QByteArray old = contents(file);

    awaitTask(withoutLinks.save(account(), WorkspaceSessionSnapshot(), {.keepPrevious = true}));
    EXPECT_EQ(contents(file + ".previous"), old);
    // A hard link shares the permissions of its file, but a copy is a new file and has to be made
    // private itself.
    EXPECT_TRUE(isPrivate(file + ".previous"));
    EXPECT_EQ(awaitTask(withoutLinks.load(account())).tabCount(), 0);

    // An older copy is replaced.
    const QByteArray empty = contents(file);
    // The ".previous" file holds the first workspace by now. A plain QFile::copy() refuses an
    // existing target, so the old copy has to give way before a new one can take its name.
    awaitTask(withoutLinks.save(account(), WorkspaceSessionSnapshot(), {.keepPrevious = true}));
    EXPECT_EQ(contents(file + ".previous"), empty);
}
