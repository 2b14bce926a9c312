/*
 * Runs the saved tabs store against the demo platform, each simulated device having its own
 * folder, and checks both what a load returns and what lies on disk. Without a sync the store
 * works from its local file alone; with one, a load also merges in the sets the platform holds for
 * the account, and a save passes its changes on. Two devices in a test share nothing but that
 * platform account, so one sees the other's change after the sender's sync has refreshed and the
 * receiver loads again.
 */
#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "tests/app/map_preferences/preferences_test_support.h"
#include "tests/app/saved_tabs/saved_tabs_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

constexpr qint64 kUser = DemoPlatformFixture::kDemoManagerId;
const QString kUnreadable
    = QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");

// The address is plain text joining, so `path` has to begin with a slash and `origin` must not end
// in one.
SavedTabEntry page(const QUrl &origin, const QString &id, const QString &path)
{
    SavedTabEntry entry;
    entry.id = id;
    entry.title = QStringLiteral("Page ") + path;
    entry.url = QUrl(origin.toString() + path);
    return entry;
}

// Tab ids are built from the set id, so they stay distinct across sets as long as the set ids do:
// "work" with 2 tabs holds work-tab-0 and work-tab-1. The first tab becomes the selected one; with
// no tabs the selection is left at its default.
SavedTabSet setOf(const QUrl &origin, const QString &id, const QString &name, int tabs)
{
    SavedTabSet set;
    set.id = id;
    set.name = name;
    for (int i = 0; i < tabs; ++i)
        set.tabs.append(page(origin, id + QStringLiteral("-tab-") + QString::number(i),
                             QStringLiteral("/reports/") + QString::number(i) + QLatin1Char('/')));
    if (tabs > 0)
        set.selectedTabId = set.tabs.first().id;
    return set;
}

QStringList namesOf(const SavedTabsDocument &document)
{
    QStringList names;
    for (const SavedTabSet &set : document.sets)
        names.append(set.name);
    return names;
}

// One device: its folder, its account sync (when asked for) and its store.
struct StoreDevice
{
    // Declared before the store because members are built in this order, and the store's directory
    // comes from this device's folder.
    SyncDevice device;
    // Looked up whenever the store asks for its sync, so a test can switch it on later and the
    // same store then finds one.
    bool withSync;
    SavedTabsStore store;

    StoreDevice(DemoPlatformFixture &demo, bool sync)
        : device(demo)
        , withSync(sync)
        , store(
              [this](const SavedTabsAccount &) {
                  // A null pointer tells the store that there is no sync. The lambda holds `this`,
                  // so the device must stay at the address where it was built.
                  return withSync ? QPointer<NativePreferencesSync>(device.sync.get()) : nullptr;
              },
              directoryAt(device.folder.path()))
    { }

    SavedTabsAccount account() const
    {
        return accountAt(DemoPlatformFixture::instance().origin(), kUser);
    }
    QString filePath() const
    {
        return device.folder.filePath(QStringLiteral("saved_tabs/") + account().scope()->fileStem()
                                      + QStringLiteral(".json"));
    }
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        // A file that cannot be opened gives empty bytes, the same as an empty file, so tests that
        // care about existence check it separately.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class SavedTabsStoreTest : public DemoPlatformTest
{
protected:
    static DemoNativePreferences &platform()
    {
        return demo().state().feature<DemoNativePreferences>();
    }
    // Reads the platform's own records, past any store, and skips those marked deleted. The names
    // are sorted, so expectations are alphabetical whatever order the sets have in a document.
    static QStringList platformSetNames()
    {
        QStringList names;
        const auto &items = platform().account(kUser).items;
        for (const auto &item : items) {
            if (item.kind == u"tabset" && !item.deleted)
                names.append(item.value.value(u"name").toString());
        }
        names.sort();
        return names;
    }
};

TEST_F(SavedTabsStoreTest, KeepsTheAccountsSetsInAPrivateFileWithoutASync)
{
    StoreDevice laptop(demo(), false);
    EXPECT_TRUE(awaitTask(laptop.store.load(laptop.account())).sets.isEmpty());
    // Loading an account that has saved nothing must not create its file.
    EXPECT_FALSE(QFile::exists(laptop.filePath()));

    SavedTabsDocument document;
    document.sets = {setOf(demo().origin(), QStringLiteral("work"), QStringLiteral("Work"), 2)};
    document.startupSetId = QStringLiteral("work");
    awaitTask(laptop.store.save(laptop.account(), document));
    EXPECT_EQ(awaitTask(laptop.store.load(laptop.account())), document);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(laptop.filePath()).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QJsonObject file = QJsonDocument::fromJson(laptop.fileBytes()).object();
    EXPECT_EQ(file.value(u"version"), QJsonValue(1));
    EXPECT_EQ(file.value(u"website_user_id"), QJsonValue(kUser));
    // A parsed QJsonObject no longer tells the order of its keys, so the leading members are
    // checked on the raw bytes.
    EXPECT_TRUE(laptop.fileBytes().startsWith(R"({"version":1,"origin":")"));
    // A single entry shows that saving left no helper file behind.
    EXPECT_TRUE(QDir(laptop.device.folder.filePath(QStringLiteral("saved_tabs")))
                    .entryList(QDir::Files)
                    .size()
                == 1);
}

TEST_F(SavedTabsStoreTest, RefusesWhatCouldNeverBeReadAgainBeforeTouchingTheFile)
{
    StoreDevice laptop(demo(), false);
    SavedTabsDocument tooMany;
    // The ids run from s0 to s100 without a repeat, so duplicates cannot be the cause of the
    // refusal.
    for (int i = 0; i < 101; ++i)
        tooMany.sets.append(
            setOf(demo().origin(), QStringLiteral("s%1").arg(i), QStringLiteral("Set"), 1));
    EXPECT_EQ(failureOf(laptop.store.save(laptop.account(), tooMany)),
              QStringLiteral("Invalid saved sets."));
    SavedTabsDocument secret;
    secret.sets = {setOf(demo().origin(), QStringLiteral("a"), QStringLiteral("A"), 1)};
    // Only the address is altered in an otherwise ordinary set, which ties the failure to this
    // url.
    secret.sets[0].tabs[0].url = QUrl(demo().origin().toString() + QStringLiteral("/map/?token=x"));
    EXPECT_EQ(failureOf(laptop.store.save(laptop.account(), secret)),
              QStringLiteral("This page cannot be saved as a tab."));
    EXPECT_FALSE(QFile::exists(laptop.filePath()));

    SavedTabsAccount nobody = laptop.account();
    nobody.websiteUserId = 0;
    EXPECT_EQ(failureOf(laptop.store.load(nobody)), QStringLiteral("Invalid saved tabs account."));
}

TEST_F(SavedTabsStoreTest, AnotherAccountsFileIsKeptAndNeverOverwritten)
{
    StoreDevice laptop(demo(), false);
    SavedTabsDocument document;
    document.sets = {setOf(demo().origin(), QStringLiteral("a"), QStringLiteral("A"), 1)};
    awaitTask(laptop.store.save(laptop.account(), document));
    QByteArray foreign = laptop.fileBytes();
    // Changes the owner and keeps the JSON well formed. The search text has no space after the
    // colon, so it matches only while the file is written compactly; otherwise nothing would be
    // replaced.
    foreign.replace(QByteArray("\"website_user_id\":") + QByteArray::number(kUser),
                    QByteArray("\"website_user_id\":999"));
    {
        // The inner block closes the file, so the bytes are flushed before the store reads them.
        QFile file(laptop.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(foreign);
    }
    EXPECT_EQ(failureOf(laptop.store.load(laptop.account())), kUnreadable);
    // Even an empty document is refused, so a save has to look at the file in place before
    // replacing it.
    EXPECT_EQ(failureOf(laptop.store.save(laptop.account(), SavedTabsDocument())), kUnreadable);
    EXPECT_EQ(laptop.fileBytes(), foreign);
}

TEST_F(SavedTabsStoreTest, TwoSavesStartedTogetherWriteOneAfterTheOther)
{
    StoreDevice laptop(demo(), false);
    SavedTabsDocument first;
    first.sets = {setOf(demo().origin(), QStringLiteral("a"), QStringLiteral("A"), 1)};
    SavedTabsDocument second = first;
    second.sets.append(setOf(demo().origin(), QStringLiteral("b"), QStringLiteral("B"), 1));
    // QCoro tasks start running when they are created, so both saves are under way before the
    // first is awaited. The later one must land last: the other order would leave only set A.
    QCoro::Task<void> one = laptop.store.save(laptop.account(), first);
    QCoro::Task<void> two = laptop.store.save(laptop.account(), second);
    awaitTask(std::move(one));
    awaitTask(std::move(two));
    EXPECT_EQ(namesOf(awaitTask(laptop.store.load(laptop.account()))),
              QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(SavedTabsStoreTest, SetsFollowTheAccountToItsOtherDevices)
{
    StoreDevice laptop(demo(), false);
    SavedTabsDocument legacy;
    legacy.sets = {setOf(demo().origin(), QStringLiteral("work"), QStringLiteral("Work"), 2),
                   setOf(demo().origin(), QStringLiteral("home"), QStringLiteral("Home"), 1)};
    legacy.startupSetId = QStringLiteral("work");
    awaitTask(laptop.store.save(laptop.account(), legacy));

    // The sync arrives: the sets are offered under the same ids on every
    // device, the start-up choice stays local.
    laptop.withSync = true;
    const SavedTabsDocument merged = awaitTask(laptop.store.load(laptop.account()));
    const QString workId = SavedTabsStore::syncSetId(laptop.account(), QStringLiteral("work"));
    EXPECT_EQ(merged.sets.first().id, workId);
    // The start-up choice has to be moved to the new id together with its set, or it would name a
    // set that no longer exists.
    EXPECT_EQ(merged.startupSetId, workId);
    EXPECT_EQ(namesOf(merged), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
    // Nothing but the load ran since the sync appeared, so the load itself offered the local sets
    // to the platform.
    EXPECT_EQ(platformSetNames(), QStringList({QStringLiteral("Home"), QStringLiteral("Work")}));

    StoreDevice desk(demo(), true);
    SavedTabsDocument onDesk = awaitTask(desk.store.load(desk.account()));
    EXPECT_EQ(namesOf(onDesk), QStringList({QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_FALSE(onDesk.startupSetId.has_value());

    // One rename is one change; an unchanged save and a start-up choice
    // queue nothing.
    const int pushesBefore = platform().receivedOpIds.size();
    onDesk.sets[1].name = QStringLiteral("House");
    awaitTask(desk.store.save(desk.account(), onDesk));
    awaitTask(desk.device.sync->refresh());
    EXPECT_EQ(platform().receivedOpIds.size(), pushesBefore + 1);
    onDesk.startupSetId = onDesk.sets[1].id;
    awaitTask(desk.store.save(desk.account(), onDesk));
    // Without this refresh an equal count could just mean that a change was still waiting to be
    // sent.
    awaitTask(desk.device.sync->refresh());
    EXPECT_EQ(platform().receivedOpIds.size(), pushesBefore + 1);

    // A deletion on the desk is one deletion, and the laptop drops the set.
    onDesk.sets.removeFirst();
    awaitTask(desk.store.save(desk.account(), onDesk));
    awaitTask(desk.device.sync->refresh());
    EXPECT_EQ(platform().receivedOpIds.size(), pushesBefore + 2);
    const SavedTabsDocument back = awaitTask(laptop.store.load(laptop.account()));
    EXPECT_EQ(namesOf(back), QStringList({QStringLiteral("House")}));
    // The deleted set was the laptop's start-up set; the choice is dropped with it and does not
    // pass to the remaining one.
    EXPECT_FALSE(back.startupSetId.has_value());
}

TEST_F(SavedTabsStoreTest, AMergeBeyondTheCapsKeepsLocalSetsAndStaysReadable)
{
    StoreDevice laptop(demo(), true);
    SavedTabsDocument local;
    local.sets = {setOf(demo().origin(), QStringLiteral("11111111-1111-4111-8111-111111111111"),
                        QStringLiteral("Local"), 500)};
    awaitTask(laptop.store.save(laptop.account(), local));
    // Other devices hold two more sets of 300 tabs each: only one fits.
    for (const char *id :
         {"22222222-2222-4222-8222-222222222222", "33333333-3333-4333-8333-333333333333"}) {
        SavedTabsDocument made;
        made.sets
            = {setOf(demo().origin(), QString::fromLatin1(id), QStringLiteral("Remote"), 300)};
        // Normalising first gives the set the id and form used for syncing, so the platform record
        // looks like one another device made.
        const SavedTabSet remote = SavedTabsStore::normalised(made, laptop.account()).sets.first();
        platform().put(kUser, QStringLiteral("tabset"), remote.id, remote.toJson());
    }
    const SavedTabsDocument merged = awaitTask(laptop.store.load(laptop.account()));
    EXPECT_EQ(merged.sets.size(), 2);
    // The local 500 tabs and one remote set of 300 make 800; the second remote set would have
    // brought 1100.
    EXPECT_EQ(merged.totalTabs(), 800);
    EXPECT_EQ(merged.sets.first().name, QStringLiteral("Local"));
    // The second load reads what the first merge left on disk, which must itself be within the
    // caps.
    EXPECT_EQ(awaitTask(laptop.store.load(laptop.account())).sets.size(), 2);
    // The set that did not fit is only left out on this device; the platform still holds all
    // three.
    EXPECT_EQ(platformSetNames().size(), 3);
}
