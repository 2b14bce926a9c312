/*
 * Follows a capture request from the form to the platform and back into the list of requests. The
 * fixture tests fetch a library first, because requestCapture checks a draft against it, and then
 * send drafts to the demo manager or feed the review canned replies. The form tests need no
 * platform: they give the model and the widgets a library made by hand and compare drafts,
 * messages and labels. The request token ties both halves together, since the form keeps it for a
 * retry and the platform answers a repeated token with the request it already has.
 */
#include "app/asset_inspector/cameras/dashcam_capture_form.h"
#include "app/asset_inspector/cameras/dashcam_capture_submission.h"
#include "app/asset_inspector/cameras/dashcam_requests_view.h"
#include "tests/app/asset_inspector/cameras/dashcam_test_support.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

const QString kRequestRoute = QStringLiteral("/map-view/native-dashcam/request/");
// A well-formed token that differs from the generated ones. It serves as another request's token
// and, in capitals, as an invalid one.
const QString kToken = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

HistoryInstant now()
{
    // The system clock may tick in finer units, and chrono does not drop precision without an
    // explicit cast.
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

// Start and duration stay unset, as a snapshot is taken when the camera responds and a draft that
// carries a duration is refused.
DashcamCaptureDraft snapshot(DashcamSource source = DashcamSource::front)
{
    DashcamCaptureDraft draft;
    draft.source = source;
    draft.requestToken = newDashcamRequestToken();
    return draft;
}

// Asks for both cameras, so one request leads to two files.
DashcamCaptureDraft clip(HistoryInstant start, int seconds)
{
    DashcamCaptureDraft draft;
    draft.mediaType = DashcamMediaType::video;
    draft.source = DashcamSource::both;
    draft.requestToken = newDashcamRequestToken();
    draft.startAt = start;
    draft.durationSeconds = seconds;
    return draft;
}

// The smallest library a form can work with: requests are allowed, two cameras are offered and the
// range has a fixed start.
DashcamLibrary formLibrary()
{
    DashcamLibrary library;
    library.capabilities.supported = true;
    library.capabilities.previewAllowed = true;
    library.capabilities.canRequest = true;
    // A zone ten hours ahead of UTC, so a start wrongly read as account time would show up in the
    // comparisons.
    library.capabilities.accountTimezone = QStringLiteral("Australia/Brisbane");
    // Rear comes before front on purpose for the tests: a form that simply assumed front would be
    // noticed.
    library.sources = {DashcamSource::rear, DashcamSource::front};
    library.earliestRequestAt = dashcamTimestamp(QStringLiteral("2026-10-19T09:15:00Z"));
    return library;
}

} // namespace

class DashcamCaptureTest : public DashcamPlatformTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because review() and asset() build on what it sets up. The
        // fetch then gives the review the revision, the range and the CSRF token that a capture
        // needs.
        DashcamPlatformTest::SetUp();
        m_review = review();
        m_library = awaitTask(m_review->fetch(asset(), std::nullopt), 20s);
    }

    // Builds a reply that the review accepts for m_draft, then replaces top-level entries with the
    // given ones. Nested objects are not merged: to change one field of the request, a test has to
    // pass the whole changed request.
    QJsonObject cannedReply(const QJsonObject &changes) const
    {
        const DashcamCaptureDraft draft = m_draft;
        // These fields have to agree with m_draft, a front snapshot. The token above all must be
        // its own, or the reply counts as one for another request.
        QJsonObject request {{"id", "77"},
                             {"request_token", draft.requestToken},
                             {"media_type", "photo"},
                             {"source", "1"},
                             {"status", "pending"},
                             {"media_ids", QJsonArray {}},
                             {"requested_at", "2026-01-01T00:00:00Z"}};
        QJsonObject reply {
            {"version", 1},
            {"website_user_id", QString::number(DemoPlatformFixture::kDemoManagerId)},
            {"asset_id", m_assetId},
            {"client_id", DemoFleet::kManagerClientId},
            {"assignment_revision", *m_library.assignmentRevision},
            {"request", request},
            {"duplicate", false},
            {"retry_after_seconds", 0}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            reply.insert(it.key(), it.value());
        return reply;
    }

    std::unique_ptr<NativeDashcamApi> m_review;
    DashcamLibrary m_library;
    // One draft for the whole test, so that the canned replies and the requests sent carry the
    // same token.
    DashcamCaptureDraft m_draft = snapshot();
};

TEST_F(DashcamCaptureTest, ARequestIsQueuedAndBecomesMediaOverLaterReads)
{
    // Ten minutes back keeps the whole clip in the past and inside the library's range.
    const DashcamCaptureDraft draft = clip(now() - 10min, 4);
    const DashcamCaptureResult queued = awaitTask(m_review->requestCapture(asset(), draft), 20s);
    EXPECT_FALSE(queued.existing);
    EXPECT_EQ(queued.request.requestToken, draft.requestToken);
    EXPECT_EQ(queued.request.status, DashcamStatus::pending);
    // The start has to survive the trip to the platform and back without being rounded.
    EXPECT_EQ(queued.request.requestedStartAt, draft.startAt);
    const QJsonObject sent = dashcam().requestBodies.last();
    EXPECT_EQ(sent.value("type"), QStringLiteral("video"));
    // Both cameras are sent as the text 3, while the duration below goes out as a number.
    EXPECT_EQ(sent.value("source"), QStringLiteral("3"));
    EXPECT_EQ(sent.value("duration_s"), 4);
    EXPECT_TRUE(sent.value("start_at").toString().endsWith(u'Z'));
    // The token comes from the library fetched in SetUp, so a capture depends on an earlier fetch
    // for this header too.
    EXPECT_EQ(knobs().lastRequests.value(kRequestRoute).header("x-csrftoken"),
              m_library.csrfToken->toLatin1());

    // The demo manager moves a request on as the library is read. The result of this first read is
    // dropped, and the second one must show the request as received.
    awaitTask(m_review->fetch(asset(), std::nullopt), 20s);
    const DashcamLibrary received = awaitTask(m_review->fetch(asset(), std::nullopt), 20s);
    ASSERT_EQ(received.requests.size(), 1);
    EXPECT_EQ(received.requests.first().status, DashcamStatus::received);
    // One file from each camera, as the clip asked for both.
    EXPECT_EQ(received.requests.first().mediaIds.size(), 2);
    // The new media has to be at the top of the library and linked to its request by id.
    EXPECT_EQ(received.media.first().id, received.requests.first().mediaIds.first());
}

TEST_F(DashcamCaptureTest, TheSameTokenAgainGetsTheRequestItAlreadyMade)
{
    const DashcamCaptureDraft draft = snapshot(DashcamSource::rear);
    const DashcamCaptureResult first = awaitTask(m_review->requestCapture(asset(), draft), 20s);
    // The very same draft, token included, as after a reply that got lost.
    const DashcamCaptureResult again = awaitTask(m_review->requestCapture(asset(), draft), 20s);
    EXPECT_TRUE(again.existing);
    EXPECT_EQ(again.request.id, first.request.id);
    // The platform must hold one request, so the repeat has not started a second capture.
    EXPECT_EQ(dashcam().requests.size(), 1);
    EXPECT_EQ(
        dashcamCaptureNotice(again),
        QStringLiteral("An existing request is already waiting. Its progress is shown below."));
}

TEST_F(DashcamCaptureTest, AStaleRevisionIsA409ThatWithdrawsTheLibrary)
{
    // The library from SetUp now carries an old revision, which the platform refuses with a 409.
    ++dashcam().revision;
    const LiveMapException stale = liveMapFailureOf(m_review->requestCapture(asset(), snapshot()));
    EXPECT_EQ(stale.message(),
              QStringLiteral("The camera assignment or request changed. Refresh "
                             "Cameras before trying again."));
    EXPECT_EQ(stale.statusCode(), 409);
    EXPECT_TRUE(dashcamCaptureInvalidates(stale));
    // After this failure the review has no library to check a draft against, so the next capture
    // is refused with a different message until Cameras is refreshed.
    EXPECT_FALSE(m_review->library());
    EXPECT_EQ(failureOf(m_review->requestCapture(asset(), snapshot())),
              QStringLiteral("Refresh Cameras before requesting a capture."));
}

TEST_F(DashcamCaptureTest, ABusyCameraAnswers429WithTheWaitingRequestIfAny)
{
    // Busy with nothing of this asset's waiting: the platform has no request to hand back, so the
    // caller gets the 429 itself.
    dashcam().busy = true;
    const LiveMapException waiting
        = liveMapFailureOf(m_review->requestCapture(asset(), snapshot()));
    EXPECT_EQ(waiting.message(),
              QStringLiteral("A camera request is already waiting. Please try again shortly."));
    EXPECT_EQ(waiting.statusCode(), 429);
    // Unlike a 409, a busy camera says nothing against the library. It stays valid, and the calls
    // below go on without another fetch.
    EXPECT_FALSE(dashcamCaptureInvalidates(waiting));

    dashcam().busy = false;
    // Made while the camera is free, so that there is a waiting request once it is busy again.
    const DashcamCaptureResult held = awaitTask(m_review->requestCapture(asset(), snapshot()), 20s);
    dashcam().busy = true;
    // The waiting request is for the front and this draft for the rear. It is still accepted as
    // the existing request, since a different source alone does not rule it out.
    const DashcamCaptureResult existing
        = awaitTask(m_review->requestCapture(asset(), snapshot(DashcamSource::rear)), 20s);
    EXPECT_TRUE(existing.existing);
    EXPECT_EQ(existing.request.id, held.request.id);
    // The waiting request is a snapshot and this draft is a clip, so it cannot stand for what was
    // asked.
    EXPECT_EQ(failureOf(m_review->requestCapture(asset(), clip(now() - 1min, 3))),
              QStringLiteral("The existing camera request did not match."));
}

TEST_F(DashcamCaptureTest, DraftsOutsideTheLibrarysBoundsAreNeverSent)
{
    const HistoryInstant earliest = *m_library.earliestRequestAt;
    // Clips can fail in two ways with separate messages. A missing start or a duration over the
    // limit, such as 31 seconds with a limit of 30, is wrong in itself, while a start before the
    // earliest time or after now is merely unavailable.
    const struct
    {
        const char *why;
        DashcamCaptureDraft draft;
        QString message;
    } cases[] = {
        {"a second before the earliest", clip(earliest - 1s, 5),
         QStringLiteral("Choose an available UTC start time and duration.")},
        {"in the future", clip(now() + 1h, 5),
         QStringLiteral("Choose an available UTC start time and duration.")},
        {"one second too long", clip(now() - 1min, m_library.durationMaxSeconds + 1),
         QStringLiteral("Choose a UTC start time and a duration from 1 to 30 seconds.")},
        {"a clip without a start",
         [] {
             DashcamCaptureDraft d = clip(now(), 5);
             d.startAt.reset();
             return d;
         }(),
         QStringLiteral("Choose a UTC start time and a duration from 1 to 30 seconds.")},
        {"a snapshot with a duration",
         [] {
             DashcamCaptureDraft d = snapshot();
             d.durationSeconds = 3;
             return d;
         }(),
         QStringLiteral("Snapshots are captured when the camera responds.")},
        {"a token in capitals",
         [] {
             DashcamCaptureDraft d = snapshot();
             // The same token in lower case is well formed, so only the capitals are refused here.
             d.requestToken = kToken.toUpper();
             return d;
         }(),
         QStringLiteral("Invalid camera media response.")},
    };
    for (const auto &item : cases)
        EXPECT_EQ(failureOf(m_review->requestCapture(asset(), item.draft)), item.message)
            << item.why;
    // The refusals must come from the review itself: a request that reached the platform and
    // failed there could give a message too, but would raise this count.
    EXPECT_EQ(knobs().requestCounts.value(kRequestRoute), 0);
}

TEST_F(DashcamCaptureTest, CaptureRepliesAreCheckedFieldByField)
{
    const QString invalid = QStringLiteral("Invalid camera request response.");
    // Taken from the good reply and changed in one field, so the token is the only thing that can
    // cause the failure.
    QJsonObject otherToken = cannedReply({}).value("request").toObject();
    otherToken.insert("request_token", kToken);
    QJsonObject broken = cannedReply({}).value("request").toObject();
    // The same media id twice makes the whole request malformed.
    broken.insert("media_ids", QJsonArray {"1", "1"});
    // Values of the wrong type, shape or range share one message, while well-formed replies about
    // another token, asset or revision have their own. The unchanged reply at the end is the
    // control: it shows that the other cases fail through their one change.
    const struct
    {
        const char *why;
        QJsonObject reply;
        QString message;
    } cases[] = {
        {"retry after 3,601", cannedReply({{"retry_after_seconds", 3601}}), invalid},
        {"duplicate as text", cannedReply({{"duplicate", "false"}}), invalid},
        {"no request", cannedReply({{"request", QJsonValue()}}), invalid},
        {"a malformed request", cannedReply({{"request", broken}}), invalid},
        {"another token", cannedReply({{"request", otherToken}}),
         QStringLiteral("The camera request response did not match.")},
        {"another asset", cannedReply({{"asset_id", "1"}}),
         QStringLiteral("Your account or camera assignment changed. Reopen Cameras.")},
        {"another revision", cannedReply({{"assignment_revision", "assignment:99"}}),
         QStringLiteral("The camera assignment or request changed. Refresh Cameras before "
                        "trying again.")},
        {"a good one", cannedReply({}), QStringLiteral("(no failure)")},
    };
    for (const auto &item : cases) {
        // A new review for each case, because a mismatch can withdraw the library that the next
        // capture would need.
        const std::unique_ptr<NativeDashcamApi> cameras = review();
        awaitTask(cameras->fetch(asset(), std::nullopt), 20s);
        knobs().cannedReplies.insert(
            kRequestRoute,
            {"application/json", QJsonDocument(item.reply).toJson(QJsonDocument::Compact)});
        EXPECT_EQ(failureOf(cameras->requestCapture(asset(), m_draft)), item.message) << item.why;
        // Captures go back to the demo manager once the canned reply is gone.
        knobs().cannedReplies.remove(kRequestRoute);
    }
    // What the form shows for each kind of failure.
    EXPECT_EQ(dashcamCaptureFormError(std::make_exception_ptr(
                  LiveMapFormatException(QStringLiteral("Invalid camera request response.")))),
              QStringLiteral("The request could not be confirmed. Retry without changing the form "
                             "to safely check the same request."));
    // A message from the platform is shown as it is. A reply that could not be read gets the text
    // above instead, because the request may have been made and a retry with the same token will
    // find it.
    EXPECT_EQ(dashcamCaptureFormError(std::make_exception_ptr(LiveMapException(QStringLiteral(
                  "A camera request is already waiting. Please try again shortly.")))),
              QStringLiteral("A camera request is already waiting. Please try again shortly."));
    EXPECT_EQ(dashcamCaptureFormError(std::exception_ptr()),
              dashcamCaptureFormError(std::make_exception_ptr(std::runtime_error("other"))))
        << "an empty failure is no platform error";
}

TEST(DashcamCaptureFormTest, TheFormChecksStartDurationAndRangeInThatOrder)
{
    const DashcamLibrary library = formLibrary();
    // Stands in for the present, so the range runs from 2026-10-19 09:15:00 to this instant on
    // every run.
    const HistoryInstant later = dashcamTimestamp(QStringLiteral("2026-10-20T00:00:00Z"));
    const QString badStart = QStringLiteral("Enter a valid UTC start: YYYY-MM-DDTHH:MM:SS.");
    const QString badDuration = QStringLiteral("Choose a duration from 1 to 30 seconds.");
    const QString badRange
        = QStringLiteral("Choose a time in the available range, at or before now.");
    // Surrounding spaces, a Z and fractions of a second are accepted, but an offset such as +10:00
    // is not. Durations may be written in hex: 0x1e is 30, the longest allowed. The pair "bad" and
    // "abc" is wrong twice and reports the start, which shows the order. The last two starts miss
    // the range by one second at either end.
    const struct
    {
        const char *start;
        const char *duration;
        QString error;
    } cases[] = {
        {"2026-10-19T09:15:00", "5", {}},           {" 2026-10-19T09:15:00Z ", "30", {}},
        {"2026-10-19T09:15:00.5", "0x1e", {}},      {"2026-10-19T09:15:00+10:00", "5", badStart},
        {"19/10/2026 09:15", "5", badStart},        {"2026-10-19T09:15:00", "0", badDuration},
        {"2026-10-19T09:15:00", "31", badDuration}, {"2026-10-19T09:15:00", "abc", badDuration},
        {"2026-10-19T09:15:00", "", badDuration},   {"bad", "abc", badStart},
        {"2026-10-19T09:14:59", "5", badRange},     {"2026-10-20T00:00:01", "5", badRange},
    };
    for (const auto &item : cases) {
        // A new form for each case, so no error is left over from the one before.
        DashcamCaptureFormModel form;
        form.open(DashcamMediaType::video, library, std::nullopt, later);
        form.setStartText(QString::fromLatin1(item.start));
        form.setDurationText(QString::fromLatin1(item.duration));
        const std::optional<DashcamCaptureDraft> draft = form.draft(library, later);
        // No error is compared as an empty string, which is what the good cases hold.
        EXPECT_EQ(form.error().value_or(QString()), item.error)
            << item.start << " " << item.duration;
        // A draft and an error exclude each other: the form gives one or the other.
        EXPECT_EQ(draft.has_value(), item.error.isEmpty()) << item.start;
    }
    DashcamCaptureFormModel form;
    form.open(DashcamMediaType::video, library, std::nullopt, later);
    // The duration is left at the value that open() filled in, which is enough for a valid draft.
    form.setStartText(QStringLiteral("2026-10-19T09:15:00"));
    // Text without a zone is read as UTC although the account is in Brisbane. Read as local time,
    // it would be 23:15 UTC on the day before.
    EXPECT_EQ(form.draft(library, later)->startAt,
              dashcamTimestamp(QStringLiteral("2026-10-19T09:15:00Z")));
}

TEST(DashcamCaptureFormTest, TheTokenHoldsWhileTheContentDoes)
{
    const DashcamLibrary library = formLibrary();
    const HistoryInstant later = dashcamTimestamp(QStringLiteral("2026-10-20T00:00:00Z"));
    DashcamCaptureFormModel form;
    form.open(DashcamMediaType::photo, library, DashcamSource::front, later);
    EXPECT_EQ(form.source(), DashcamSource::front);
    // The start is filled in with the given present, in UTC and without a zone, in the format that
    // the error message asks for.
    EXPECT_EQ(form.startText(), QStringLiteral("2026-10-20T00:00:00"));
    EXPECT_EQ(form.durationText(), QStringLiteral("5"));
    const QString first = form.draft(library, later)->requestToken;
    // Asking again without a change must give the same token, as a retry depends on it.
    EXPECT_EQ(form.draft(library, later)->requestToken, first);
    // The text is changed and put back. It ends up the same, yet the token is a new one: an edit
    // is enough to renew it, and the old content is not compared.
    form.setStartText(form.startText() + u'x');
    form.setStartText(form.startText().chopped(1));
    const QString edited = form.draft(library, later)->requestToken;
    EXPECT_NE(edited, first);
    form.chooseSource(DashcamSource::rear);
    EXPECT_NE(form.draft(library, later)->requestToken, edited);
    // Both is not kept for a photo. The form settles on rear, which is the first source the
    // library lists and also the one chosen last.
    form.open(DashcamMediaType::photo, library, DashcamSource::both, later);
    EXPECT_EQ(form.source(), DashcamSource::rear);
}

TEST(DashcamCaptureFormTest, RequestsListSubmittedOnesFirstUntilTheLibraryHasThem)
{
    DashcamLibrary library = formLibrary();
    DashcamCaptureRequest old;
    old.id = QStringLiteral("1");
    old.requestedAt = dashcamTimestamp(QStringLiteral("2026-10-19T08:00:00Z"));
    library.requests = {old};
    // Not in the library yet, so it can only come from the submitted ones.
    DashcamCaptureRequest fresh = old;
    fresh.id = QStringLiteral("2");
    fresh.requestedAt = dashcamTimestamp(QStringLiteral("2026-10-19T10:00:00Z"));
    // Has the id of a request in the library but a newer state, so it must replace that entry and
    // not appear beside it.
    DashcamCaptureRequest updated = old;
    updated.status = DashcamStatus::received;
    const QList<DashcamCaptureRequest> listed
        = dashcamRequests(library, {{fresh.id, fresh}, {updated.id, updated}});
    // Two and not three: ids 1 and 2, with the shared id listed once.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first().id, QStringLiteral("2"));
    EXPECT_EQ(listed.last().status, DashcamStatus::received);
    // Without a library nothing is listed, not even requests that were submitted.
    EXPECT_TRUE(dashcamRequests(std::nullopt, {{fresh.id, fresh}}).isEmpty());
}

TEST(DashcamCaptureFormTest, TheWidgetSendsACheckedDraftAndKeepsItsTokenAfterAFailure)
{
    DashcamCaptureForm form;
    QSignalSpy submitted(&form, &DashcamCaptureForm::submitRequested);
    DashcamLibrary library = formLibrary();
    // The widget goes by the real clock, so the fixed range of formLibrary() would not fit. A day
    // back leaves room for the start that the form fills in.
    library.earliestRequestAt = now() - std::chrono::hours(24);
    form.setLibrary(library, std::nullopt);
    auto *video = form.findChild<QAbstractButton *>(QStringLiteral("dashcam-request-video"));
    ASSERT_TRUE(video);
    // Opens the form for a clip. Until then the model has no capture type.
    video->click();
    ASSERT_TRUE(form.model().captureType());
    auto *duration = form.findChild<QLineEdit *>(QStringLiteral("dashcam-request-duration"));
    ASSERT_TRUE(duration);
    form.resize(380, form.sizeHint().height());
    form.show();
    saveScreenshot(&form, QStringLiteral("dashcam-capture-form"));
    EXPECT_EQ(duration->text(), QStringLiteral("5"));
    form.submit();
    ASSERT_EQ(submitted.size(), 1);
    const auto draft = submitted.first().first().value<DashcamCaptureDraft>();
    // Goes through the states of a real attempt: sending, then a failure. The form must be able to
    // submit again afterwards.
    form.setSubmitting(true);
    form.failSubmission(
        QStringLiteral("A camera request is already waiting. Please try again shortly."));
    form.submit();
    ASSERT_EQ(submitted.size(), 2);
    // The same token means that a retry asks for the same request, even if the first attempt did
    // arrive.
    EXPECT_EQ(submitted.last().first().value<DashcamCaptureDraft>().requestToken,
              draft.requestToken);
    auto *error = form.findChild<QLabel *>(QStringLiteral("dashcam-request-error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(),
              QStringLiteral("A camera request is already waiting. Please try again shortly."));
    form.finishSubmission();
    // Success closes the form, unlike a failure, which keeps it open with its content.
    EXPECT_FALSE(form.model().captureType());
    library.capabilities.canRequest = false;
    form.setLibrary(library, std::nullopt);
    // Asks whether the button itself is hidden within the form, whatever the state of the window.
    EXPECT_FALSE(video->isVisibleTo(&form));
}

TEST(DashcamCaptureFormTest, TheRequestsViewShowsEachRequestsProgress)
{
    DashcamRequestsView view;
    // A new view has no requests and must say so, without waiting for a first setRequests().
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("dashcam-requests-empty")));
    DashcamCaptureRequest both;
    both.id = QStringLiteral("12");
    both.mediaType = DashcamMediaType::video;
    both.source = DashcamSource::both;
    both.status = DashcamStatus::receiving;
    both.requestedAt = dashcamTimestamp(QStringLiteral("2026-03-05T09:07:33Z"));
    both.requestedStartAt = dashcamTimestamp(QStringLiteral("2026-03-05T09:00:00Z"));
    both.requestedDurationSeconds = 10;
    // One file of the two that a request for both cameras leads to, which gives "1 of 2" in the
    // last line of its card.
    both.mediaIds = {QStringLiteral("5")};
    DashcamCaptureRequest failed;
    failed.id = QStringLiteral("13");
    failed.status = DashcamStatus::failed;
    // Type, source and media stay at their defaults, since only the failure label is looked at for
    // this one.
    failed.requestedAt = both.requestedAt;
    view.setRequests({both, failed});
    // Cards are found by the request id in their object name.
    QWidget *card = view.findChild<QWidget *>(QStringLiteral("dashcam-request-12"));
    ASSERT_TRUE(card);
    QStringList lines;
    for (const QLabel *label : card->findChildren<QLabel *>())
        lines.append(label->text());
    // The order of the labels is part of the check. The request time is cut to the minute,
    // 09:07:33 becoming 09:07, while the clip start keeps its seconds.
    EXPECT_EQ(
        lines,
        (QStringList {QStringLiteral("Both · 10 second clip"), QStringLiteral("Preparing capture"),
                      QStringLiteral("Requested 05 Mar 2026 · 09:07 UTC"),
                      QStringLiteral("Clip start 05 Mar 2026 · 09:00:00 UTC"),
                      QStringLiteral("1 of 2 camera files received.")}));
    QWidget *other = view.findChild<QWidget *>(QStringLiteral("dashcam-request-13"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->findChild<QLabel *>(QStringLiteral("dashcam-request-failed")));
}
