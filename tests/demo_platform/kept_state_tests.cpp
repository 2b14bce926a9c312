// What the demo platform keeps in its state file across a restart.
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kept_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUser = 101;

TEST(KeptStateFile, aRestartMeetsTheSessionsTabSetsMaintenanceWritesAndPrestartsOfTheLastRun)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(u"state.json"_s);
    // Kept outside the block below because its key and token are compared after the restart. The
    // block ends the first state's life, so whatever the second state knows can only have come
    // from the file or from its own fixtures.
    DemoState::Session session;
    {
        DemoState before;
        session = before.createSession(kUser);
        // A single put, which is why the account's revision is expected to be 1 later. The item is
        // found again under its kind and name joined as `tabset|Morning`.
        before.feature<DemoNativePreferences>().put(kUser, u"tabset"_s, u"Morning"_s,
                                                    {{"tabs", QJsonArray {"/map/"}}});
        // A reference into the state, not a copy: changing the title through it is what gives
        // `save` an edited order to write.
        QList<QJsonObject> &orders = demoMaintenanceRecords(before.feature<DemoMaintenance>(),
                                                            demoMaintenanceClientId(), u"orders"_s);
        ASSERT_FALSE(orders.isEmpty());
        orders.first().insert("title", u"Brakes done"_s);
        before.feature<DemoHandsetApi>().submissions.insert(
            u"uuid-1"_s, {7, 1001, {{"guide_id", 1}}, QJsonArray {QJsonObject {{"id", 70}}}});
        DemoKeptStateFile file(before, path);
        QString error;
        ASSERT_TRUE(file.save(&error)) << error.toStdString();
    }
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList {u"state.json"_s})
        << "no temporary copy stays behind";

    // A new state stands in for the restarted process and shares only the path with the first.
    DemoState after;
    DemoKeptStateFile file(after, path);
    QString error;
    ASSERT_TRUE(file.load(&error)) << error.toStdString();
    EXPECT_EQ(after.sessionAccount(session.key), after.account(kUser)) << "still signed in";
    EXPECT_EQ(after.session(session.key)->csrfToken, session.csrfToken);
    const DemoNativePreferences::Account &account
        = after.feature<DemoNativePreferences>().account(kUser);
    ASSERT_TRUE(account.items.contains(u"tabset|Morning"_s));
    EXPECT_EQ(account.items.value(u"tabset|Morning"_s).value.value("tabs"), QJsonArray {"/map/"});
    EXPECT_EQ(account.revision, 1) << "revisions go on from where they were";
    // This call would supply fixture orders for an untouched client, so finding the edited title
    // shows that the restored records took precedence.
    EXPECT_EQ(demoMaintenanceRecords(after.feature<DemoMaintenance>(), demoMaintenanceClientId(),
                                     u"orders"_s)
                  .first()
                  .value("title"),
              u"Brakes done"_s)
        << "the fixture is not made again over what was written";
    const DemoHandsetApi &api = after.feature<DemoHandsetApi>();
    ASSERT_TRUE(api.submissions.contains(u"uuid-1"_s));
    EXPECT_EQ(api.submissions.value(u"uuid-1"_s).id, 7);
    EXPECT_EQ(api.submissions.value(u"uuid-1"_s).answers.size(), 1);
}

// A file kept when maintenance had clients of its own holds records no
// client serves any more: they are left behind, not carried on.
TEST(KeptStateFile, maintenanceRecordsOfAClientTheDemoNoLongerHasAreLeftBehind)
{
    // Starts from a real saved form so that everything but the maintenance entry is valid, then
    // puts in records for client 201.
    DemoState before;
    QJsonObject kept = demoKeptState(before);
    kept.insert(
        "maintenance",
        QJsonObject {
            {"201",
             QJsonObject {
                 {"orders", QJsonArray {QJsonObject {{"id", "1000"}, {"asset_id", "301"}}}}}}});
    DemoState after;
    restoreDemoKeptState(after, kept);
    EXPECT_FALSE(after.feature<DemoMaintenance>().records.contains(u"201"_s));
    // Looks at what the next save would write: the old records must be gone from there too, not
    // just from memory.
    EXPECT_TRUE(demoKeptState(after).value("maintenance").toObject().isEmpty());
}

TEST(KeptStateFile, aFirstRunStartsFromTheFixturesAndAForeignFileIsRefused)
{
    QTemporaryDir directory;
    DemoState state;
    QString error;
    // A missing file counts as success, since there is nothing to restore on a first run.
    EXPECT_TRUE(DemoKeptStateFile(state, directory.filePath(u"none.json"_s)).load(&error));

    const QString foreign = directory.filePath(u"foreign.json"_s);
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON of the wrong kind, so the refusal has to come from checking the content and not
    // from a parse error.
    file.write("{\"tabs\": []}");
    // Closing flushes the text to disk before `load` opens the same path.
    file.close();
    EXPECT_FALSE(DemoKeptStateFile(state, foreign).load(&error));
    EXPECT_TRUE(error.contains(u"not a demo platform state file"_s)) << error.toStdString();
}

} // namespace
