// What the status card and the current pre-start banner say.
#include "app/prestart/live/online_prestart_presentation.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using Pending = OnlinePrestartController::PendingCommand;

// A state of asset 7 with the uuid "uuid", observed at 10:00 UTC. `edit` runs last, so it can
// override any of the defaults.
OnlinePrestartState state(const QString &status,
                          std::function<void(OnlinePrestartState &)> edit = {})
{
    OnlinePrestartState s;
    s.assetId = 7;
    s.status = status;
    s.historyId = 9;
    s.clientUuid = QStringLiteral("uuid");
    s.observedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    if (edit)
        edit(s);
    return s;
}

// Shares the id 9 and the uuid "uuid" with state(), so a receipt and a default state belong to the
// same submission unless a case changes one of them.
OnlinePrestartSubmission receipt(const QString &outcome, bool live = true)
{
    OnlinePrestartSubmission r;
    r.id = 9;
    r.clientUuid = QStringLiteral("uuid");
    r.outcome = r.computedOutcome = outcome;
    r.state = state(QStringLiteral("ENABLED_IGNITION_OFF"));
    // False stands for a submission that is merely recorded, with no live status to wait for.
    r.state.requiresLiveConfirmation = live;
    return r;
}

OnlinePrestartPreparation preparation(OnlinePrestartPhase phase)
{
    OnlinePrestartPreparation p;
    p.phase = phase;
    p.state = state(QStringLiteral("IMMOBILISED_PRE_START_DONE"));
    return p;
}

} // namespace

// Several cases set conditions that would each give a different card, so the expected title shows
// which rule comes first. Keep such combinations when adding a rule.
TEST(OnlinePrestartPresentationTest, rulesInOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(OnlinePrestartStatusInput &)> set;
        QString title;
        // Only the beginning of the message is compared. A case that leaves this as {} checks the
        // title alone.
        QString messageStart;
    };
    const Case cases[] = {
        {"a failed receipt wins over ready",
         [](auto &in) {
             // The state and the flag below would show the asset as ready on their own; the failed
             // receipt has to outrank both.
             in.receipt = receipt(QStringLiteral("failed"));
             in.state = state(QStringLiteral("READY_TO_USE"));
             in.readyToUse = true;
         },
         QStringLiteral("Faulty \u2014 do not operate"), QStringLiteral("This asset failed")},
        {"recorded without live confirmation",
         [](auto &in) { in.receipt = receipt(QStringLiteral("success"), false); },
         QStringLiteral("Pre-start recorded"), QStringLiteral("The platform has accepted")},
        {"recorded, then abandoned",
         [](auto &in) {
             in.receipt = receipt(QStringLiteral("success"), false);
             // Same receipt as in the case before, so the abandoned state alone changes the title
             // from recorded to signed out.
             in.state = state(QStringLiteral("PRESTART_ABANDONED"));
         },
         QStringLiteral("Signed out of asset"),
         {}},
        {"accepted while stale: ignition, not unavailable",
         [](auto &in) {
             // Stale status alone gives "Live confirmation unavailable", as a later case shows.
             // With an accepted receipt the driver is told the next step instead.
             in.fresh = false;
             in.receipt = receipt(QStringLiteral("success"));
         },
         QStringLiteral("Turn the ignition on"),
         QStringLiteral("Pre-start accepted. Turn the ignition on and keep the asset stopped. "
                        "Connecting")},
        {"fresh status of another submission",
         [](auto &in) {
             in.receipt = receipt(QStringLiteral("success"));
             // The uuid "other" differs from the receipt's "uuid". Status and freshness are the
             // defaults, so the mismatch alone decides this case.
             in.state = state(QStringLiteral("ENABLED_IGNITION_OFF"),
                              [](auto &s) { s.clientUuid = QStringLiteral("other"); });
         },
         QStringLiteral("Asset session changed"),
         QStringLiteral("The live status belongs to another "
                        "pre-start. Keep the asset stopped "
                        "and reopen")},
        {"no live status",
         [](auto &in) { in.fresh = false; },
         QStringLiteral("Live confirmation unavailable"),
         {}},
        {"refused", [](auto &in) { in.refusalMessage = QStringLiteral("No."); },
         QStringLiteral("Live status refused"), QStringLiteral("No. Keep the asset stopped.")},
        {"reviewing a session that ended",
         [](auto &in) {
             // A review expects a finished pre-start, so a preparation that is back at the
             // checklist phase means that the session is over.
             in.reviewing = true;
             in.preparation = preparation(OnlinePrestartPhase::checklist);
         },
         QStringLiteral("Asset session ended"),
         {}},
        {"signed in elsewhere, nowhere to open",
         [](auto &in) {
             in.preparation = preparation(OnlinePrestartPhase::blocked);
             in.preparation->blockCode = QStringLiteral("active_other_asset");
             // Removes the default state that the loop puts in before set() runs, leaving the
             // block code to decide.
             in.state.reset();
         },
         QStringLiteral("Still signed in to another asset"), QStringLiteral("Finish using")},
        {"wake hint not yet due",
         [](auto &in) { in.state = state("IMMOBILISATION_IN_PROGRESS"); },
         QStringLiteral("Leave the ignition off"),
         {}},
        {"wake hint due",
         [](auto &in) {
             // Same status as the case before; only the due hint turns "leave the ignition off"
             // into "on, then off".
             in.state = state("IMMOBILISATION_IN_PROGRESS");
             in.wakeHintDue = true;
         },
         QStringLiteral("Turn the ignition on, then off"),
         {}},
        {"immobilised, confirmed after it was observed",
         [](auto &in) {
             in.state = state("IMMOBILISED_PRE_START_DONE", [](auto &s) {
                 s.telemetryFresh = false;
                 // Confirmed at 10:01 but observed at 10:00. A confirmation later than the
                 // observation is not shown as the last confirmed time, so the card falls back to
                 // "not confirmed".
                 s.immobilisationConfirmedAt = s.observedAt->addSecs(60);
             });
         },
         QStringLiteral("Status not confirmed"), QStringLiteral("The tracker has not supplied")},
        {"immobilised, telemetry old",
         [](auto &in) {
             in.state = state("IMMOBILISED_PRE_START_DONE", [](auto &s) {
                 s.telemetryFresh = false;
                 // March lies before the December observation, so this confirmation counts. It is
                 // given in local time because the message shows local time: 05:06 is then
                 // expected in whatever time zone the test runs.
                 s.immobilisationConfirmedAt
                     = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::LocalTime);
             });
         },
         QStringLiteral("Last confirmed immobilised"),
         QStringLiteral("The tracker last confirmed immobilisation at 04/03/2026 05:06.")},
        {"the immobilise failed after sign-out",
         [](auto &in) { in.state = state("COMMAND_FAILED", [](auto &s) { s.signedOut = true; }); },
         QStringLiteral("Asset request failed"),
         QStringLiteral("The immobilise didn't go. Keep the asset stopped and contact")},
        {"ready",
         [](auto &in) {
             // The status comes with readyToUse set here, whereas the next case has the same
             // status and a pending sign-out.
             in.state = state("READY_TO_USE");
             in.readyToUse = true;
         },
         QStringLiteral("Ready to use"),
         {}},
        {"waiting for the sign-out",
         [](auto &in) {
             in.state = state("READY_TO_USE");
             in.pendingCommand = Pending::signOut;
         },
         QStringLiteral("Waiting for sign-out confirmation"),
         {}},
    };
    for (const Case &c : cases) {
        // A new input for each case, so nothing set by one case reaches the next. The defaults are
        // a fresh status and ignition off, and set() changes them afterwards.
        OnlinePrestartStatusInput in;
        in.fresh = true;
        in.state = state(QStringLiteral("ENABLED_IGNITION_OFF"));
        c.set(in);
        const OnlinePrestartPresentation shown = onlinePrestartPresentation(in);
        EXPECT_EQ(shown.title, c.title) << c.name;
        EXPECT_TRUE(shown.message.startsWith(c.messageStart))
            << c.name << " " << shown.message.toStdString();
    }
}

// The flags of the input are given by position, so a change in the order of its members would
// silently change what these rows test.
TEST(OnlinePrestartPresentationTest, bannerStatus)
{
    struct Case
    {
        CurrentPrestartBannerInput in;
        QString text;
    };
    // Only the third flag is set, which leaves the text to depend on the state alone.
    const auto live = [](OnlinePrestartState s) {
        return CurrentPrestartBannerInput {false, false, true, false, s};
    };
    // The first three rows share READY_TO_USE and differ in their flags, so the flags must win
    // over the state. The first row sets the first two flags together and expects the unconfirmed
    // sign-out, which therefore outranks the waiting one. The remaining rows go by the state:
    // IGNITION_ON with ignitionOn false still asks for the ignition, and a status the code doesn't
    // know ends as "Status not confirmed".
    const Case cases[] = {
        {{true, true, true, false, state("READY_TO_USE")},
         QStringLiteral("Sign-out not confirmed \u2014 wait for status")},
        {{false, true, true, false, state("READY_TO_USE")},
         QStringLiteral("Waiting for sign-out confirmation")},
        {{false, false, true, true, state("READY_TO_USE")},
         QStringLiteral("Live status unavailable")},
        {live(state("ENABLED_IGNITION_OFF", [](auto &s) { s.canAbandon = true; })),
         QStringLiteral("Turn the ignition on")},
        {live(state("READY_TO_USE")), QStringLiteral("Ready to use")},
        {live(state("IGNITION_ON", [](auto &s) { s.ignitionOn = false; })),
         QStringLiteral("Turn the ignition on")},
        {live(state("IGNITION_OFF_WILL_IMMOBILISE", [](auto &s) { s.signedOut = true; })),
         QStringLiteral("Waiting for immobilisation")},
        {live(state("IMMOBILISED_PRE_START_DONE", [](auto &s) { s.telemetryFresh = false; })),
         QStringLiteral("Last confirmed immobilised")},
        {live(state("COMMAND_FAILED")), QStringLiteral("Asset request failed")},
        {live(state("SOMETHING_NEW")), QStringLiteral("Status not confirmed")},
    };
    // The rows have no names, so the expected text also labels a failure.
    for (const Case &c : cases)
        EXPECT_EQ(currentPrestartBannerStatus(c.in), c.text) << c.text.toStdString();
}
