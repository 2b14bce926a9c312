/*
 * Covers what maintenance keeps and checks on its own: the remembered client and rules view per
 * account, who may use it, and which files may be saved. The preference tests use real files in a
 * temporary directory, partly written by hand to get round the store's own checks. Stores made by
 * the fixture share that directory, as several open tabs would.
 */
#include "app/account/saved_tabs_account.h"
#include "app/maintenance/data/maintenance_access.h"
#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_files.h"
#include "app/maintenance/data/maintenance_preferences.h"
#include "app/storage/account_store_exception.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

QCoro::Task<QString> directoryOf(QString path)
{
    co_return path;
}

class MaintenancePreferencesTest : public ::testing::Test
{
protected:
    // Each call makes a separate store over the same directory. The path is copied into the
    // callback, so the store does not depend on the fixture's members.
    MaintenanceClientPreferencesStore store()
    {
        const QString path = dir.path();
        return MaintenanceClientPreferencesStore([path] { return directoryOf(path); });
    }
    MaintenancePreferencesScope scope() { return {kOrigin, QStringLiteral("101"), kOrigin}; }
    // Works out the name the store itself uses for this account, so a test can put its own bytes
    // where the store will look.
    QString clientFile()
    {
        return dir.filePath(scope().account().fileStem() + QStringLiteral(".json"));
    }
    // Opening for writing empties the file first, and leaving the function closes it, so the bytes
    // are on disk before the next load.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(clientFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

// Builds a valid client file. `extra` goes in front of the closing brace and must bring its own
// leading comma.
QByteArray clientJson(const QByteArray &id, const QByteArray &extra = {})
{
    return R"({"version":1,"origin":"https://fleet.example","website_user_id":101,"client_id":")"
        + id + "\"" + extra + "}";
}

} // namespace

// The saves begin in one order and are awaited in the other, so the value begun last must win
// however the tasks are collected. Both stores must give the same selection object, which is why
// the pointers are compared. The single file at the end shows that saving leaves nothing else
// behind.
TEST_F(MaintenancePreferencesTest, theLastSaveWinsAndReachesTheSharedSelection)
{
    MaintenanceClientPreferencesStore first = store();
    MaintenanceClientPreferencesStore second = store();
    MaintenanceClientSelection *selection = awaitTask(first.client(scope()));
    QCoro::Task<void> older = first.save(scope(), QStringLiteral("201"));
    QCoro::Task<void> newer = second.save(scope(), QStringLiteral("202"));
    awaitTask(std::move(newer));
    awaitTask(std::move(older));
    EXPECT_EQ(awaitTask(first.load(scope())), QStringLiteral("202"));
    EXPECT_EQ(selection->value(), QStringLiteral("202"));
    EXPECT_EQ(awaitTask(second.client(scope())), selection);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(MaintenancePreferencesTest, readsWithinTheCapAndSetsABadFileAsideOnce)
{
    const QByteArray padded = clientJson("201", ",\"pad\":\"" + QByteArray(4096, ' ') + "\"");
    QByteArray exact = clientJson("201");
    // Blanks before the closing brace keep the JSON valid, so size is the only thing tested: 4096
    // bytes are read, and one more is refused.
    exact.insert(exact.size() - 1, QByteArray(4096 - exact.size(), ' '));
    ASSERT_EQ(exact.size(), 4096);
    writeFile(exact);
    MaintenanceClientPreferencesStore files = store();
    EXPECT_EQ(awaitTask(files.load(scope())), QStringLiteral("201"));
    writeFile(exact + " ");
    const QString kept = QStringLiteral(
        "The remembered maintenance client could not be read. The existing data has been kept.");
    // Three ways to be bad: one byte too long, an unknown member, and another version. All give
    // the same message.
    for (const QByteArray &bad : {exact + " ", clientJson("201", R"(,"fifth":1)"),
                                  clientJson("201").replace("\"version\":1", "\"version\":2")}) {
        writeFile(bad);
        try {
            awaitTask(files.load(scope()));
            // Reached only when the load did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << bad.left(60).constData();
        } catch (const MaintenancePreferencesException &error) {
            EXPECT_EQ(error.message(), kept);
        }
    }
    // A bad file must not block saving. The copy set aside is the last of the three, recognised by
    // its version 2.
    awaitTask(files.save(scope(), QStringLiteral("202")));
    EXPECT_EQ(awaitTask(files.load(scope())), QStringLiteral("202"));
    QFile aside(clientFile() + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().contains("\"version\":2"));
    EXPECT_FALSE(MaintenanceClientPreferencesStore::validClientId(QString(257, u'a')));
    EXPECT_TRUE(MaintenanceClientPreferencesStore::validClientId(QString(256, u'a')));
    // A leading blank, a tab and the delete character are refused at saving, before they could get
    // into a file.
    for (const QString &bad :
         {QStringLiteral(" 1"), QStringLiteral("1\t2"), QStringLiteral("1\u007f")})
        EXPECT_THROW(awaitTask(files.save(scope(), bad)), AccountFormatException);
}

TEST_F(MaintenancePreferencesTest, rulesViewsAreTakenWholeOrNotAtAll)
{
    // The types are given as 3, 0 and come back as 0, 3, so they are stored in sorted order. The
    // width 200 is the smallest allowed.
    const MaintenanceRuleView view {QStringLiteral("overdue"),
                                    {QStringLiteral("3"), QStringLiteral("0")},
                                    {QStringLiteral("km")},
                                    QStringLiteral("site-14"),
                                    QStringLiteral("201"),
                                    QStringLiteral("-due"),
                                    200.0};
    MaintenanceClientPreferencesStore files = store();
    awaitTask(files.saveRuleView(scope(), view));
    const std::optional<MaintenanceRuleView> read = awaitTask(files.loadRuleView(scope()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->types, (QStringList {QStringLiteral("0"), QStringLiteral("3")}));
    EXPECT_EQ(read->detailsWidth, 200.0);
    EXPECT_FALSE(MaintenanceRuleView {}.toJson().contains(u"scope"));
    EXPECT_FALSE(MaintenanceRuleView {}.toJson().contains(u"types"));
    // Each text breaks one rule, and one is enough to refuse the whole view: 21 types, a type of
    // 1000, an unknown kind, a width just outside 200 to 2000, an unknown sort, a scope on its
    // own, or no filter.
    const char *refused[] = {
        R"({"filter":"a","types":["1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16","17","18","19","20","21"]})",
        R"({"filter":"a","types":["1000"]})",
        R"({"filter":"a","kinds":["week"]})",
        R"({"filter":"a","details_width":199.5})",
        R"({"filter":"a","details_width":2000.5})",
        R"({"filter":"a","sort":"name"})",
        R"({"filter":"a","scope":"site-14"})",
        R"({"types":[]})",
    };
    for (const char *json : refused)
        EXPECT_FALSE(MaintenanceRuleView::fromJson(QJsonDocument::fromJson(json).object())) << json;
    // An empty filter is accepted although a missing one is not, and the upper width limit itself
    // still counts as valid.
    EXPECT_TRUE(MaintenanceRuleView::fromJson(
        QJsonDocument::fromJson(R"({"filter":"","details_width":2000})").object()));
}

// The account id must be a positive number in plain form that fits a signed 64-bit integer: the
// largest one passes, and one more is refused, as are zero and leading zeros. A different port
// already makes another platform.
TEST(MaintenancePreferencesScope, refusesOtherPlatformsAndBadAccounts)
{
    const QUrl platform(QStringLiteral("https://fleet.example"));
    EXPECT_NO_THROW(
        MaintenancePreferencesScope(platform, QStringLiteral("9223372036854775807"), platform));
    for (const QString &id :
         {QStringLiteral("0"), QStringLiteral("007"), QStringLiteral("9223372036854775808")})
        EXPECT_THROW(MaintenancePreferencesScope(platform, id, platform), AccountFormatException);
    EXPECT_THROW(MaintenancePreferencesScope(QUrl(QStringLiteral("https://fleet.example:8443")),
                                             QStringLiteral("1"), platform),
                 AccountFormatException);
}

// Either way in is enough: a superuser needs neither an email nor a list, while others must be
// listed. The email is compared without outer blanks and without regard to case. No account means
// no access.
TEST(MaintenanceAccess, offersSuperusersAndListedTestAccounts)
{
    const QStringList listed {QStringLiteral("demo@corvessen.test")};
    const auto account = [](std::optional<QString> email, bool superuser) {
        return SavedTabsAccount {.origin = QUrl(QStringLiteral("https://fleet.example")),
                                 .websiteUserId = 5,
                                 .name = QStringLiteral("A"),
                                 .email = std::move(email),
                                 .isSuperuser = superuser};
    };
    EXPECT_FALSE(canUseNativeMaintenance(nullptr, listed));
    const SavedTabsAccount admin = account(std::nullopt, true);
    EXPECT_TRUE(canUseNativeMaintenance(&admin, {}));
    const SavedTabsAccount blanks = account(QStringLiteral("  Demo@Corvessen.TEST "), false);
    EXPECT_TRUE(canUseNativeMaintenance(&blanks, listed));
    EXPECT_FALSE(canUseNativeMaintenance(&blanks, {}));
    const SavedTabsAccount other = account(QStringLiteral("other@corvessen.test"), false);
    EXPECT_FALSE(canUseNativeMaintenance(&other, listed));
}

// The size limit is 50 MiB, 52,428,800 bytes, so the second case is one byte over; an empty file
// is refused as well. Names must be a plain file name: not empty, no dot entries, no slash of
// either kind and no line break.
TEST(MaintenanceFiles, refusesBadFilesBeforeAskingTheHost)
{
    const struct
    {
        qsizetype size;
        const char *name;
    } refused[] = {{0, "a.pdf"}, {52'428'801, "a.pdf"}, {1, ""},         {1, "."},
                   {1, ".."},    {1, "a/b.pdf"},        {1, "a\\b.pdf"}, {1, "a\nb"}};
    for (const auto &[size, name] : refused)
        EXPECT_THROW(awaitTask(MaintenanceFiles::save(QByteArray(size, 'x'),
                                                      QStringLiteral("application/pdf"),
                                                      QString::fromLatin1(name))),
                     MaintenanceFormatException)
            << name;
}
