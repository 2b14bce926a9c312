// The platform's PIN check: each refusal of the platform as the keypad
// shows it, and the checks it was not given.
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/server_pin_check.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The fixed time the check is given as its clock, so the end of a wait can be compared exactly:
// 09:00 plus 60 seconds is 09:01.
const QDateTime kNow = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

struct RefusalCase
{
    const char *name;
    OnlinePrestartException error;
    PinOutcome outcome;
};

// Fails the way a platform call does. The co_return is never reached but makes this a coroutine,
// so the error is stored in the task and thrown where it is awaited; without it the throw would
// leave the call itself.
QCoro::Task<> refuse(OnlinePrestartException error)
{
    throw error;
    co_return;
}

class ServerPinRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(ServerPinRefusals, becomeWhatThePadShows)
{
    const RefusalCase &c = GetParam();
    ServerPinCheck check(
        nullptr, [error = c.error](PinEntry, QString) { return refuse(error); },
        [error = c.error](qint64, QString) -> QCoro::Task<KioskOperator> {
            // The coroutine is an inner lambda that captures nothing and takes the error as a
            // parameter, which is kept in its frame. It therefore does not depend on the outer
            // lambda's capture while the task runs.
            return [](OnlinePrestartException e) -> QCoro::Task<KioskOperator> {
                throw e;
                co_return KioskOperator {};
            }(error);
        },
        [] { return kNow; });
    PinEntry entry;
    entry.websiteUserId = 202;
    const PinOutcome verified = awaitTask(check.verify(entry, QStringLiteral("135790")));
    const PinOutcome identified = awaitTask(check.identify(7, QStringLiteral("135790")));
    for (const PinOutcome &outcome : {verified, identified}) {
        // Compares the alternative first and stops on a mismatch, because the std::get calls below
        // would throw on a case that holds another one.
        ASSERT_EQ(outcome.index(), c.outcome.index());
        if (const auto *until = std::get_if<PinTooManyRecently>(&outcome)) {
            EXPECT_EQ(until->until, std::get<PinTooManyRecently>(c.outcome).until);
        }
        if (const auto *unavailable = std::get_if<PinCheckUnavailable>(&outcome)) {
            EXPECT_EQ(unavailable->message, std::get<PinCheckUnavailable>(c.outcome).message);
        }
    }
}

// The status alone does not decide: 423 with pin_locked locks the PIN, but 423 with screen_locked
// is an unavailable check that keeps the platform's text. Both 401 codes read as a wrong PIN, and
// 429 needs no code and waits 60 seconds from the clock. A 502, a 408 and a lost connection drop
// their text, so the pad shows its own; the 403 keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPinRefusals,
    ::testing::Values(
        RefusalCase {"wrongPin",
                     OnlinePrestartException(QStringLiteral("That PIN was not recognised."), 401,
                                             QStringLiteral("pin_not_recognised")),
                     PinNotRecognised {}},
        RefusalCase {"pinRequired",
                     OnlinePrestartException(QStringLiteral("Enter your PIN."), 401,
                                             QStringLiteral("pin_required")),
                     PinNotRecognised {}},
        RefusalCase {"tooMany", OnlinePrestartException(QStringLiteral("Slow down."), 429),
                     PinTooManyRecently {kNow.addSecs(60)}},
        RefusalCase {"screenLocked",
                     OnlinePrestartException(QStringLiteral("This screen is locked."), 423,
                                             QStringLiteral("screen_locked")),
                     PinCheckUnavailable {QStringLiteral("This screen is locked.")}},
        RefusalCase {
            "pinLocked",
            OnlinePrestartException(QStringLiteral("Locked."), 423, QStringLiteral("pin_locked")),
            PinLocked {}},
        RefusalCase {"badGateway", OnlinePrestartException(QStringLiteral("Bad gateway"), 502),
                     PinCheckUnavailable {}},
        RefusalCase {"timedOut", OnlinePrestartException(QStringLiteral("Timeout"), 408),
                     PinCheckUnavailable {}},
        RefusalCase {"noConnection",
                     OnlinePrestartException(QStringLiteral("Could not reach the platform."),
                                             std::nullopt, std::nullopt, false, true),
                     PinCheckUnavailable {}},
        RefusalCase {"otherRefusal",
                     OnlinePrestartException(QStringLiteral("This operator cannot sign in for "
                                                            "this asset."),
                                             403, QStringLiteral("operator_not_allowed")),
                     PinCheckUnavailable {QStringLiteral("This operator cannot sign in for this "
                                                         "asset.")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServerPinCheck, acceptsAsThePlatformAnswersAndNeverCountsAttempts)
{
    // Returning without an error is the acceptance. The task carries no value, so the accepted
    // operator is made from the entry: its id 202, and its full name with the outer spaces
    // trimmed.
    ServerPinCheck check(
        nullptr, [](PinEntry, QString) -> QCoro::Task<> { co_return; }, nullptr);
    PinEntry entry;
    entry.websiteUserId = 202;
    entry.fullName = QStringLiteral("  Ben Carter ");
    const PinOutcome accepted = awaitTask(check.verify(entry, QStringLiteral("135790")));
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(accepted));
    EXPECT_EQ(std::get<PinAccepted>(accepted).kioskOperator.websiteUserId, 202);
    EXPECT_EQ(std::get<PinAccepted>(accepted).kioskOperator.displayName,
              QStringLiteral("Ben Carter"));
    // Not given an identification, and no operators: the platform decides.
    const PinOutcome unidentified = awaitTask(check.identify(7, QStringLiteral("135790")));
    ASSERT_TRUE(std::holds_alternative<PinCheckUnavailable>(unidentified));
    // No message, so the keypad falls back to its own text.
    EXPECT_FALSE(std::get<PinCheckUnavailable>(unidentified).message);
    EXPECT_TRUE(std::holds_alternative<PinOpen>(awaitTask(check.lockout())));
    EXPECT_TRUE(awaitTask(check.operatorsFor(7)).isEmpty());
    // With an empty list this is what lets the keypad open; otherwise it would show that nobody
    // can sign in.
    EXPECT_TRUE(check.identifiesUnlisted());
}

} // namespace
