/*
 * Tests running one action over several rules, and the dialog that picks the assets to copy rules
 * to. MaintenanceRuleBulkRun is first tested alone as the bookkeeping of progress and failures;
 * runMaintenanceRuleBulk() is then tested with its dialog, where ScriptedAction plays the request
 * for a rule and notes the ids it was given. Both ScriptedAction and targets() suspend for a
 * millisecond before they act, so the dialogs pass through their waiting state. The copy tests
 * cover the label's count and the dialog's retry, search and limit.
 */
#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/rules/maintenance_rule_bulk.h"
#include "tests/app/maintenance_rules/maintenance_rule_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

namespace {

MaintenanceRecord rule(QString id, QString title)
{
    MaintenanceRecord made;
    made.id = std::move(id);
    made.section = MaintenanceSection::rules;
    made.title = std::move(title);
    return made;
}

const QList<MaintenanceRecord> kRules {rule(QStringLiteral("1"), QStringLiteral("Oil change")),
                                       rule(QStringLiteral("2"), QStringLiteral("Brakes")),
                                       rule(QStringLiteral("3"), QStringLiteral("Tyres"))};

// Fails the rules named in `failing` after a turn of the event loop, with
// the session expired for those in `expired`.
struct ScriptedAction
{
    QStringList failing;
    QStringList expired;
    // The script is copied into the function and again into the coroutine, so the ids go to a
    // shared list that the test can still read.
    std::shared_ptr<QStringList> sent = std::make_shared<QStringList>();

    std::function<QCoro::Task<void>(MaintenanceRecord)> function() const
    {
        return
            [script = *this](MaintenanceRecord record) { return run(script, std::move(record)); };
    }

    // Takes its arguments by value because the coroutine frame must own them across the
    // suspension; a reference could outlive its object.
    static QCoro::Task<void> run(ScriptedAction script, MaintenanceRecord record)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Noted before any throw, so the list holds attempts, not successes. Expiry is checked
        // first and wins if an id is in both lists.
        script.sent->append(record.id);
        if (script.expired.contains(record.id))
            throw MaintenanceException(QStringLiteral("Sign in again."), {.sessionExpired = true});
        if (script.failing.contains(record.id))
            throw MaintenanceException(QStringLiteral("Rule changed meanwhile."));
    }
};

} // namespace

TEST(RuleBulkRun, CountsProgressAndFailuresInOrder)
{
    MaintenanceRuleBulkRun run(kRules);
    EXPECT_EQ(run.progressLine(), u"1 of 3 \u00b7 Oil change");
    run.succeeded();
    // The result is false as the run goes on after this failure. The failed rule still counts as
    // handled, so the next progress line says 3 of 3.
    EXPECT_FALSE(run.failed(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_EQ(run.progressLine(), u"3 of 3 \u00b7 Tyres");
    run.succeeded();
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.progressLine(), u"3 of 3");
    EXPECT_EQ(run.fraction(), 1.0);
    EXPECT_EQ(run.result().done, QSet<QString>({"1", "3"}));
    ASSERT_EQ(run.result().failures.size(), 1);
    // The error was a plain runtime_error, so its own text "x" gives way to a general message.
    EXPECT_EQ(run.result().failures[0].second, u"Maintenance could not load. Try again.");
    EXPECT_EQ(run.failureTitle(QStringLiteral("2")), u"Brakes: ");
    EXPECT_EQ(run.failureTitle(QStringLiteral("9")), u"Rule: ");
    // With no rules there is nothing to divide by, so the fraction is empty instead of a number.
    EXPECT_EQ(MaintenanceRuleBulkRun({}).fraction(), std::nullopt);
}

TEST_F(RuleDialogTest, BulkRunThatSucceedsClosesByItself)
{
    ScriptedAction action;
    const MaintenanceBulkResult result = awaitTask(
        runMaintenanceRuleBulk(page, QStringLiteral("Activating 3 rules"),
                               QStringLiteral("rules activated"), kRules, action.function(), {}));
    EXPECT_EQ(result.done.size(), 3);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(*action.sent, QStringList({"1", "2", "3"}));
}

TEST_F(RuleDialogTest, BulkRunShowsWhatFailedUntilDone)
{
    ScriptedAction action {.failing = {QStringLiteral("2")}};
    // The task is held and not awaited yet, because after a failure it ends only once the button
    // below is clicked.
    auto task = runMaintenanceRuleBulk(page, QStringLiteral("Deactivating 3 rules"),
                                       QStringLiteral("rules deactivated"), kRules,
                                       action.function(), {});
    auto *dialog = shown<MaintenanceRuleBulkProgress>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(awaitCondition([&] { return dialog->showsSummary(); }));
    auto *failure = dialog->findChild<QLabel *>(QStringLiteral("maintenance-bulk-failure-2"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), u"<b>Brakes: </b>Rule changed meanwhile.");
    saveScreenshot(navigator.get(), QStringLiteral("maintenance-rule-bulk-summary-light"));
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-bulk-done"))->click();
    const MaintenanceBulkResult result = awaitTask(std::move(task));
    EXPECT_EQ(result.done, QSet<QString>({"1", "3"}));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].first, u"2");
}

TEST_F(RuleDialogTest, BulkRunStopsSendingOnceTheSessionExpired)
{
    ScriptedAction action {.expired = {QStringLiteral("1")}};
    int expiries = 0;
    auto task = runMaintenanceRuleBulk(page, QStringLiteral("Copying 3 rules"),
                                       QStringLiteral("rules copied"), kRules, action.function(),
                                       [&] { ++expiries; });
    auto *dialog = shown<MaintenanceRuleBulkProgress>();
    ASSERT_TRUE(dialog);
    // Escape does not stop a run.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    ASSERT_TRUE(awaitCondition([&] { return dialog->showsSummary(); }));
    dialog->findChild<QPushButton *>(QStringLiteral("maintenance-bulk-done"))->click();
    const MaintenanceBulkResult result = awaitTask(std::move(task));
    // Rule 1 expires the session, so 2 and 3 are never sent. All three still end up as failures,
    // the last with the expiry message, and the callback runs once.
    EXPECT_EQ(*action.sent, QStringList({"1"}));
    EXPECT_EQ(expiries, 1);
    ASSERT_EQ(result.failures.size(), 3);
    EXPECT_EQ(result.failures[2].second, u"Sign in again.");
}

TEST(RuleCopy, SaveLabelCountsTheCopies)
{
    // The number is rules times assets, so 2 rules on 3 assets make 6. With no asset ticked the
    // label has no number.
    EXPECT_EQ(maintenanceCopyRulesLabel(1, 0), u"Copy");
    EXPECT_EQ(maintenanceCopyRulesLabel(1, 1), u"Create 1 rule");
    EXPECT_EQ(maintenanceCopyRulesLabel(2, 3), u"Create 6 rules");
}

namespace {

QCoro::Task<QList<MaintenanceChoice>> targets(std::shared_ptr<int> calls, qsizetype count)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // The first call fails and later ones succeed. The counter is shared with the test's lambda,
    // so it carries over from one attempt to the next.
    if ((*calls)++ == 0)
        throw MaintenanceException(QStringLiteral("Assets could not load."));
    QList<MaintenanceChoice> made;
    for (qsizetype i = 0; i < count; ++i)
        made.append({QString::number(i), QStringLiteral("Truck ") + QString::number(i)});
    co_return made;
}

} // namespace

TEST_F(RuleDialogTest, CopyDialogRetriesThenCapsTheTickedAssets)
{
    auto calls = std::make_shared<int>(0);
    MaintenanceCopyRulesRequest request {.count = 2,
                                         .loadTargets = [calls] { return targets(calls, 120); }};
    auto task = showMaintenanceCopyRules(page, request, {});
    auto *dialog = shown<MaintenanceCopyRulesDialog>();
    ASSERT_TRUE(dialog);
    QPushButton *retry = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == u"Assets could not load." && label->isVisibleTo(dialog))
                return true;
        return false;
    }));
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == u"Retry")
            retry = button;
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(awaitCondition([&] { return dialog->assets()->count() == 120; }));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // A hundred ticks reach the limit: with 2 rules the label says 200, and an unticked row such
    // as 110 is disabled.
    for (int i = 0; i < 100; ++i)
        dialog->setTicked(QString::number(i), true);
    EXPECT_EQ(dialog->saveButton()->text(), u"Create 200 rules");
    EXPECT_FALSE(dialog->assets()->item(110)->flags().testFlag(Qt::ItemIsEnabled));
    dialog->search()->setText(QStringLiteral("truck 11"));
    // Truck 11 and Truck 110 to 119 match, which makes 11 rows; the search ignores case.
    EXPECT_EQ(dialog->assets()->count(), 11);
    dialog->search()->clear();
    // One tick less is below the limit, so row 110 can be picked again. The other ticks have
    // outlived the search, which is why the copy ends with 99 assets.
    dialog->setTicked(QStringLiteral("0"), false);
    EXPECT_TRUE(dialog->assets()->item(110)->flags().testFlag(Qt::ItemIsEnabled));
    dialog->activeSwitch()->setChecked(false);
    dialog->saveButton()->click();
    const std::optional<MaintenanceRuleCopy> copy = awaitTask(std::move(task));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->assetIds.size(), 99);
    EXPECT_FALSE(copy->active);
}
