// The AI sidebar's plain values: its geometry rule, the page state it
// accepts, and its preferences as the keychain holds them.
#include "app/ai_sidebar/ai_sidebar_bridge_snapshot.h"
#include "app/ai_sidebar/ai_sidebar_layout.h"
#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <limits>

namespace {

// Both serve as inputs below. A NaN compares unequal to everything, itself included, so a rule
// built on plain < and > lets it through unless it asks for it.
constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal kInfinity = std::numeric_limits<qreal>::infinity();

// One row of the geometry table: after the name come the five inputs, then the five expected
// results. The rows fill it by position, so a field added or moved here must be added or moved in
// each row.
struct GeometryCase
{
    const char *name;
    AiSidebarMode mode;
    bool open;
    bool review;
    qreal preferred;
    qreal available;
    bool visible;
    bool push;
    // Whether the area has room to push, apart from whether the panel does so: an overlay and a
    // closed panel in 1000 both expect true here and false for push.
    bool canPush;
    qreal width;
    // Width taken from the content beside the panel. It equals the panel's width in the rows that
    // push and is 0 in the others, where the panel floats, is closed or has no area.
    qreal reserved;
};

} // namespace

TEST(AiSidebarLayoutTest, computesTheGeometryForEachArea)
{
    using enum AiSidebarMode;
    // Push leaves 320 to the content: a preferred 900 in 1000 becomes 680, and 430 in exactly 700
    // becomes 380. Below 700 the panel floats instead, so 430 in 650 stays 430 and reserves
    // nothing. Overlay leaves 48, so 1100 in 900 becomes 852. Review sets the preferred 430 aside,
    // and its overlay may pass the 1100 that limits a preferred width.
    const GeometryCase cases[] = {
        {"overlay in a wide area", overlay, true, false, 430, 1000, true, false, true, 430, 0},
        {"push gives way", push, true, false, 900, 1000, true, true, true, 680, 680},
        {"push below 700 floats", push, true, false, 430, 650, true, false, false, 430, 0},
        {"a narrow area is all panel", push, true, false, 800, 300, true, false, false, 300, 0},
        {"overlay keeps 48 visible", overlay, true, false, 1100, 900, true, false, true, 852, 0},
        {"review overlay", overlay, true, true, 430, 2000, true, false, true, 1120, 0},
        {"review push", push, true, true, 430, 2000, true, true, true, 1100, 1100},
        {"closed", push, false, false, 430, 1000, false, false, true, 0, 0},
        {"no area", overlay, true, false, 430, 0, false, false, false, 0, 0},
        {"an area that is not a number", overlay, true, false, 430, kNaN, false, false, false, 0,
         0},
        {"a width that is not a number", overlay, true, false, kNaN, 1000, true, false, true, 430,
         0},
        {"exactly 700 may push", push, true, false, 430, 700, true, true, true, 380, 380},
    };
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is false for all rows; the mobile presentation, which covers the
        // area, has its own test below.
        const AiSidebarGeometry geometry
            = AiSidebarLayout::compute(false, c.mode, c.open, c.review, c.preferred, c.available);
        EXPECT_EQ(geometry.visible, c.visible);
        EXPECT_FALSE(geometry.fullScreen);
        EXPECT_EQ(geometry.push, c.push);
        EXPECT_EQ(geometry.canPush, c.canPush);
        // EXPECT_DOUBLE_EQ never holds for a NaN, so the two rows with a NaN input also show that
        // it does not reach the widths.
        EXPECT_DOUBLE_EQ(geometry.width, c.width);
        EXPECT_DOUBLE_EQ(geometry.reservedWidth, c.reserved);
    }
}

TEST(AiSidebarLayoutTest, theMobilePresentationCoversTheArea)
{
    // Push is asked for and still not given: full screen leaves no content to push, so the width
    // is the whole 390 and not the preferred 430.
    const AiSidebarGeometry open
        = AiSidebarLayout::compute(true, AiSidebarMode::push, true, false, 430, 390);
    EXPECT_TRUE(open.visible && open.fullScreen);
    EXPECT_FALSE(open.push || open.canPush);
    EXPECT_DOUBLE_EQ(open.width, 390);
    // Closing hides the panel but leaves fullScreen set, since that flag tells the presentation
    // and not whether anything shows.
    const AiSidebarGeometry closed
        = AiSidebarLayout::compute(true, AiSidebarMode::push, false, false, 430, 390);
    EXPECT_TRUE(closed.fullScreen);
    EXPECT_FALSE(closed.visible);
}

TEST(AiSidebarLayoutTest, dragsStopShortOfTheContentTheModeKeeps)
{
    // The first argument picks how much content stays, 48 when false and 320 when true, so 1000
    // gives 952 or 680. The result is then held to the panel's own limits: 3000 - 48 = 2952 comes
    // down to 1100, and 500 - 320 = 180 comes up to 340.
    EXPECT_DOUBLE_EQ(AiSidebarLayout::maxDragWidth(false, false, 1000), 952);
    EXPECT_DOUBLE_EQ(AiSidebarLayout::maxDragWidth(true, false, 1000), 680);
    EXPECT_DOUBLE_EQ(AiSidebarLayout::maxDragWidth(false, false, 3000), 1100);
    EXPECT_DOUBLE_EQ(AiSidebarLayout::maxDragWidth(true, false, 500), 340);
}

TEST(AiSidebarPreferencesTest, clampsEveryWidth)
{
    EXPECT_DOUBLE_EQ(AiSidebarPreferences::clampWidth(kNaN), 430);
    // Infinity counts as no width at all and gives the default 430, while a merely large number
    // such as 5000 stops at the upper limit of 1100.
    EXPECT_DOUBLE_EQ(AiSidebarPreferences::clampWidth(kInfinity), 430);
    EXPECT_DOUBLE_EQ(AiSidebarPreferences::clampWidth(200), 340);
    EXPECT_DOUBLE_EQ(AiSidebarPreferences::clampWidth(5000), 1100);
    // Within the limits a width passes unchanged, fraction included; it is rounded when it is
    // saved.
    EXPECT_DOUBLE_EQ(AiSidebarPreferences::clampWidth(512.5), 512.5);
}

TEST(AiSidebarPreferencesTest, readsStoredTextsAndRepairsBadOnes)
{
    struct Case
    {
        // Empty stands for a keychain without that entry, which is a different case from a text
        // that cannot be read, though both end in the default.
        std::optional<QString> docked;
        std::optional<QString> width;
        AiSidebarMode mode;
        qreal expected;
    };
    // The texts 1 and true read as push; yes, false and a missing text read as overlay. A width
    // that is missing or no number gives 430, while a number out of range is clamped: 2000 to 1100
    // and 100 to 340.
    const Case cases[] = {
        {QStringLiteral("1"), QStringLiteral("650.7"), AiSidebarMode::push, 650.7},
        {QStringLiteral("yes"), QStringLiteral("abc"), AiSidebarMode::overlay, 430},
        {QStringLiteral("true"), QStringLiteral("2000"), AiSidebarMode::push, 1100},
        {std::nullopt, std::nullopt, AiSidebarMode::overlay, 430},
        {QStringLiteral("false"), QStringLiteral("100"), AiSidebarMode::overlay, 340},
    };
    for (const Case &c : cases) {
        const AiSidebarPreferences read = AiSidebarPreferencesStore::fromTexts(c.docked, c.width);
        EXPECT_EQ(read.mode, c.mode) << c.docked.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_DOUBLE_EQ(read.width, c.expected);
    }
}

namespace {

// A keychain in memory that can be told to refuse writes.
struct FakeKeychain
{
    // What a read finds: the last value accepted for each key.
    QHash<QString, QString> values;
    // Each accepted write as key=value, in the order it came, so that values overwritten later can
    // still be checked.
    QStringList writes;
    bool refuseWrites = false;
    bool refuseReads = false;

    // Both functions hold a pointer to this object, so the keychain must outlive the store and
    // stay where it is while the store is in use.
    AiSidebarPreferencesStore store()
    {
        return AiSidebarPreferencesStore(
            [this](QString key) -> QCoro::Task<std::optional<QString>> {
                // Thrown inside a coroutine, the error is kept in the task and surfaces when the
                // read is awaited.
                if (refuseReads)
                    throw std::runtime_error("locked");
                if (!values.contains(key))
                    co_return std::nullopt;
                co_return values.value(key);
            },
            [this](QString key, QString value) -> QCoro::Task<> {
                // The throw comes first, so a refused write leaves neither a log entry nor a value
                // behind.
                if (refuseWrites)
                    throw std::runtime_error("locked");
                writes.append(key + QLatin1Char('=') + value);
                values.insert(key, value);
                // Makes the lambda a coroutine. Without a co_ keyword in the body no task would be
                // created, and the throw above would leave the call itself.
                co_return;
            });
    }
};

} // namespace

TEST(AiSidebarPreferencesTest, savesInOrderAndRetriesAFailedSaveAtTheNextChange)
{
    // Declared before the store and so destroyed after it, as the store's functions need.
    FakeKeychain keychain;
    AiSidebarPreferencesStore store = keychain.store();
    // The second save is asked for without waiting for the first. The log must still show both in
    // full, the mode before the width and the first pair before the second.
    store.save({AiSidebarMode::push, 512.5});
    store.save({AiSidebarMode::overlay, 600});
    awaitTask(store.settled());
    // Push is stored as docked=true and overlay as docked=false. The width is stored as a whole
    // number, so 512.5 becomes 513.
    EXPECT_EQ(keychain.writes,
              QStringList({QStringLiteral("workspace-ai-sidebar-docked=true"),
                           QStringLiteral("workspace-ai-sidebar-width=513"),
                           QStringLiteral("workspace-ai-sidebar-docked=false"),
                           QStringLiteral("workspace-ai-sidebar-width=600")}));

    keychain.refuseWrites = true;
    store.save({AiSidebarMode::push, 700});
    awaitTask(store.settled());
    EXPECT_TRUE(store.lastSaveFailed());
    keychain.refuseWrites = false;
    // The keychain still holds docked=false and width=600 from before the refusal. This save has
    // the same mode as the refused one, so the mode must be written now for load() to give push.
    store.save({AiSidebarMode::push, 720});
    awaitTask(store.settled());
    EXPECT_FALSE(store.lastSaveFailed());
    // The parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(awaitTask(store.load()), (AiSidebarPreferences {AiSidebarMode::push, 720}));

    keychain.refuseReads = true;
    // A read that throws ends in the default preferences, not in an error for the caller.
    EXPECT_EQ(awaitTask(store.load()), AiSidebarPreferences());
}

namespace {

// A message that reads as a full snapshot, for the tests to spoil one entry at a time. The blanks
// around the agent are there to be trimmed.
QVariantMap stateMessage()
{
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("documentId"), QStringLiteral("ai-sidebar-x-1")},
            {QStringLiteral("documentToken"), QStringLiteral("token")},
            {QStringLiteral("url"), QStringLiteral("https://fleet.example/aichat/panel/")},
            {QStringLiteral("ready"), true},
            {QStringLiteral("available"), true},
            {QStringLiteral("open"), true},
            {QStringLiteral("docked"), false},
            {QStringLiteral("savedWidth"), 500},
            {QStringLiteral("reviewExpanded"), false},
            {QStringLiteral("agent"), QStringLiteral(" fleet ")}};
}

// Takes the map by value, so the caller's message stays as it was. An invalid QVariant does not
// remove the key; it leaves the key in the map without a value.
QVariantMap with(QVariantMap message, const QString &key, const QVariant &value)
{
    message.insert(key, value);
    return message;
}

} // namespace

TEST(AiSidebarBridgeSnapshotTest, readsStateMessages)
{
    const AiSidebarBridgeSnapshot full = AiSidebarBridgeSnapshot::fromMessage(stateMessage());
    EXPECT_TRUE(full.ready && full.available && full.open);
    EXPECT_FALSE(full.docked || full.reviewExpanded);
    EXPECT_EQ(full.savedWidth, 500);
    EXPECT_EQ(full.agent, QStringLiteral("fleet"));
    EXPECT_EQ(full.documentId, QStringLiteral("ai-sidebar-x-1"));

    // The 11 entries plus extra0 to extra21 make 33. The known entries stay valid, so their number
    // alone must bring the refusal.
    QVariantMap tooMany = stateMessage();
    for (int i = 0; tooMany.size() < 33; ++i)
        tooMany.insert(QStringLiteral("extra%1").arg(i), i);
    struct Case
    {
        const char *name;
        QVariant message;
        // Whether the message is refused as a whole, which shows as a snapshot equal to a default
        // one.
        bool empty;
    };
    // The version must be the number 1, not its text. The document id is checked at its edge: 256
    // characters are taken, 257 refused. The one accepted row also shows that the base message is
    // not refused for some other reason.
    const Case cases[] = {
        {"not a map", QVariantList {1}, true},
        {"33 entries", tooMany, true},
        {"version 2", with(stateMessage(), QStringLiteral("version"), 2), true},
        {"version as text", with(stateMessage(), QStringLiteral("version"), QStringLiteral("1")),
         true},
        {"blank document id",
         with(stateMessage(), QStringLiteral("documentId"), QStringLiteral(" ")), true},
        {"document id of 257",
         with(stateMessage(), QStringLiteral("documentId"), QString(257, u'd')), true},
        {"url of 4097", with(stateMessage(), QStringLiteral("url"), QString(4097, u'u')), true},
        {"no url", with(stateMessage(), QStringLiteral("url"), QVariant()), true},
        {"document id of 256",
         with(stateMessage(), QStringLiteral("documentId"), QString(256, u'd')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiSidebarBridgeSnapshot::fromMessage(c.message) == AiSidebarBridgeSnapshot(),
                  c.empty);
    }
}

TEST(AiSidebarBridgeSnapshotTest, takesOnlyExactFlagsAndClampsTheWidth)
{
    const auto read = [](const QString &key, const QVariant &value) {
        return AiSidebarBridgeSnapshot::fromMessage(with(stateMessage(), key, value));
    };
    // Both flags are true in the base message, so false here shows that a text or a number is not
    // converted, although QVariant itself would turn either of these into true.
    EXPECT_FALSE(read(QStringLiteral("ready"), QStringLiteral("true")).ready);
    EXPECT_FALSE(read(QStringLiteral("open"), 1).open);
    EXPECT_EQ(read(QStringLiteral("savedWidth"), 300).savedWidth, 340);
    EXPECT_EQ(read(QStringLiteral("savedWidth"), 5000).savedWidth, 1100);
    // A width that is missing or sent as text stays empty, and no default takes its place here.
    // Numbers are clamped to 340 and 1100 as above.
    EXPECT_EQ(read(QStringLiteral("savedWidth"), QVariant()).savedWidth, std::nullopt);
    EXPECT_EQ(read(QStringLiteral("savedWidth"), QStringLiteral("500")).savedWidth, std::nullopt);
    EXPECT_EQ(read(QStringLiteral("agent"), QString(70, u'a')).agent.size(), 64);
    // The 63 letters, two blanks and a b make 66 characters. Cutting at 64 would leave a blank at
    // the end, which has to go too, so 63 remain.
    EXPECT_EQ(read(QStringLiteral("agent"), QString(63, u'a') + QStringLiteral("  b")).agent,
              QString(63, u'a'));
    EXPECT_TRUE(read(QStringLiteral("agent"), 7).agent.isEmpty());
}
