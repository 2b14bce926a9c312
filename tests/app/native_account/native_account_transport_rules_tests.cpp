// The rules the own-account transport holds every address, form, redirect,
// rotation, document and file name to, and how a section's answers are
// judged and worded.
#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_paths.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/native_account_transport_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace native_account_rules;

// An origin without a path, user or port, so each case can be judged on what it adds to it.
// Relative addresses in the tests below are resolved against it, while an absolute one replaces it
// whole.
const QUrl kRulesOrigin(QStringLiteral("https://fleet.example"));
// The signed-in user's id as the text a form or query carries. In the cases below 101 is therefore
// the own account and 102 somebody else's.
const QString kOwnIdText = QStringLiteral("101");

// The message of the NativeAccountException `run` throws; none when it
// throws nothing.
std::optional<QString> failure(const std::function<void()> &run)
{
    // Nothing but a NativeAccountException is turned into a value here. Any other exception passes
    // through and fails the test that called, so a crash in a rule can't be mistaken for a
    // refusal.
    try {
        run();
    } catch (const NativeAccountException &error) {
        return error.message();
    }
    return std::nullopt;
}

// One address to build and its outcome. A single `expected` text serves both outcomes, which works
// because no failure message could be read as a URL.
struct PageCase
{
    // Also the suffix of the generated test's name, so it must be unique within the suite and made
    // of letters and digits.
    const char *name;
    QString path;
    // The order written here is not the order sent: grantsOwn lists user_id before hide_account,
    // and its expected URL has hide_account first.
    NativeAccountFields query;
    // The URL built, or the failure.
    QString expected;
};

class NativeAccountPageRules : public testing::TestWithParam<PageCase>
{
};

// The lambda fills `result` only when pageUrl returns. After a throw `failed` holds the message
// and is compared instead, so a case that expects a URL shows the refusal text when it fails.
TEST_P(NativeAccountPageRules, buildOwnPagesOnlyOnTheOrigin)
{
    const PageCase &c = GetParam();
    QString result;
    const std::optional<QString> failed
        = failure([&] { result = pageUrl(kRulesOrigin, kOwnIdText, c.path, c.query).toString(); });
    EXPECT_EQ(failed.value_or(result), c.expected);
}

// Three refusals are told apart. A path with a host, a query, a backslash or a climb is no usable
// address; a well-formed path off the list is no available page; a listed page is then held to its
// keys. "/users-2/../profile/" would normalise to the permitted profile page, so the path is
// judged as written. The profile page refuses even the own user_id, while the grants and history
// pages demand their identity key. In scopeSearchEncoded the value a+b&c=d must become
// a%2Bb%26c%3Dd, or its & would start a second field c=d.
INSTANTIATE_TEST_SUITE_P(
    Paths, NativeAccountPageRules,
    testing::Values(
        PageCase {"profileTab",
                  "/profile/",
                  {{"tab", "security"}},
                  "https://fleet.example/profile/?tab=security"},
        PageCase {"profileOtherKey",
                  "/profile/",
                  {{"next", "/x/"}},
                  "Only your own account can be opened here."},
        PageCase {"profileOwnUserId",
                  "/profile/",
                  {{"user_id", "101"}},
                  "Only your own account can be opened here."},
        PageCase {"grantsOwn",
                  "/users-2/grants/",
                  {{"user_id", "101"}, {"hide_account", "1"}},
                  "https://fleet.example/users-2/grants/?hide_account=1&user_id=101"},
        PageCase {"grantsOtherUser",
                  "/users-2/grants/",
                  {{"user_id", "102"}},
                  "Only your own account can be opened here."},
        PageCase {"grantsNoUser", "/users-2/grants/", {}, "An own-account identity is required."},
        PageCase {"clientKey",
                  "/users-2/driver-ids/",
                  {{"user_id", "101"}, {"client_id", "4"}},
                  "Only your own account can be opened here."},
        PageCase {"historyOwn",
                  "/website-user-history/",
                  {{"website_user_id", "101"}},
                  "https://fleet.example/website-user-history/?website_user_id=101"},
        PageCase {"historyAction",
                  "/website-user-history/",
                  {{"website_user_id", "101"}, {"action", "download"}},
                  "Only your own account can be opened here."},
        PageCase {"historyOtherKeyOnly",
                  "/website-user-history/",
                  {{"user_id", "101"}},
                  "An own-account identity is required."},
        PageCase {"scopeSearchEncoded",
                  "/users-2/scope-search/",
                  {{"q", "a+b&c=d"}},
                  "https://fleet.example/users-2/scope-search/?q=a%2Bb%26c%3Dd"},
        PageCase {"unlisted", "/users-2/", {}, "That account page is not available."},
        PageCase {
            "otherHost", "//evil.example/profile/", {}, "That account address is not available."},
        PageCase {"climbing", "/users-2/../profile/", {}, "That account address is not available."},
        PageCase {"withQuery", "/profile/?tab=x", {}, "That account address is not available."},
        PageCase {"absolute",
                  "https://fleet.example/profile/",
                  {},
                  "That account address is not available."},
        PageCase {"backslash", "/profile\\", {}, "That account address is not available."}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike a page's query, a form's fields are checked but never become part of the address:
// first_name is accepted and the URL expected is the bare /profile/.
TEST(NativeAccountActionRules, formsNameOnlyTheSignedInUser)
{
    // Gives the URL or the refusal as one string. `url` is handed to value_or by reference and
    // read after failure() has run the lambda, so it already holds the built address.
    const auto action = [](const QString &path, const NativeAccountFields &fields) {
        QString url;
        return failure([&] { url = actionUrl(kRulesOrigin, kOwnIdText, path, fields).toString(); })
            .value_or(url);
    };
    EXPECT_EQ(action("/profile/", {{"first_name", "Ann"}}), "https://fleet.example/profile/");
    // The profile form takes no user id at all; 101 is refused here although it is the signed-in
    // user's own.
    EXPECT_EQ(action("/profile/", {{"user_id", "101"}}),
              "Only your own account can be changed here.");
    EXPECT_EQ(action("/account/delete/", {{"website_user_id", "102"}}),
              "Only your own account can be changed here.");
    // The grant form works the other way round: leaving user_id out is refused just like naming
    // another user, and the next case passes because it names 101.
    EXPECT_EQ(action("/users-2/grant/save/", {{"role", "viewer"}}),
              "Only your own account can be changed here.");
    EXPECT_EQ(action("/users-2/grant/save/", {{"user_id", "101"}}),
              "https://fleet.example/users-2/grant/save/");
    // A page that may be read is not thereby a form that may be sent: the grants page passes
    // pageUrl with this same field and is refused as an action.
    EXPECT_EQ(action("/users-2/grants/", {{"user_id", "101"}}),
              "That account action is not available.");
    EXPECT_EQ(action("/disconnect-github/", {}), "That account action is not available.");
}

// The rules are tried one at a time from a file that passes, so each refusal has a single cause:
// one byte more, one file more, a bad name or the wrong form.
TEST(NativeAccountActionRules, anUploadIsOneSmallNamedDocument)
{
    const QString path = QStringLiteral("/users-2/qualification/save/");
    const QString refused = QStringLiteral("Choose one qualification document smaller than 25 MB.");
    // 25 * 1024 * 1024 = 26,214,400 bytes, the largest size accepted. The limit itself still
    // passes, despite the message saying "smaller than", and one byte more doesn't.
    const NativeAccountFile largest {"ignored", "licence.pdf", QByteArray(26'214'400, 'x')};
    EXPECT_EQ(failure([&] { checkUpload(path, {largest}); }), std::nullopt);
    // A qualification can be saved without a document, so an empty list is no failure.
    EXPECT_EQ(failure([&] { checkUpload(path, {}); }), std::nullopt);
    // A copy, so that `largest` keeps its size for the two-file case below. QByteArray shares its
    // data until the append, which gives `larger` its own 26,214,401 bytes.
    NativeAccountFile larger = largest;
    larger.bytes.append('x');
    EXPECT_EQ(failure([&] { checkUpload(path, {larger}); }), refused);
    // Both files are within the limit on their own; their number is what is refused.
    EXPECT_EQ(failure([&] { checkUpload(path, {largest, largest}); }), refused);
    // The name is judged too: a control character, no name at all and a name of 256 characters are
    // each refused, though the content is a single byte.
    EXPECT_EQ(failure([&] { checkUpload(path, {{"f", "a\tb.pdf", "x"}}); }), refused);
    EXPECT_EQ(failure([&] { checkUpload(path, {{"f", "", "x"}}); }), refused);
    EXPECT_EQ(failure([&] { checkUpload(path, {{"f", QString(256, 'a'), "x"}}); }), refused);
    // The same kind of file on a form that takes no document. The refusal has the same wording as
    // a bad file's, so the message alone doesn't tell which rule was broken.
    EXPECT_EQ(failure([&] {
                  checkUpload("/users-2/driver-id/save/", {{"f", "a", "x"}});
              }),
              refused);
}

// A redirect is followed when it leads to a profile tab or the deletion page on the very same
// origin. Anything else counts as a lost session, including own pages that may be opened directly,
// such as the grants page.
TEST(NativeAccountRedirectRules, onlyOwnProfileTabsAndTheDeletionAreFollowed)
{
    // `followed` is the number of redirects already taken before this one. The target is resolved
    // against the origin first, so the tests can write it the way a Location header may have it,
    // relative or absolute.
    const auto hop = [](const char *target, int followed = 0) -> QString {
        QString url;
        return failure([&] {
                   url = pageRedirect(kRulesOrigin, kRulesOrigin.resolved(QUrl(target)), followed)
                             .toString();
               })
            .value_or(url);
    };
    const QString refused = QStringLiteral("Your account session needs to be reopened.");
    EXPECT_EQ(hop("/profile/?tab=security"), "https://fleet.example/profile/?tab=security");
    EXPECT_EQ(hop("/account-deleted/"), "https://fleet.example/account-deleted/");
    // With two redirects behind it a third is still followed, and with three behind it the next is
    // refused, so a chain ends after three hops even if each target is permitted.
    EXPECT_EQ(hop("/profile/?tab=security", 2), "https://fleet.example/profile/?tab=security");
    EXPECT_EQ(hop("/profile/?tab=security", 3), refused);
    // The permitted tab key doesn't carry others with it: one more key, here next, spoils the
    // whole target.
    EXPECT_EQ(hop("/profile/?tab=a&next=/x/"), refused);
    EXPECT_EQ(hop("/users-2/grants/"), refused);
    EXPECT_EQ(hop("/login/?next=/profile/"), refused);
    EXPECT_EQ(hop("https://evil.example/profile/"), refused);
    // From here each target differs from a permitted one in a single part: the scheme, the port, a
    // user name, and last a fragment. Comparing the host alone would let all four through.
    EXPECT_EQ(hop("http://fleet.example/profile/"), refused);
    EXPECT_EQ(hop("https://fleet.example:8443/profile/"), refused);
    EXPECT_EQ(hop("https://me@fleet.example/profile/"), refused);
    EXPECT_EQ(hop("/profile/#top"), refused);
    // Caught by hand because failure() keeps the message alone, and here the flags on the
    // exception matter.
    try {
        pageRedirect(kRulesOrigin, std::nullopt, 0);
        FAIL() << "a redirect without a location was followed";
    } catch (const NativeAccountException &error) {
        // A missing location is reported as an expired session and without a status code. An
        // answer refused by checkNativeAccountResponse is the reverse: it carries its status and
        // isn't marked as expired.
        EXPECT_TRUE(error.sessionExpired());
        EXPECT_EQ(error.statusCode(), std::nullopt);
    }
}

// A malformed or missing cookie gives nullopt and not an error, so a caller can tell "no new
// session" from a new one without catching anything.
TEST(NativeAccountRotationRules, theFirstWellFormedSessionCookieIsTheRotation)
{
    EXPECT_EQ(rotatedSession("sessionid=abcdefgh12345678; Path=/; HttpOnly"), "abcdefgh12345678");
    // Several cookies can arrive joined in one header value by a comma. The session is found
    // behind the first cookie, and its capitals are kept as sent.
    EXPECT_EQ(rotatedSession("csrftoken=x; Path=/, sessionid=ABCDEFGH12345678"),
              "ABCDEFGH12345678");
    EXPECT_EQ(rotatedSession("sessionid=short; Path=/"), std::nullopt);
    // The cookie's name has to match as a whole; a search for "sessionid=" anywhere in the text
    // would wrongly find this one.
    EXPECT_EQ(rotatedSession("oldsessionid=abcdefgh12345678; Path=/"), std::nullopt);
    // 16 characters, as many as in the accepted values, so it is the dash that disqualifies it and
    // not the length.
    EXPECT_EQ(rotatedSession("sessionid=abcdefgh-2345678; Path=/"), std::nullopt);
    EXPECT_EQ(rotatedSession(""), std::nullopt);
    // Two exact lengths are valid, 32 and 64, not the range between them: 48 letters fail. The
    // last value has 31 + 1 = 32 characters and fails for its dash.
    EXPECT_TRUE(isCsrfToken(QString(32, 'a')));
    EXPECT_TRUE(isCsrfToken(QString(64, '7')));
    EXPECT_FALSE(isCsrfToken(QString(48, 'a')));
    EXPECT_FALSE(isCsrfToken(QString(31, 'a') + '-'));
}

// The own origin is held to more than other hosts are: there a document must lie under /media/ or
// /static/, so that a page such as /profile/ can't pass for one, while another host may use any
// path as long as it is https.
TEST(NativeAccountMediaRules, documentsComeFromMediaFoldersOrOtherHttpsHosts)
{
    const auto ok = [](const char *url) {
        return nativeAccountMediaIsAcceptable(QUrl(QString::fromUtf8(url)), kRulesOrigin);
    };
    EXPECT_TRUE(ok("https://fleet.example/media/q/licence.pdf"));
    EXPECT_TRUE(ok("https://fleet.example/static/img/logo.png"));
    EXPECT_TRUE(ok("https://cdn.example/any/where.pdf"));
    EXPECT_FALSE(ok("https://fleet.example/profile/"));
    EXPECT_FALSE(ok("http://fleet.example/media/a.pdf"));
    // User info and fragments are refused on other hosts as well.
    EXPECT_FALSE(ok("https://me@cdn.example/a.pdf"));
    EXPECT_FALSE(ok("https://cdn.example/a.pdf#page=2"));
    // %2E%2E is an encoded "..", which would lead from /media/ to /profile/. The prefix alone
    // therefore isn't enough, and the encoded backslash %5C in the next case is refused in the
    // same way.
    EXPECT_FALSE(ok("https://fleet.example/media/%2E%2E/profile/"));
    EXPECT_FALSE(ok("https://fleet.example/media/a%5Cb.pdf"));
    EXPECT_FALSE(ok("data:application/pdf;base64,AAAA"));
}

// Being acceptable media isn't enough to be offered: the element must also be a card photo, the
// signature, or an image or link in a question's body.
TEST(NativeAccountMediaRules, anAnswersPageOffersItsPhotosSignatureAndDocuments)
{
    const QUrl base(QStringLiteral(
        "https://fleet.example/asset-usage-history-answers/?pre_start_history_id=7"));
    // The fragment mixes wanted media with near misses. 1.jpg appears twice, as a photo and as a
    // link; the empty href would resolve to the page itself; and not-offered.jpg lies in a media
    // folder but outside any of the places that count.
    const QString page = QStringLiteral(
        "<img class='card-img-top' src='/media/p/1.jpg'>"
        "<div class='question-body'><img src='/media/p/2.jpg'><a href='/media/p/1.jpg'>again</a>"
        "<a href='https://cdn.example/doc.pdf'>doc</a><a href='/profile/'>not media</a>"
        "<a href='mailto:a@b.example'>mail</a><a href=''>empty</a></div>"
        "<img alt='Signature Image' src='/media/s/sig.png'>"
        "<img src='/media/not-offered.jpg'>");
    // Four addresses, in page order, each made absolute. The second mention of 1.jpg adds nothing.
    EXPECT_EQ(offeredNativeAccountMedia(page, base),
              (QList<QUrl> {QUrl("https://fleet.example/media/p/1.jpg"),
                            QUrl("https://fleet.example/media/p/2.jpg"),
                            QUrl("https://cdn.example/doc.pdf"),
                            QUrl("https://fleet.example/media/s/sig.png")}));
}

// The address of the page decides which of its links count, so the same function is given a
// qualifications page, a history page and a page that offers nothing.
TEST(NativeAccountMediaRules, sectionPagesOfferTheirDocumentsAndPrestartRecords)
{
    // Two conditions have to meet: 1.pdf is a media file inside the meta line, /users-2/x/ is
    // inside it but no media, and outside.pdf is media but lies outside it.
    const std::optional<HtmlDocument> qualifications = HtmlDocument::parseWithin(QStringLiteral(
        "<div class='u2-qual__meta'><a href='/media/q/1.pdf'>1</a><a href='/users-2/x/'>x</a></div>"
        "<a href='/media/q/outside.pdf'>outside the meta line</a>"));
    EXPECT_EQ(offeredPageMedia(*qualifications,
                               kRulesOrigin.resolved(QUrl("/users-2/qualifications/?user_id=101")),
                               kRulesOrigin),
              QList<QUrl> {QUrl("https://fleet.example/media/q/1.pdf")});

    // A pre-start record is a page and not a media file, so it has a rule of its own: the own
    // origin, a plain number as the id, and no foreign key. return_to is tolerated, user_id isn't,
    // and 012 fails for its leading zero.
    const std::optional<HtmlDocument> history = HtmlDocument::parseWithin(QStringLiteral(
        "<a href='/asset-usage-history-answers/?pre_start_history_id=12&return_to=/x/'>ok</a>"
        "<a href='/asset-usage-history-answers/?pre_start_history_id=012'>leading zero</a>"
        "<a href='/asset-usage-history-answers/?pre_start_history_id=5&user_id=9'>key</a>"
        "<a "
        "href='https://evil.example/asset-usage-history-answers/?pre_start_history_id=5'>host</a>"
        "<a href='mailto:fleet@example.com'>mail</a><a href='tel:+61400000000'>call</a>"));
    // The address is offered whole, with return_to still in it.
    EXPECT_EQ(
        offeredPageMedia(*history,
                         kRulesOrigin.resolved(QUrl("/website-user-history/?website_user_id=101")),
                         kRulesOrigin),
        QList<QUrl> {QUrl("https://fleet.example/asset-usage-history-answers/"
                          "?pre_start_history_id=12&return_to=/x/")});
    // The very document that offered a record above offers nothing as the profile page.
    EXPECT_TRUE(offeredPageMedia(*history, kRulesOrigin.resolved(QUrl("/profile/")), kRulesOrigin)
                    .isEmpty());
}

// The query must hold exactly the two keys with the own id. Without the action it is the history
// page itself, and one key more, x=1, makes it something else.
TEST(NativeAccountDownloadRules, historyDownloadsAreExactlyTheOwnOne)
{
    // Resolving leaves an absolute address as it is, so the case on another host keeps that host
    // and is refused for it.
    const auto isHistory = [](const char *url) {
        return isHistoryDownload(kRulesOrigin.resolved(QUrl(url)), kRulesOrigin, kOwnIdText);
    };
    EXPECT_TRUE(isHistory("/website-user-history/?website_user_id=101&action=download"));
    EXPECT_FALSE(isHistory("/website-user-history/?website_user_id=102&action=download"));
    EXPECT_FALSE(isHistory("/website-user-history/?website_user_id=101&action=download&x=1"));
    EXPECT_FALSE(isHistory("/website-user-history/?website_user_id=101"));
    EXPECT_FALSE(isHistory("https://cdn.example/website-user-history/"
                           "?website_user_id=101&action=download"));
    // Different keys in a query are fine, but the same key twice is refused, and so is plain http.
    EXPECT_TRUE(isDownloadableUrl(QUrl("https://cdn.example/a.pdf?x=1&y=2")));
    EXPECT_FALSE(isDownloadableUrl(QUrl("https://cdn.example/a.pdf?x=1&x=2")));
    EXPECT_FALSE(isDownloadableUrl(QUrl("http://cdn.example/a.pdf")));
}

// A Content-Disposition header with the address it came from, and the name the file should be
// saved under.
struct FileNameCase
{
    const char *name;
    // Raw header bytes, since an extended name carries its own charset and percent encoding that
    // the function has to undo.
    QByteArray disposition;
    // Its last segment is used when the header is empty, as in fromPath. Where a header does name
    // a file but the name is refused, the result is account-document and not the "x" this address
    // ends in.
    QString url;
    QString expected;
};

class NativeAccountFileNames : public testing::TestWithParam<FileNameCase>
{
};

// Each result must be a bare file name: no folder, no control characters, not hidden, and never
// empty, because account-document stands in when nothing usable is left.
TEST_P(NativeAccountFileNames, areSafeToSaveAsTheyStand)
{
    const FileNameCase &c = GetParam();
    EXPECT_EQ(nativeAccountDownloadFileName(c.disposition, QUrl(c.url)), c.expected);
}

// The extended name wins over the plain one wherever it stands, unless its bytes aren't valid
// UTF-8, as with %FF%FE. Folders are cut off, so ../../a.pdf becomes a.pdf. Control characters are
// dropped: a, tab, b, delete, newline, c gives abc.pdf. The length limit is 255 characters
// including the ending: 251 + 4 = 255 is kept, while 296 + 4 = 300 is given up for
// account-document and not shortened.
INSTANTIATE_TEST_SUITE_P(
    Names, NativeAccountFileNames,
    testing::Values(
        FileNameCase {"extended",
                      "attachment; filename=\"resume.pdf\"; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf",
                      "https://h.example/media/x", QString::fromUtf8("résumé.pdf")},
        FileNameCase {"extendedCase", "ATTACHMENT; FILENAME*=utf-8''a%20b.pdf",
                      "https://h.example/media/x", "a b.pdf"},
        FileNameCase {"extendedInvalidFallsBack",
                      "attachment; filename*=UTF-8''%FF%FE.pdf; filename=\"plain.pdf\"",
                      "https://h.example/media/x", "plain.pdf"},
        FileNameCase {"quoted", "inline; filename=\"licence 2024.pdf\"",
                      "https://h.example/media/x", "licence 2024.pdf"},
        FileNameCase {"bare", "attachment; filename=report.csv; size=3",
                      "https://h.example/media/x", "report.csv"},
        FileNameCase {"climbing", "attachment; filename=\"../../a.pdf\"",
                      "https://h.example/media/x", "a.pdf"},
        FileNameCase {"windowsPath", "attachment; filename=\"C:\\\\Users\\\\me\\\\b.pdf\"",
                      "https://h.example/media/x", "b.pdf"},
        FileNameCase {"controls", "attachment; filename*=UTF-8''a%09b%7F%0Ac.pdf",
                      "https://h.example/media/x", "abc.pdf"},
        FileNameCase {"tooLong", "attachment; filename=\"" + QByteArray(296, 'a') + ".pdf\"",
                      "https://h.example/media/x", "account-document"},
        FileNameCase {"longest", "attachment; filename=\"" + QByteArray(251, 'a') + ".pdf\"",
                      "https://h.example/media/x", QString(251, 'a') + ".pdf"},
        FileNameCase {"dotDot", "attachment; filename=\"..\"", "https://h.example/media/x",
                      "account-document"},
        FileNameCase {"dot", "attachment; filename=\".\"", "https://h.example/media/x",
                      "account-document"},
        FileNameCase {"hidden", "attachment; filename=\".bashrc\"", "https://h.example/media/x",
                      "account-document"},
        FileNameCase {"blank", "attachment; filename=\"  \"", "https://h.example/media/x",
                      "account-document"},
        FileNameCase {"fromPath", "", "https://h.example/media/q/licence%20scan.png",
                      "licence scan.png"},
        FileNameCase {"folderPath", "", "https://h.example/media/q/", "account-document"},
        FileNameCase {"noPath", "", "https://h.example", "account-document"}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds an answer as the transport would hand it over, with the header name in lower case.
NativeAccountResponse answer(int status, QByteArray contentType, QString body)
{
    NativeAccountResponse response;
    response.statusCode = status;
    // An empty type leaves the header out altogether, which is how the 204 answer below is formed.
    if (!contentType.isEmpty())
        response.headers.insert("content-type", contentType);
    response.body = std::move(body);
    return response;
}

TEST(NativeAccountChangeResponses, onlyPagesPassAndCodesBecomeSentences)
{
    const QString generic
        = QStringLiteral("This account section could not be updated. Please try again.");
    // No expected message means that the answer must pass.
    struct Case
    {
        NativeAccountResponse response;
        std::optional<QString> expected;
    };
    // A status of 200 proves nothing by itself: JSON is refused even when it says ok, and
    // duplicate_tag arrives with 200 too. HTML isn't enough either, as the 500 page shows. Known
    // codes get a sentence of their own. An unknown code, a number, or an array in place of an
    // object gets the general sentence, so the raw code never reaches the user.
    const QList<Case> cases {
        {answer(200, "text/html; charset=utf-8", "<p>ok</p>"), std::nullopt},
        {answer(204, {}, {}), std::nullopt},
        {answer(200, "application/json", R"({"ok": true})"), generic},
        {answer(200, "application/json", R"({"error": "duplicate_tag"})"),
         "This driver-ID tag is already assigned to another user."},
        {answer(403, "application/json", R"({"error": "denied_grant"})"),
         "You no longer have permission to make this change."},
        {answer(400, "application/json", R"({"error": "duplicate_grant"})"),
         "A permission already exists for this scope. Edit it instead."},
        {answer(400, "application/json", R"({"error": "invalid_expiry"})"),
         "Choose a valid expiry date and time."},
        {answer(400, "application/json", R"({"error": "invalid_lasts"})"),
         "Choose how long the permission lasts."},
        {answer(404, "application/json", R"({"error": "grant_not_found"})"),
         "This record has changed. Refresh and try again."},
        {answer(400, "application/json", R"({"error": "denied_scope_42"})"), generic},
        {answer(400, "application/json", R"({"error": 7})"), generic},
        {answer(400, "application/json", R"(["error"])"), generic},
        {answer(500, "text/html", "<h1>Server Error</h1>"), generic},
    };
    for (const Case &c : cases) {
        std::optional<int> status;
        // Two catches are nested: the inner one notes the status and the expiry flag, then
        // rethrows so that failure() can still take the message.
        const std::optional<QString> failed = failure([&] {
            try {
                checkNativeAccountResponse(c.response);
            } catch (const NativeAccountException &error) {
                status = error.statusCode();
                EXPECT_FALSE(error.sessionExpired());
                throw;
            }
        });
        EXPECT_EQ(failed, c.expected) << c.response.body.toStdString();
        // A refusal carries the answer's own status, even when that is 200.
        if (failed) {
            EXPECT_EQ(status, c.response.statusCode);
        }
    }
}

// Pages that are read and forms that change them have separate paths, and a section may have one
// without the other: history can be read but not changed, and security has no page here.
TEST(NativeAccountSectionPaths, eachSectionReadsAndChangesItsOwnPages)
{
    using S = NativeAccountSection;
    EXPECT_EQ(nativeAccountSectionPath(S::permissions), "/users-2/grants/");
    EXPECT_EQ(nativeAccountSectionPath(S::history), "/website-user-history/");
    // The numeric id becomes text under the key that the section's page demands. Swapping user_id
    // and website_user_id would make pageUrl refuse the page for want of an identity.
    EXPECT_EQ(nativeAccountSectionQuery(S::permissions, 101),
              (NativeAccountFields {{"user_id", "101"}, {"hide_account", "1"}}));
    EXPECT_EQ(nativeAccountSectionQuery(S::history, 101),
              (NativeAccountFields {{"website_user_id", "101"}}));
    // The form's path has the singular driver-id, while the page listing them is
    // /users-2/driver-ids/, so one can't be derived by adding "save" to the other.
    EXPECT_EQ(nativeAccountMutationPath(S::driverIds, u"save"), "/users-2/driver-id/save/");
    EXPECT_EQ(nativeAccountMutationPath(S::qualifications, u"delete"),
              "/users-2/qualification/delete/");
    EXPECT_EQ(nativeAccountRowIdField(S::driverIds), "driverid_id");
    // No row of the history can be changed, so there is no id field to send.
    EXPECT_EQ(nativeAccountRowIdField(S::history), std::nullopt);
    EXPECT_EQ(nativeAccountSectionTitle(S::driverIds), "Driver IDs");
    EXPECT_EQ(nativeAccountSectionTitle(S::profile), "My account");
    EXPECT_EQ(nativeAccountAddLabel(S::qualifications), "Add qualification");
    EXPECT_EQ(failure([] { nativeAccountSectionPath(S::security); }),
              "This account section is unavailable.");
    EXPECT_EQ(failure([] { nativeAccountMutationPath(S::history, u"save"); }),
              "This account section cannot be changed.");
    // The section can be changed but the action is unknown. It gets the same message as a section
    // that can't be changed, so no path is built from unchecked text.
    EXPECT_EQ(failure([] { nativeAccountMutationPath(S::permissions, u"purge"); }),
              "This account section cannot be changed.");
}

} // namespace
