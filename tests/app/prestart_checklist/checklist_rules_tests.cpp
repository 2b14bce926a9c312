/*
 * Tests the checklist's logic without any widgets. The first part runs the free rules on plain
 * values: the outcome computed from answers, the refusal for missing qualifications and the
 * inductions that are due at a place. The second part builds a PrestartChecklist from an asset and
 * a guide, changes its public members and reads back the reason that blocks it, whether it can be
 * submitted and what a draft restores. The small builders between the two parts make guides,
 * questions and photos that share guide id 70. Times are passed in where expiry matters, so limits
 * can be tested to the millisecond.
 */
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_rules.h"
#include "app/signature/signature_controller.h"

#include <gtest/gtest.h>

namespace {

// The fields are, in order, the question id, critical, whether "still operational" is offered, the
// answer itself and whether it was chosen. A yes therefore has true in the fourth place.
PrestartAnswer yes(std::optional<qint64> id)
{
    return {id, false, false, true, false};
}

PrestartAnswer no(std::optional<qint64> id, bool critical, bool offersStill, bool still)
{
    return {id, critical, offersStill, false, still};
}

// The ids are the questions that were asked and the answers are what came back. The two are
// separate so that a case can leave a question out, answer it twice or answer one that was not
// asked.
struct OutcomeCase
{
    const char *name;
    QList<PrestartAnswer> answers;
    QList<qint64> ids;
    PrestartOutcome expected;
};

TEST(PrestartOutcomeRule, JudgesEveryCountedQuestion)
{
    // A No passes as successNo only if it is not critical, the choice was offered and it was
    // taken; one failing condition gives failed. An asked id without an answer fails too, as with
    // ids 1 and 2 and a yes for 2 alone. An answer without an id still counts, whereas an answer
    // to id 9 is ignored when only 1 was asked.
    const QList<OutcomeCase> cases {
        {"nothing asked", {}, {}, PrestartOutcome::success},
        {"an id left unanswered", {yes(2)}, {1, 2}, PrestartOutcome::failed},
        {"critical no still operating", {no(1, true, true, true)}, {1}, PrestartOutcome::failed},
        {"no without the choice", {no(1, false, true, false)}, {1}, PrestartOutcome::failed},
        {"no still operating", {no(1, false, true, true)}, {1}, PrestartOutcome::successNo},
        {"still flag where not offered", {no(1, false, false, true)}, {1}, PrestartOutcome::failed},
        {"later answer wins", {no(1, false, false, false), yes(1)}, {1}, PrestartOutcome::success},
        {"id-less no",
         {yes(1), no(std::nullopt, false, false, false)},
         {1},
         PrestartOutcome::failed},
        {"answer to an id not asked",
         {yes(1), no(9, false, false, false)},
         {1},
         PrestartOutcome::success},
    };
    for (const OutcomeCase &c : cases)
        EXPECT_EQ(computePrestartOutcome(c.answers, c.ids), c.expected) << c.name;
    EXPECT_EQ(prestartOutcomeWireText(PrestartOutcome::successNo), u"success-no");
}

TEST(QualificationGate, RefusesAndNamesTickets)
{
    // A fixed moment lets the cases place an expiry exactly at now or one millisecond before it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QHash<qint64, QString> names {{1, QStringLiteral(" beta ")},
                                        {2, QStringLiteral("Alpha")}};

    QualificationContext context;
    EXPECT_FALSE(qualificationRefusal(context, names, now)) << "no tickets needed";

    // Nothing has been assigned to held yet. That gives OperatorUnknown, not a list of missing
    // tickets.
    context.requiredIds = {1, 2};
    EXPECT_EQ(qualificationRefusal(context, names, now), QualificationRefusal(OperatorUnknown {}));

    // Ticket 1 expires exactly at now and still counts. Ticket 2 expired one millisecond ago, so
    // its name is listed under both missing and expired. Ticket 17 has no expiry and is not
    // required, so it changes nothing.
    context.held = QList<HeldQualification> {{1, now}, {2, now.addMSecs(-1)}, {17, std::nullopt}};
    const auto refusal = qualificationRefusal(context, names, now);
    ASSERT_TRUE(refusal);
    const auto &missing = std::get<QualificationsMissing>(*refusal);
    EXPECT_FALSE(missing.anyOf);
    EXPECT_EQ(missing.missing, QStringList {QStringLiteral("Alpha")});
    EXPECT_EQ(missing.expired, QStringList {QStringLiteral("Alpha")}) << "expiry now is current";

    // Neither 1 nor 2 is held directly, but ticket 40 is linked to both, so holding it meets the
    // two requirements.
    context.held = QList<HeldQualification> {{40, now}};
    context.linked = {{40, {1, 2}}};
    EXPECT_FALSE(qualificationRefusal(context, names, now)) << "held as sub-qualifications";

    // With includeLinked the requirement turns into a choice: ticket 5 or its direct ticket 6 will
    // do. Ticket 7 is in linked but not in direct, so holding it does not help and it is not
    // offered in the refusal either.
    context.includeLinked = true;
    context.requiredIds = {5};
    context.direct = {{5, {6}}};
    context.linked = {{5, {6, 7}}};
    context.held = QList<HeldQualification> {{7, now}};
    // The empty name table makes the refusal fall back to "Ticket" and the id.
    const auto anyOf = qualificationRefusal(context, {}, now);
    ASSERT_TRUE(anyOf);
    EXPECT_TRUE(std::get<QualificationsMissing>(*anyOf).anyOf);
    EXPECT_EQ(std::get<QualificationsMissing>(*anyOf).missing,
              (QStringList {QStringLiteral("Ticket 5"), QStringLiteral("Ticket 6")}));
    context.held = QList<HeldQualification> {{6, now}};
    EXPECT_FALSE(qualificationRefusal(context, {}, now));
}

// In an expected entry the flag is true if the induction was held and has lapsed, and false if
// there is no date for it.
struct InductionCase
{
    const char *name;
    MachinePlace place;
    QList<InductionRequirement> requirements;
    QList<InductionDue> expected;
};

TEST(InductionCheck, ListsWhatIsDueAtTheAssetsPlace)
{
    using L = InductionLevel;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QDateTime past = now.addMSecs(-1);
    const QHash<qint64, QString> names {
        {1, QStringLiteral(" beta ")}, {2, QStringLiteral("Alpha")}, {3, QStringLiteral("  ")}};
    // The ids stand for the asset, site, customer and client, in that order. A requirement applies
    // only if its id equals the one at its own level, so a customer requirement with id 20 does
    // not match site 20.
    const MachinePlace place {10, 20, 30, 40};
    const MachinePlace noCustomer {10, 20, std::nullopt, 40};
    const MachinePlace noSite {10, std::nullopt, 30, 40};
    // Rows for one induction are merged: a later due row replaces the flag, so beta goes from
    // lapsed to not held, but a later current row does not remove what is already due. The result
    // is ordered by name as text and not by row, which puts "Induction 17" before "Induction 3".
    // Names are trimmed, and a blank one is treated like a missing one.
    const QList<InductionCase> cases {
        {"nothing on record", place, {{1, L::site, 20, std::nullopt}}, {{"beta", false}}},
        {"lapsed", place, {{1, L::client, 40, past}}, {{"beta", true}}},
        {"due exactly now is current", place, {{1, L::asset, 10, now}}, {}},
        {"another place", place, {{1, L::site, 21, std::nullopt}}, {}},
        {"an id of another level", place, {{1, L::customer, 20, std::nullopt}}, {}},
        {"a place without its customer", noCustomer, {{1, L::customer, 30, std::nullopt}}, {}},
        {"a place without a site", noSite, {{1, L::asset, 10, std::nullopt}}, {}},
        {"the later row's flag, the first row's place",
         place,
         {{1, L::site, 20, past}, {2, L::site, 20, past}, {1, L::asset, 10, std::nullopt}},
         {{"Alpha", true}, {"beta", false}}},
        {"a current row keeps what is due",
         place,
         {{1, L::site, 20, past}, {1, L::asset, 10, now.addDays(1)}},
         {{"beta", true}}},
        {"names missing or blank",
         place,
         {{3, L::site, 20, std::nullopt}, {17, L::site, 20, std::nullopt}},
         {{"Induction 17", false}, {"Induction 3", false}}},
    };
    for (const InductionCase &c : cases)
        EXPECT_EQ(inductionsDue(c.place, names, now, c.requirements), c.expected) << c.name;
}

// The id 70 must match the guideId that question() and the documents below use.
GuideBundle guide(QList<CachedQuestion> questions, QList<CachedDocument> documents = {})
{
    GuideBundle bundle;
    bundle.guide.id = 70;
    bundle.questions = std::move(questions);
    bundle.documents = std::move(documents);
    return bundle;
}

CachedQuestion question(qint64 id, bool photoOnYes = false)
{
    CachedQuestion q;
    q.id = id;
    q.guideId = 70;
    q.title = QStringLiteral("Question %1").arg(id);
    q.imageRequiredForYesResponse = photoOnYes;
    return q;
}

// The path is only text built from the name; no such file is created, as these tests compare
// photos and do not read them.
CapturedPhoto photo(const QString &name)
{
    return {name, QStringLiteral("/photos/") + name + QStringLiteral(".jpg")};
}

TEST(PrestartChecklist, GuideWithoutQuestionsAsksTheDefaults)
{
    // A guide without questions still yields two. They have no cached id, so their key is made
    // from the position, "default:1", where a cached question has a key such as "question:2".
    PrestartChecklist checklist(CachedAsset {.id = 4}, guide({}));
    ASSERT_EQ(checklist.questions.size(), 2);
    EXPECT_EQ(checklist.questions[0].title, u"Is the asset safe to use?");
    EXPECT_TRUE(checklist.questions[0].requiredToBeYes);
    EXPECT_TRUE(checklist.questions[1].noStillOperates);
    EXPECT_EQ(checklist.questionKey(1), u"default:1");
    // An empty guide and no guide at all must not share a version.
    EXPECT_NE(checklist.guideVersion(),
              PrestartChecklist(CachedAsset {.id = 4}, std::nullopt).guideVersion());
}

TEST(PrestartChecklist, SetAnswerKeepsWhatTheSwitchAllows)
{
    ChecklistQuestion q = ChecklistQuestion::fromCached(question(1));
    q.noStillOperates = true;
    // The first argument is the answer, the second is "still operational".
    q.setAnswer(false, true);
    q.description = QStringLiteral("Cracked");
    q.imageUnavailable = true;
    q.setAnswer(false, false);
    EXPECT_EQ(q.description, u"Cracked") << "No and still-operational keep the notes";
    EXPECT_TRUE(q.imageUnavailable);
    // Yes clears the notes and the missing-photo mark, and it ignores the second argument: the
    // flag ends up false although true was passed.
    q.setAnswer(true, true);
    EXPECT_TRUE(q.description.isEmpty());
    EXPECT_FALSE(q.stillOperational);
    EXPECT_FALSE(q.imageUnavailable);
}

TEST(PrestartChecklist, YesDropsPhotosUnlessTheQuestionWantsOne)
{
    PrestartChecklist checklist(CachedAsset {.id = 4}, guide({question(1), question(2, true)}));
    checklist.questions[0].photos = {photo(QStringLiteral("a")), photo(QStringLiteral("b"))};
    checklist.questions[1].photos = {photo(QStringLiteral("c"))};
    // chooseAnswer returns the photos it removed, so the caller learns which ones the question no
    // longer uses. Question 1 wants no photo on Yes and gives up both; question 2 does want one,
    // keeps it and returns an empty list.
    EXPECT_EQ(checklist.chooseAnswer(0, true).size(), 2);
    EXPECT_TRUE(checklist.questions[0].photos.isEmpty());
    EXPECT_TRUE(checklist.chooseAnswer(1, true).isEmpty());
    EXPECT_EQ(checklist.questions[1].photos.size(), 1);
}

TEST(PrestartChecklist, MeterReadingsAndTheirChecks)
{
    // The result is optional: spaces around the number are trimmed and an exponent is accepted,
    // while a sign below zero, a unit or a value too large for a double, such as 1e999, gives no
    // reading.
    EXPECT_EQ(PrestartChecklist::meterReading(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(PrestartChecklist::meterReading(QStringLiteral("1e3")), 1000.0);
    EXPECT_FALSE(PrestartChecklist::meterReading(QStringLiteral("-1")));
    EXPECT_FALSE(PrestartChecklist::meterReading(QStringLiteral("1e999")));
    EXPECT_FALSE(PrestartChecklist::meterReading(QStringLiteral("12 km")));
    // At most one decimal is shown, and none for a whole number: 1234.56 becomes 1234.6.
    EXPECT_EQ(PrestartChecklist::formatMeter(1234.0), u"1234");
    EXPECT_EQ(PrestartChecklist::formatMeter(1234.56), u"1234.6");
    EXPECT_EQ(PrestartChecklist::formatMeter(123.456), u"123.5");

    GuideBundle allow = guide({question(1)});
    allow.guide.allowHoursUpdate = true;
    // The cached distance is in metres and the field is in kilometres, so 123456 is compared as
    // 123.456.
    PrestartChecklist optional(CachedAsset {.id = 4, .hourMeter = 1234.5, .meters = 123456}, allow);
    EXPECT_TRUE(optional.showHours() && optional.showKilometres());
    EXPECT_TRUE(optional.metersSatisfied()) << "empty optional fields pass";
    // An optional field may stay empty, but once it is filled in it has to hold a valid reading.
    optional.kilometresText = QStringLiteral("-3");
    EXPECT_FALSE(optional.metersSatisfied());
    // 123.4 km is 123400 m, which is below the 123456 m on record. This is a separate question
    // from metersSatisfied, which looks at the reading alone.
    optional.kilometresText = QStringLiteral("123.4");
    EXPECT_TRUE(optional.metersLookBackwards());
    optional.kilometresText = QStringLiteral("123.456");
    EXPECT_FALSE(optional.metersLookBackwards()) << "equal is not lower";

    GuideBundle required = guide({question(1)});
    // Requiring kilometres shows only that field, and here an empty one does block.
    required.guide.requireKilometersUpdate = true;
    PrestartChecklist kilometres(CachedAsset {.id = 4}, required);
    EXPECT_FALSE(kilometres.showHours());
    EXPECT_FALSE(kilometres.metersSatisfied());
    kilometres.kilometresText = QStringLiteral("5");
    EXPECT_TRUE(kilometres.metersSatisfied());
}

// Each step fills in one more thing the guide asks for; the reason names
// the first thing still missing.
TEST(PrestartChecklist, BlockedReasonAndSubmitFollowWhatIsMissing)
{
    // The third question wants a photo on Yes, and document 8 has to be confirmed. With the
    // observer, signature and hours below, the guide asks for one of each thing the steps fill in.
    GuideBundle bundle = guide(
        {question(1), question(2), question(3, true)},
        {{.id = 8, .guideId = 70, .url = QStringLiteral("/d.pdf"), .requiredToBeYes = true}});
    bundle.guide.nominateObserver = true;
    bundle.guide.signatureRequired = true;
    bundle.guide.requireHoursUpdate = true;
    PrestartChecklist checklist(CachedAsset {.id = 4}, bundle);
    // A default ChecklistGates holds nothing back, so canSubmit depends on the checklist alone in
    // the steps below.
    const ChecklistGates open;

    // The changes capture the one checklist by reference and build on each other, so the order of
    // the steps matters. The first step has no reason and still cannot be submitted: an empty
    // reason alone does not mean that the checklist is complete.
    struct Step
    {
        const char *name;
        std::function<void()> change;
        std::optional<QString> reason;
    };
    const QList<Step> steps {
        {"unanswered", [] {}, std::nullopt},
        {"two faults undescribed",
         [&] {
             checklist.chooseAnswer(0, false);
             checklist.chooseAnswer(1, false);
             checklist.chooseAnswer(2, true);
         },
         QStringLiteral("2 faults need a description")},
        {"one fault undescribed", [&] { checklist.questions[0].description = QStringLiteral("x"); },
         QStringLiteral("Describe the fault")},
        {"photos", [&] { checklist.questions[1].description = QStringLiteral("y"); },
         QStringLiteral("3 photos are required")},
        {"one photo",
         [&] {
             // Three photos were missing: one for each of the two faults and one for the Yes on
             // the third question. This photo settles the first fault and the mark below settles
             // the second, which leaves one.
             checklist.questions[0].photos = {photo(QStringLiteral("p"))};
             checklist.questions[1].imageUnavailable = true;
         },
         QStringLiteral("A photo is required")},
        {"meters", [&] { checklist.questions[2].photos = {photo(QStringLiteral("q"))}; },
         QStringLiteral("Enter a valid meter reading")},
        {"observer", [&] { checklist.hoursText = QStringLiteral("10"); },
         QStringLiteral("Observer required")},
        {"documents", [&] { checklist.observerId = 3; }, QStringLiteral("Documents outstanding")},
        {"signature",
         [&] {
             // The document is entered as opened and as signed; the two are kept in separate sets.
             checklist.openedDocuments = {8};
             checklist.signedDocuments = {8};
         },
         QStringLiteral("Signature required")},
        {"complete",
         [&] {
             checklist.signature().setCanvasSize({300, 170});
             checklist.signature().startStroke({1, 1});
             checklist.signature().extendStroke({20, 20});
         },
         std::nullopt},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(checklist.blockedReason(), step.reason) << step.name;
        EXPECT_EQ(checklist.canSubmit(open), QString::fromUtf8(step.name) == u"complete")
            << step.name;
    }
    // A checklist can be complete and still fail: the first two questions were answered No without
    // "still operational". The outcome does not decide whether it may be submitted.
    EXPECT_EQ(checklist.outcome(), PrestartOutcome::failed);

    // Each entry sets one gate, and each gate alone must stop a checklist that is otherwise
    // complete.
    const QList<ChecklistGates> held {{.draftClaimRefused = true},
                                      {.draftLoading = true},
                                      {.draftOffered = true},
                                      {.resuming = true},
                                      {.blocked = true},
                                      {.capturing = true},
                                      {.busy = true}};
    for (const ChecklistGates &gates : held)
        EXPECT_FALSE(checklist.canSubmit(gates));
    checklist.signature().clear();
    EXPECT_EQ(checklist.blockedReason(), u"Signature required");
}

TEST(PrestartChecklist, DraftRoundTripSkipsTheSignature)
{
    GuideBundle bundle = guide({question(1), question(2)}, {{.id = 8, .guideId = 70}});
    PrestartChecklist checklist(CachedAsset {.id = 4}, bundle);
    checklist.observers = {{3, QStringLiteral("Sam")}};
    // A list of observers to choose from is not an input, so there is nothing to keep as a draft
    // yet.
    EXPECT_FALSE(checklist.hasDraftInputs());
    checklist.chooseAnswer(1, false);
    checklist.questions[1].description = QStringLiteral("Bent");
    checklist.questions[1].photos = {photo(QStringLiteral("old"))};
    checklist.hoursText = QStringLiteral("12");
    checklist.observerId = 3;
    checklist.openedDocuments = {8};
    checklist.signedDocuments = {8};
    const PrestartDraft draft
        = checklist.captureDraft(QDateTime::currentDateTimeUtc(), QStringLiteral("uuid"));

    PrestartChecklist resumed(CachedAsset {.id = 4}, bundle);
    // The choice of observers is given to the new checklist separately, before the draft brings
    // back the chosen id 3.
    resumed.observers = checklist.observers;
    // A stroke is drawn first so that the test can see applyDraft clear it; on an empty signature
    // the last check would prove nothing.
    resumed.signature().setCanvasSize({300, 170});
    resumed.signature().startStroke({1, 1});
    resumed.signature().extendStroke({9, 9});
    // The photos to use come in the second argument, listed by question key, so "copy" ends up on
    // the question and not the "old" one that was captured. The return value lists photos that
    // were pushed out, and this checklist had none.
    const QList<CapturedPhoto> replaced = resumed.applyDraft(
        draft, {{QStringLiteral("question:2"), {photo(QStringLiteral("copy"))}}});
    EXPECT_TRUE(replaced.isEmpty());
    // The answer is optional: here it holds false, a No, while the first question below holds
    // nothing and stays unanswered.
    EXPECT_EQ(resumed.questions[1].answer, false);
    EXPECT_EQ(resumed.questions[1].description, u"Bent");
    EXPECT_EQ(resumed.questions[1].photos, QList<CapturedPhoto> {photo(QStringLiteral("copy"))});
    EXPECT_FALSE(resumed.questions[0].answer);
    EXPECT_EQ(resumed.hoursText, u"12");
    EXPECT_EQ(resumed.observerId, 3);
    EXPECT_EQ(resumed.signedDocuments, QSet<qint64> {8});
    EXPECT_TRUE(resumed.signature().isEmpty());
}

} // namespace
