// The online pre-start records read from replies and live messages.
#include "app/prestart/online/online_prestart_records.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Text that doesn't parse gives a null document, and object() of that is an empty object. A typo
// in a raw string below therefore shows up as missing fields, not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The least a state needs to be read here. Entries in extra replace those of the same key, so
// {"status", ""} takes the place of READY_TO_USE while the asset id stays valid.
QJsonObject state(QJsonObject extra = {})
{
    QJsonObject base {{"asset_id", 7}, {"status", "READY_TO_USE"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Turns a reader's outcome into text the table below can compare: the exception's message, or
// "(read)" when nothing was thrown. Exceptions that aren't an OnlinePrestartFormatException pass
// through and fail the test.
QString refusal(const std::function<void()> &read)
{
    try {
        read();
    } catch (const OnlinePrestartFormatException &error) {
        return error.message();
    }
    return QStringLiteral("(read)");
}

// A full reply that reads without refusal. The questions stand in the order 3, 1, 2 so that a
// reader which kept the reply's order would be noticed, and the observer's name is null on
// purpose.
QJsonObject preparation(QJsonObject extra = {})
{
    QJsonObject base {
        {"asset",
         QJsonObject {{"id", 7}, {"asset_reference", "EX-7"}, {"offline_eligible", false}}},
        {"guides",
         QJsonArray {QJsonObject {{"id", 3},
                                  {"title", "Daily"},
                                  {"questions",
                                   QJsonArray {QJsonObject {{"id", 30}, {"order", 3}},
                                               QJsonObject {{"id", 10}, {"order", 1}},
                                               QJsonObject {{"id", 20}, {"order", 2}}}}}}},
        {"observers", QJsonArray {QJsonObject {{"id", 5}, {"full_name", QJsonValue::Null}}}},
        {"server_time", "2026-12-01T10:00:00Z"},
        {"phase", "checklist"},
        {"state", state()},
        {"capture_token", "tok"},
        {"expires_at", "2026-12-01T10:15:00+00:00"}};
    // Replaces whole top-level entries and merges nothing: giving "guides" drops the default guide
    // with all its questions.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

TEST(OnlinePrestartRecordsTest, stateFieldsAndTheirRules)
{
    // Mixes right and wrong JSON types in one state. Numbers and text stand in for each other in
    // history_id and pre_start_status, but booleans are taken strictly.
    const OnlinePrestartState read = OnlinePrestartState::fromJson(state({
        {"history_id", "42"},
        {"pre_start_status", 3},
        {"signed_out", "true"},
        {"requires_live_confirmation", QJsonValue::Null},
        {"ignition_on", "yes"},
        {"telemetry_fresh", false},
        {"immobilisation_confirmed_at", "2026-12-01T10:00:00"},
        {"observed_at", "2026-12-01T10:00:00"},
    }));
    EXPECT_EQ(read.historyId, 42);
    EXPECT_EQ(read.preStartStatus, QStringLiteral("3"));
    // The text "true" is not the JSON value true, so it doesn't count as signed out.
    EXPECT_FALSE(read.signedOut);
    // Null leads to the cautious answer: live confirmation is still required.
    EXPECT_TRUE(read.requiresLiveConfirmation);
    EXPECT_FALSE(read.ignitionOn.has_value());
    EXPECT_EQ(read.telemetryFresh, false);
    // Zoneless: no confirmation moment, but a local observation time.
    EXPECT_FALSE(read.immobilisationConfirmedAt.has_value());
    ASSERT_TRUE(read.observedAt.has_value());
    // The expected moment is built in the machine's own zone too, so the check holds wherever the
    // tests run.
    EXPECT_EQ(*read.observedAt, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::LocalTime).toUTC());
    // Text with a letter among its digits gives no id at all; it isn't read in part as 4.
    EXPECT_FALSE(OnlinePrestartState::fromJson(state({{"history_id", "4x2"}})).historyId);
    EXPECT_TRUE(OnlinePrestartState::fromJson(state({{"status", "COMMAND_FAILED"}})).isError());
    // An offset without a colon is understood: 10:00 at +1000 is 00:00 UTC on the same day.
    EXPECT_EQ(OnlinePrestartState::fromJson(
                  state({{"immobilisation_confirmed_at", "2026-12-01T10:00:00+1000"}}))
                  .immobilisationConfirmedAt,
              QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC));
}

TEST(OnlinePrestartRecordsTest, refusals)
{
    // Each returned reader keeps its own copy of extra, because it runs later in the loop, when
    // this call's argument is gone.
    const auto stateWith = [](QJsonObject extra) {
        return [extra] { OnlinePrestartState::fromJson(state(extra)); };
    };
    const auto prepWith = [](QJsonObject extra) {
        return [extra] { OnlinePrestartPreparation::fromJson(preparation(extra)); };
    };
    struct Case
    {
        const char *name;
        std::function<void()> read;
        // Empty where the case asks only that the record is refused, whatever the wording.
        QString message;
    };
    const Case cases[] = {
        {"operator name a number", stateWith({{"operator_name", 5}}), {}},
        {"asset html an object", stateWith({{"asset_html", QJsonObject {}}}), {}},
        {"current session text", stateWith({{"current_session", "x"}}),
         QStringLiteral("Expected a JSON object.")},
        {"no status", stateWith({{"status", ""}}),
         QStringLiteral("Missing live pre-start status.")},
        {"bad asset id", stateWith({{"asset_id", "seven"}}),
         QStringLiteral("Missing live pre-start status.")},
        {"phase in capitals", prepWith({{"phase", "IN_USE"}}),
         QStringLiteral("Unknown pre-start phase.")},
        {"observer id as text",
         prepWith({{"observers", QJsonArray {QJsonObject {{"id", "7"}}}}}),
         {}},
        {"server time unreadable", prepWith({{"server_time", "soon"}}), {}},
        {"guides an object", prepWith({{"guides", QJsonObject {}}}), {}},
        {"session without state",
         [] {
             // The session has both its ids, so what is refused here is the absent state beside
             // it.
             OnlinePrestartCurrentSessionSnapshot::fromJson(json(
                 R"({"server_time":"2026-12-01T10:00:00Z","current_session":{"asset_id":7,"history_id":9}})"));
         },
         QStringLiteral("Expected a JSON object.")},
        {"session of another uuid",
         [] {
             // Asset 7 and history 9 agree on both sides; the uuids "a" and "b" alone make the two
             // differ.
             OnlinePrestartCurrentSessionSnapshot::fromJson(json(
                 R"({"server_time":"2026-12-01T10:00:00Z","current_session":{"asset_id":7,"history_id":9,"client_uuid":"a"},
                     "state":{"asset_id":7,"status":"READY_TO_USE","history_id":9,"client_uuid":"b"}})"));
         },
         QStringLiteral("Current-session identity did not match.")},
        {"session without history",
         [] { OnlinePrestartCurrentSession::fromJson(json(R"({"asset_id":7,"history_id":0})")); },
         QStringLiteral("Missing current asset session.")},
        {"receipt without id",
         [] {
             OnlinePrestartSubmission::fromJson(json(
                 R"({"client_uuid":"u","outcome":"success","state":{"asset_id":7,"status":"X"}})"));
         },
         QStringLiteral("Missing pre-start receipt.")},
        {"answer without id",
         [] {
             // A question_id doesn't stand in for the answer's own id, and one such answer refuses
             // the whole receipt.
             OnlinePrestartSubmission::fromJson(json(
                 R"({"id":1,"client_uuid":"u","outcome":"success","state":{"asset_id":7,"status":"X"},"answers":[{"question_id":3}]})"));
         },
         QStringLiteral("Missing answer receipt.")},
        {"pin session too long",
         [] {
             // The operator is valid and the letters are harmless, so the length alone causes the
             // refusal: at most 4096 characters can be accepted.
             KioskPinAuthentication::fromJson(
                 {{"operator", QJsonObject {{"website_user_id", 12}, {"full_name", "A"}}},
                  {"pin_session", QString(4097, u'a')}});
         },
         QStringLiteral("Incomplete kiosk PIN authentication")},
        {"pin session with a space",
         [] {
             KioskPinAuthentication::fromJson(
                 {{"operator", QJsonObject {{"website_user_id", 12}, {"full_name", "A"}}},
                  {"pin_session", "a b"}});
         },
         QStringLiteral("Incomplete kiosk PIN authentication")},
    };
    // Uses EXPECT throughout, so one failing case doesn't hide those after it; the name says which
    // one failed.
    for (const Case &c : cases) {
        const QString message = refusal(c.read);
        EXPECT_NE(message, QStringLiteral("(read)")) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message) << c.name;
        }
    }
}

TEST(OnlinePrestartRecordsTest, preparationInTheCacheShape)
{
    const OnlinePrestartPreparation read = OnlinePrestartPreparation::fromJson(preparation());
    EXPECT_EQ(read.asset.id, 7);
    EXPECT_EQ(read.asset.reference, QStringLiteral("EX-7"));
    EXPECT_FALSE(read.asset.offlineEligible);
    ASSERT_EQ(read.guides.size(), 1);
    EXPECT_EQ(read.guides[0].guide.name, QStringLiteral("Daily"));
    QList<qint64> order;
    for (const CachedQuestion &question : read.guides[0].questions) {
        order.append(question.id);
        EXPECT_EQ(question.guideId, 3);
    }
    // The ids sorted by "order" (1, 2, 3), not as the reply listed them (30, 10, 20).
    EXPECT_EQ(order, (QList<qint64> {10, 20, 30}));
    ASSERT_EQ(read.observers.size(), 1);
    // A null name is read as an empty one and the observer is kept, whereas an id given as text is
    // refused above.
    EXPECT_EQ(read.observers[0], (CachedObserver {5, QString()}));
    EXPECT_EQ(read.phase, OnlinePrestartPhase::checklist);
    // The fixture has no entry of this name, so true is what a reply without one gets.
    EXPECT_TRUE(read.requiresFullQuestions);
    // From 10:00 written with Z to 10:15 written with +00:00 is 900 seconds, so both ways of
    // writing UTC are read as the same zone.
    EXPECT_EQ(read.serverTime.secsTo(*read.expiresAt), 15 * 60);
}

TEST(OnlinePrestartRecordsTest, snapshotsReceiptsAndPinAuthentication)
{
    // A null session is a valid answer meaning there is none, and then the state may be missing as
    // well.
    const auto empty = OnlinePrestartCurrentSessionSnapshot::fromJson(
        json(R"({"server_time":"2026-12-01T10:00:00Z","current_session":null})"));
    EXPECT_FALSE(empty.session);
    EXPECT_FALSE(empty.state);

    // The computed outcome outweighs the sent one: "success" with a computed "failed" counts as
    // failed. The answer index 0 is a real value and has to survive the reading.
    const auto receipt = OnlinePrestartSubmission::fromJson(json(
        R"({"id":"9","client_uuid":"u","outcome":"success","computed_outcome":"failed",
            "state":{"asset_id":7,"status":"X"},"answers":[{"answer_id":4,"answer_index":0}]})"));
    EXPECT_EQ(receipt.id, 9);
    EXPECT_TRUE(receipt.failed());
    EXPECT_EQ(receipt.answers[0].answerIndex, 0);
    EXPECT_FALSE(receipt.answers[0].questionId);
    // Without a computed outcome the sent one is taken over.
    EXPECT_EQ(
        OnlinePrestartSubmission::fromJson(
            json(
                R"({"id":1,"client_uuid":"u","outcome":"success","state":{"asset_id":7,"status":"X"}})"))
            .computedOutcome,
        QStringLiteral("success"));

    // A name of spaces counts as no name, so one is made from the website user id, here 12. The
    // authentication isn't refused for it.
    const auto pin = KioskPinAuthentication::fromJson(
        {{"operator", QJsonObject {{"website_user_id", 12}, {"full_name", "  "}}},
         {"pin_session", "abc"}});
    EXPECT_EQ(pin.fullName, QStringLiteral("Operator 12"));
}

TEST(OnlinePrestartRecordsTest, liveMessages)
{
    // The type is looked at first: the array under "state" is ignored in a "hello" but refused in
    // a "prestart_state" below.
    EXPECT_FALSE(liveStateFrom(json(R"({"type":"hello","state":[]})")));
    // The state's fields may also lie directly in the message, without a "state" object around
    // them.
    EXPECT_EQ(liveStateFrom(json(R"({"type":"prestart_state","asset_id":7,"status":"A"})"))->status,
              QStringLiteral("A"));
    EXPECT_THROW(liveStateFrom(json(R"({"type":"prestart_state","state":[]})")),
                 OnlinePrestartFormatException);
}

TEST(OnlinePrestartRecordsTest, signOutWait)
{
    // Every call passes its own "now", so no real time goes by in this test.
    const QDateTime since(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    OnlinePrestartState s;
    s.canAbandon = true;
    // An asset that can be abandoned ends the wait at once, with no time passed since the start.
    EXPECT_TRUE(signOutWaitOver(s, since, since));
    s.canAbandon = false;
    // Without a start time the wait goes on as long as signing out isn't possible; the same call
    // below succeeds once canSignOut is set.
    EXPECT_FALSE(signOutWaitOver(s, std::nullopt, since));
    s.canSignOut = true;
    // With a known start, signing out again has to wait 30 seconds, and the thirtieth counts: 29
    // is too early, 30 is enough.
    EXPECT_FALSE(signOutWaitOver(s, since, since.addSecs(29)));
    EXPECT_TRUE(signOutWaitOver(s, since, since.addSecs(30)));
    EXPECT_TRUE(signOutWaitOver(s, std::nullopt, since));
    // A sign-out that ended in an error is not held for the 30 seconds: the wait is over at second
    // zero, where canSignOut alone would still be waiting.
    s.signedOut = true;
    s.status = QStringLiteral("COMMAND_FAILED");
    EXPECT_TRUE(signOutWaitOver(s, since, since));
}
