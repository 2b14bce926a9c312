// The own-account transport on the demo platform's own account pages: a
// signed-in session reads its profile, saves through the page's form,
// carries on with the session a new password rotated in, uploads a document
// of the largest size and fetches what the pages offer.
#include "app/native_account/native_account_transport.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_warning_recorder.h"
#include "tools/demo_platform/routes/account_routes.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Takes its value by copy, so the task does not depend on the fixture member it was made from.
QCoro::Task<std::optional<QString>> givenSession(std::optional<QString> value)
{
    co_return value;
}

// Uses the demo platform's own routes and state instead of scripted answers. Tests steer the
// platform through pages() and look at what the transport makes of it.
class NativeAccountTransportOnPlatform : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        // Without a linked sign-in, which would have to go before a password.
        signIn(DemoPlatformFixture::kDemoViewerId);
    }

    // Qt's only sign of a reply the transport ended twice.
    void TearDown() override
    {
        EXPECT_EQ(warnings.warnings().filter(QStringLiteral("QNetworkReply")), QStringList());
    }

    // Signs a user in and builds a transport for that session. A test may call it again to switch
    // users; the new transport starts with no token, no verified profile and no offered documents,
    // so the profile has to be loaded again afterwards.
    void signIn(qint64 websiteUserId)
    {
        userId = websiteUserId;
        const DemoState::Session session = demo().signIn(websiteUserId);
        // Set together with the transport's own session. If the two differed, the transport would
        // take the account as changed and refuse to read.
        liveSession = session.key;
        transport = std::make_shared<NativeAccountTransport>(
            SavedTabsAccount {.origin = demo().origin(), .websiteUserId = websiteUserId},
            session.key, [] { return true; }, [this] { return givenSession(liveSession); },
            [this](QString previous, QString next) { return rotate(this, previous, next); });
    }

    // As the boot screen does: the web view's cookie becomes the new one.
    static QCoro::Task<bool> rotate(NativeAccountTransportOnPlatform *test, QString previous,
                                    QString next)
    {
        // Refuses the change when the session being replaced is no longer the live one, so a late
        // rotation cannot overwrite a newer sign-in.
        if (previous != test->liveSession)
            co_return false;
        test->liveSession = next;
        co_return true;
    }

    NativeAccountResponse load(const QString &path, NativeAccountFields query = {})
    {
        return awaitTask(transport->getHtml(path, std::move(query)), 30s);
    }

    // The platform's live account state, returned by reference, so setting a field here changes
    // how the server answers from then on.
    DemoAccountPages &pages() { return demo().state().feature<DemoAccountPages>(); }

    QString ownId() const { return QString::number(userId); }

    QtWarningRecorder warnings;
    std::shared_ptr<NativeAccountTransport> transport;
    // Follows each accepted rotation, so it can be compared with the transport's session.
    std::optional<QString> liveSession;
    qint64 userId = 0;
};

// Here the platform itself issues the new session, so the test compares sessions with each other
// and not with a fixed text.
TEST_F(NativeAccountTransportOnPlatform, aNewPasswordCarriesOnWithTheRotatedSession)
{
    const NativeAccountResponse profile = load(QStringLiteral("/profile/"));
    // The post below needs this token, so there is no point in going on without it.
    ASSERT_TRUE(transport->csrfToken());
    ASSERT_TRUE(profile.document);
    const QString first = transport->session();

    const NativeAccountResponse changed = awaitTask(
        transport->postForm(
            QStringLiteral("/profile/"),
            {{QStringLiteral("change_password"), QStringLiteral("1")},
             {QStringLiteral("new_password"), QStringLiteral("Harbour-lights-42")},
             {QStringLiteral("confirm_password"), QStringLiteral("Harbour-lights-42")}}),
        30s);
    EXPECT_EQ(changed.statusCode, 200);
    EXPECT_EQ(changed.uri.query(), QStringLiteral("tab=security"));
    EXPECT_NE(transport->session(), first);
    EXPECT_EQ(transport->session(), liveSession);
    // The platform accepts the rotated session for a further page.
    EXPECT_EQ(load(QStringLiteral("/profile/")).statusCode, 200);
}

// A refused password is no exception: the platform answers 200 with the form page, and the reason
// has to be read from its text.
TEST_F(NativeAccountTransportOnPlatform, aRefusedPasswordIsThePageWithItsAlertAndKeepsTheSession)
{
    load(QStringLiteral("/profile/"));
    const QString first = transport->session();
    const NativeAccountResponse refused = awaitTask(
        transport->postForm(QStringLiteral("/profile/"),
                            {{QStringLiteral("change_password"), QStringLiteral("1")},
                             {QStringLiteral("new_password"), QStringLiteral("short")},
                             {QStringLiteral("confirm_password"), QStringLiteral("short")}}),
        30s);
    EXPECT_EQ(refused.statusCode, 200);
    EXPECT_TRUE(refused.body.contains(QStringLiteral("This password is too short.")));
    // No new session was issued, so the old one stays in use.
    EXPECT_EQ(transport->session(), first);
}

TEST_F(NativeAccountTransportOnPlatform, aDocumentOfTheLargestSizeIsUploadedAndOffered)
{
    // One who may edit the account's sections.
    signIn(DemoPlatformFixture::kDemoManagerId);
    // Loaded again because the second sign-in made a new transport, which has no token yet.
    load(QStringLiteral("/profile/"));
    transport->markOwnProfileVerified();
    // The PDF mark at the start is 8 bytes long, so the filler is 8 short of the total. 26,214,400
    // is 25 times 1,048,576, and a file of exactly that size must still be accepted.
    const NativeAccountFile licence {
        {}, QStringLiteral("licence.pdf"), "%PDF-1.4" + QByteArray(26'214'400 - 8, 'x')};
    awaitTask(transport->multipart(QStringLiteral("/users-2/qualification/save/"),
                                   {{QStringLiteral("user_id"), ownId()},
                                    {QStringLiteral("qualification_id"), QStringLiteral("2")}},
                                   {licence}),
              60s);
    // Checks on the server's side that one upload arrived, with its name and full size.
    ASSERT_EQ(pages().uploads.size(), 1);
    EXPECT_EQ(pages().uploads.first(),
              qMakePair(QStringLiteral("licence.pdf"), qint64(26'214'400)));

    QList<QUrl> documents;
    // The reply may offer other documents as well, so the uploaded one is picked out by its file
    // name.
    for (const QUrl &url : transport->offeredMedia()) {
        if (url.path().endsWith(QLatin1String("/licence.pdf")))
            documents.append(url);
    }
    ASSERT_EQ(documents.size(), 1);
    // Brings the same number of bytes back, which shows that a file that can be uploaded can be
    // downloaded too.
    const NativeAccountDownload fetched = awaitTask(transport->download(documents.first()), 60s);
    EXPECT_EQ(fetched.bytes.size(), 26'214'400);
    EXPECT_EQ(fetched.contentType, "application/pdf");
}

// Goes from the history page to a pre-start and from there to a photo. Each step relies on the
// links offered by the one before.
TEST_F(NativeAccountTransportOnPlatform, aPrestartOfTheHistoryAndItsPhotosAreFetched)
{
    load(QStringLiteral("/profile/"));
    transport->markOwnProfileVerified();
    load(QStringLiteral("/website-user-history/"), {{QStringLiteral("website_user_id"), ownId()}});
    QList<QUrl> answers;
    for (const QUrl &url : transport->offeredMedia()) {
        if (url.path() == DemoAccountPages::kAnswersPath)
            answers.append(url);
    }
    ASSERT_FALSE(answers.isEmpty());
    // Counted before the download, because reading the pre-start is expected to add its photos to
    // the list.
    const qsizetype before = transport->offeredMedia().size();
    const NativeAccountDownload prestart = awaitTask(transport->download(answers.first()), 30s);
    EXPECT_EQ(prestart.contentType, "text/html");
    const QList<QUrl> offered = transport->offeredMedia();
    // Must hold before last() is used below: the growth is what makes the last entry one of the
    // new ones, given that new offers go at the end.
    ASSERT_GT(offered.size(), before);
    EXPECT_FALSE(awaitTask(transport->download(offered.last()), 30s).bytes.isEmpty());

    // The history file is not taken from the offered list. It is allowed by its exact address for
    // the verified user.
    const NativeAccountDownload history
        = awaitTask(transport->download(demo().origin().resolved(QUrl(
                        QStringLiteral("/website-user-history/?website_user_id=%1&action=download")
                            .arg(ownId())))),
                    30s);
    EXPECT_FALSE(history.bytes.isEmpty());
    EXPECT_NE(history.fileName, "account-document");
}

// Asks for the same document again and again while the platform changes how it answers, so each
// result comes from the redirect or size set just before.
TEST_F(NativeAccountTransportOnPlatform, aDocumentIsFetchedOnlyOverTheHopsItMayTake)
{
    signIn(DemoPlatformFixture::kDemoManagerId);
    load(QStringLiteral("/profile/"));
    transport->markOwnProfileVerified();
    load(QStringLiteral("/users-2/qualifications/"), {{QStringLiteral("user_id"), ownId()}});
    QList<QUrl> pdfs;
    for (const QUrl &url : transport->offeredMedia()) {
        if (url.path().endsWith(QLatin1String(".pdf")))
            pdfs.append(url);
    }
    ASSERT_FALSE(pdfs.isEmpty());
    // Starts a new download on each call. A task can be awaited for one fetch only, so the cases
    // cannot share one.
    const auto fetch = [&] { return transport->download(pdfs.first()); };

    // The plain fetch comes first, to show that the document itself is fine before redirects are
    // added.
    EXPECT_EQ(awaitTask(fetch(), 30s).contentType, "application/pdf");
    // Another origin of the same server: followed, without the session.
    pages().documentRedirect = DemoDocumentRedirect::toLocalhost;
    EXPECT_EQ(awaitTask(fetch(), 30s).uri.host(), "localhost");
    // A redirect to another kind of path, and a chain one hop longer than the three a fetch may
    // take.
    const QList<QPair<DemoDocumentRedirect, QString>> refusedHops {
        {DemoDocumentRedirect::toStatic, "The document could not be opened securely."},
        {DemoDocumentRedirect::fourDeep, "The document redirected too many times. Try again."},
    };
    for (const auto &[redirect, message] : refusedHops) {
        pages().documentRedirect = redirect;
        try {
            awaitTask(fetch(), 30s);
            // Reached only if the download went through, which is the failure here; the expected
            // path is the catch below.
            ADD_FAILURE() << message.toStdString();
        } catch (const NativeAccountException &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    // Redirects are switched off again, so that the refusals below can only come from the size.
    pages().documentRedirect = DemoDocumentRedirect::none;
    // Both ways of being oversized must end in the same message.
    for (const DemoDocumentOversize oversize :
         {DemoDocumentOversize::declared, DemoDocumentOversize::streamed}) {
        pages().documentOversize = oversize;
        try {
            awaitTask(fetch(), 30s);
            ADD_FAILURE() << "an oversized document was read";
        } catch (const NativeAccountException &error) {
            EXPECT_EQ(error.message(), "This document is too large to open in the app.");
        }
    }
}

} // namespace
