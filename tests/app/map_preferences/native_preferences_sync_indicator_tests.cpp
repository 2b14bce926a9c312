/*
 * Checks how the sync's status reaches the user: first the wording, badge and visibility rules on
 * hand-made statuses, then a real indicator widget, then the toolbar slot that creates or drops an
 * indicator. The widget tests run a real sync against a canned fetcher, with its file in a
 * temporary folder. Test and fetcher share one CannedPlatform, so changing its fields between
 * rounds decides whether the next answer is held, fails or reports conflicts. The sync's new
 * status then drives the widget, which the test reads back through visibility, tooltip, popup and
 * size.
 */
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"
#include "tests/app/map_preferences/preferences_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/scope.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Serves as both origins of the syncs below. Their fetcher answers in process, so no request goes
// to it.
const QUrl kCannedOrigin(QStringLiteral("https://fleet.example"));
const QString kSyncedViewId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A platform that answers pulls with nothing new, pushes with a conflict
// for every operation, and holds its answers while `hold` is set.
struct CannedPlatform
{
    // Null means answers come at once.
    std::shared_ptr<Latch<void>> hold;
    bool fail = false;
};

QCoro::Task<QJsonObject> cannedReply(std::shared_ptr<CannedPlatform> platform, QString,
                                     std::optional<QJsonArray> operations)
{
    // The hold comes before the failure check, so a held call sees the value `fail` has when it is
    // released, not when it was made.
    if (platform->hold)
        co_await Latch<void>::wait(platform->hold);
    if (platform->fail)
        throw std::runtime_error("offline");
    // An empty last page: `has_more` is false, so there is nothing further to pull. The user id
    // matches the 7 that the tests pass to their syncs.
    QJsonObject reply {{QStringLiteral("version"), 1},
                       {QStringLiteral("website_user_id"), QStringLiteral("7")},
                       {QStringLiteral("cursor"), QStringLiteral("9")},
                       {QStringLiteral("has_more"), false},
                       {QStringLiteral("entries"), QJsonArray()},
                       {QStringLiteral("unavailable"), QJsonArray()}};
    // Without operations the call is a pull, and the page alone is the full answer.
    if (!operations)
        co_return reply;
    QJsonArray conflicts;
    for (const QJsonValue &operation : *operations) {
        const QString key = operation.toObject().value(u"key").toString();
        // The platform's side of the conflict is a deleted item with a null value. Kind and key
        // are copied from the operation, so the entry concerns the same item the device tried to
        // change.
        QJsonObject entry {{QStringLiteral("kind"), operation.toObject().value(u"kind")},
                           {QStringLiteral("key"), key},
                           {QStringLiteral("revision"), QStringLiteral("8")},
                           {QStringLiteral("deleted"), true},
                           {QStringLiteral("value"), QJsonValue()}};
        // The op_id ties the conflict to the queued operation. One conflict is returned per
        // operation, so pushing three changes raises the sync's conflict count by three.
        conflicts.append(
            QJsonObject {{QStringLiteral("op_id"), operation.toObject().value(u"op_id")},
                         {QStringLiteral("entry"), entry}});
    }
    // Nothing is acknowledged or rejected, which leaves the conflicts as the sole outcome of a
    // push.
    reply.insert(QStringLiteral("acknowledged_op_ids"), QJsonArray());
    reply.insert(QStringLiteral("acknowledged_revisions"), QJsonObject());
    reply.insert(QStringLiteral("conflicts"), conflicts);
    reply.insert(QStringLiteral("rejected"), QJsonArray());
    co_return reply;
}

NativePreferencesStatus statusOf(NativePreferencesSyncState state, qsizetype pending,
                                 qint64 conflicts = 0)
{
    return {state, pending, conflicts, std::nullopt};
}

} // namespace

TEST(NativePreferencesSyncTextsTest, SaysHowTheSyncStands)
{
    using namespace NativePreferencesSyncTexts;
    // One and two are the cases where the wording switches from singular to plural, here and in
    // the conflict text.
    EXPECT_EQ(pendingText(1), QStringLiteral("1 change waiting to upload"));
    EXPECT_EQ(pendingText(2), QStringLiteral("2 changes waiting to upload"));
    EXPECT_EQ(
        conflictText(1),
        QStringLiteral("Another device changed a saved item. The latest server version was kept."));
    EXPECT_EQ(conflictText(2),
              QStringLiteral(
                  "Another device changed 2 saved items. The latest server versions were kept."));
    // The tooltip joins the state's text with the count of waiting changes.
    EXPECT_EQ(tooltip(statusOf(NativePreferencesSyncState::Local, 3)),
              QStringLiteral("Account sync: Saved on this device. 3 changes waiting to upload"));
    // A name made of spaces counts as no name and falls back to the default label.
    EXPECT_EQ(accountLabel(QStringLiteral("   ")), QStringLiteral("Primary account"));
    // The badge is capped: 120 shows as "99+", while 99 is the highest number still written out.
    EXPECT_EQ(badge(statusOf(NativePreferencesSyncState::Pending, 120), false),
              QStringLiteral("99+"));
    EXPECT_EQ(badge(statusOf(NativePreferencesSyncState::Pending, 99), false),
              QStringLiteral("99"));
    // A failure takes precedence over the count, so the 2 waiting changes don't show in the badge.
    EXPECT_EQ(badge(statusOf(NativePreferencesSyncState::Unavailable, 2), false),
              QStringLiteral("!"));
    // With the second argument false, these statuses stay hidden: saved locally with nothing
    // waiting, synced, and syncing even with 4 changes on their way. A conflict by itself doesn't
    // bring the control up either.
    EXPECT_FALSE(showControl(statusOf(NativePreferencesSyncState::Local, 0), false));
    EXPECT_FALSE(showControl(statusOf(NativePreferencesSyncState::Synced, 0), false));
    EXPECT_FALSE(showControl(statusOf(NativePreferencesSyncState::Syncing, 4), false));
    EXPECT_FALSE(showControl(statusOf(NativePreferencesSyncState::Synced, 0, 1), false));
    EXPECT_TRUE(showControl(statusOf(NativePreferencesSyncState::Pending, 1, 1), false));
    // The second argument set to true shows the control even for a synced status with nothing
    // waiting.
    EXPECT_TRUE(showControl(statusOf(NativePreferencesSyncState::Synced, 0), true));
}

TEST(NativePreferencesSyncIndicatorTest, ShowsWaitingChangesAndFailuresWithTheConflictsSoFar)
{
    QTemporaryDir folder;
    auto platform = std::make_shared<CannedPlatform>();
    NativePreferencesSync sync(
        kCannedOrigin, 7, kCannedOrigin,
        [platform](QString cursor, std::optional<QJsonArray> operations) {
            return cannedReply(platform, std::move(cursor), std::move(operations));
        },
        directoryAt(folder.path()));
    NativePreferencesSyncIndicator::AccountSync accountSync(&sync);

    // Declared after the sync and `accountSync`, so the toolbar and the indicator it owns are
    // destroyed before the objects they point to.
    QWidget toolbar;
    toolbar.setFixedSize(220, 48);
    auto *layout = new QHBoxLayout(&toolbar);
    layout->addWidget(new QLabel(QStringLiteral("Live map"), &toolbar));
    // The spaces around the account name are deliberate input: the popup is later expected to show
    // it trimmed.
    auto *indicator = new NativePreferencesSyncIndicator(
        &accountSync, QStringLiteral("  demo@corvessen.test "), Qt::black, &toolbar);
    layout->addWidget(indicator);
    toolbar.show();
    EXPECT_FALSE(indicator->isVisible()) << "a new sync has nothing to report";

    // Two favourites and one view make the three waiting changes. Nothing has been pushed yet, so
    // the state is still local.
    awaitTask(
        sync.applyChanges({favourite(QStringLiteral("1001")), favourite(QStringLiteral("1002")),
                           view(kSyncedViewId, QStringLiteral("Depot"))}));
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->toolTip(),
              QStringLiteral("Account sync: Saved on this device. 3 changes waiting to upload"));
    saveScreenshot(&toolbar, QStringLiteral("sync-indicator-pending"));

    // The latch must be in place before the refresh starts. Otherwise the canned answer could
    // finish the round before the syncing state is seen.
    platform->hold = Latch<void>::create();
    // Kept as a task rather than awaited, since it can't finish until the latch is completed.
    auto round = sync.refresh();
    EXPECT_TRUE(
        awaitCondition([&] { return sync.status().state == NativePreferencesSyncState::Syncing; }));
    // Visibility is waited for separately, as the widget may follow the sync's status with a
    // delay.
    EXPECT_TRUE(awaitCondition([&] { return !indicator->isVisible(); }));
    saveScreenshot(&toolbar, QStringLiteral("sync-indicator-syncing"));
    platform->hold->complete();
    awaitTask(std::move(round));
    // Dropping the latch lets later rounds skip the wait altogether.
    platform->hold.reset();

    // Each of the three pushed operations came back as a conflict. They no longer wait, so the
    // round still ends as synced.
    EXPECT_EQ(sync.status().conflicts, 3);
    EXPECT_EQ(sync.status().state, NativePreferencesSyncState::Synced);
    EXPECT_FALSE(indicator->isVisible()) << "synced with nothing waiting, whatever the conflicts";

    // From here the fetcher throws, so the next change stays queued and the sync turns
    // unavailable.
    platform->fail = true;
    awaitTask(sync.applyChanges({favourite(QStringLiteral("1003"))}));
    awaitTask(sync.refresh());
    EXPECT_EQ(sync.status().state, NativePreferencesSyncState::Unavailable);
    EXPECT_TRUE(indicator->isVisible());
    saveScreenshot(&toolbar, QStringLiteral("sync-indicator-unavailable"));
    indicator->toggleMenu();
    ASSERT_TRUE(indicator->isPopupOpen());
    QStringList texts;
    for (const QLabel *label : indicator->popup()->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("demo@corvessen.test")));
    // The popup still tells of the three earlier conflicts although the latest round failed.
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Another device changed 3 saved items. The latest server versions were kept.")));
    // Found by object name, because the button's text depends on the state and is itself checked
    // below.
    const QPushButton *retry
        = indicator->popup()->findChild<QPushButton *>(QStringLiteral("account-sync-refresh"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    saveScreenshot(indicator->popup(), QStringLiteral("sync-indicator-unavailable-popup"));
    QTest::keyClick(indicator->popup(), Qt::Key_Escape);
    EXPECT_FALSE(indicator->isPopupOpen());

    // "Retry" runs a round; the platform keeps its own copy once more, and
    // the count goes on from the earlier rounds'.
    platform->fail = false;
    awaitTask(indicator->syncNow());
    EXPECT_EQ(sync.status().state, NativePreferencesSyncState::Synced);
    // Three conflicts from the first round plus one for favourite 1003.
    EXPECT_EQ(sync.status().conflicts, 4);
    EXPECT_FALSE(indicator->isVisible());
    // The tooltip speaks of "a saved item" without a number, even with the count at 4.
    EXPECT_EQ(indicator->toolTip(),
              QStringLiteral("Account sync: All changes saved to your account. "
                             "Another device updated a saved item"));

    sync.dispose();
    // The indicator follows the observed pointer, so clearing it hides the control without the
    // widget being rebuilt.
    accountSync.setValue(nullptr);
    EXPECT_FALSE(indicator->isVisible());

    // The indicator's own presence doesn't count. The answer turns true once a scope set to true
    // is attached to the toolbar, its parent.
    EXPECT_FALSE(NativePreferencesSyncIndicatorScope::presentOf(indicator));
    attachScope(&toolbar, new NativePreferencesSyncIndicatorScope(true));
    EXPECT_TRUE(NativePreferencesSyncIndicatorScope::presentOf(indicator));
}

TEST(NativePreferencesSyncToolbarSlotTest, HoldsAnIndicatorOnlyWhileNoToolbarAboveShowsOne)
{
    QTemporaryDir folder;
    auto platform = std::make_shared<CannedPlatform>();
    NativePreferencesSync sync(
        kCannedOrigin, 7, kCannedOrigin,
        [platform](QString cursor, std::optional<QJsonArray> operations) {
            return cannedReply(platform, std::move(cursor), std::move(operations));
        },
        directoryAt(folder.path()));
    NativePreferencesSyncIndicator::AccountSync accountSync(&sync);

    QWidget shell;
    auto *scope = new NativePreferencesSyncIndicatorScope(true);
    // Attached before the slot is built, so the slot finds it while being constructed and starts
    // out empty.
    attachScope(&shell, scope);
    auto *screen = new QWidget(&shell);
    auto *slot
        = new NativePreferencesSyncToolbarSlot(&accountSync, std::nullopt, Qt::black, screen);
    EXPECT_EQ(slot->indicator(), nullptr) << "the shell's toolbar shows one";
    // The spy starts after construction and counts later size changes alone.
    QSignalSpy sized(slot, &NativePreferencesSyncToolbarSlot::sizeChanged);
    // The slot reacts to the scope's change directly: it builds its indicator and announces
    // exactly one new size.
    scope->setPresent(false);
    ASSERT_NE(slot->indicator(), nullptr);
    EXPECT_EQ(sized.size(), 1);
    shell.show();
    // The indicator exists but is hidden, and the slot's size follows its visibility rather than
    // its existence.
    EXPECT_EQ(slot->sizeHint(), QSize(0, 0)) << "nothing to report, no space taken";

    awaitTask(sync.applyChanges({favourite(QStringLiteral("1001"))}));
    EXPECT_EQ(slot->sizeHint(), QSize(40, 40));
    // At least one more signal must follow, so that a layout learns of the growth from 0 by 0 to
    // 40 by 40.
    EXPECT_GE(sized.size(), 2);

    // When a toolbar above shows an indicator again, the slot drops its own and gives the space
    // back.
    scope->setPresent(true);
    EXPECT_EQ(slot->indicator(), nullptr);
    EXPECT_EQ(slot->sizeHint(), QSize(0, 0));

    // A slot moved out from under the shell's scope shows its own.
    slot->setParent(nullptr);
    EXPECT_NE(slot->indicator(), nullptr);
    // Without a parent no widget owns the slot any more, so it has to be deleted by hand.
    delete slot;

    // A stack object with a parent is fine here because it is declared after `shell`: it is
    // destroyed first and leaves its parent's child list, so the shell doesn't delete it a second
    // time.
    NativePreferencesSyncToolbarSlot none(nullptr, std::nullopt, Qt::black, screen);
    EXPECT_EQ(none.indicator(), nullptr);
    sync.dispose();
}
