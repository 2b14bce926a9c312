// The profile-preferences page scripts in real pages of the demo platform:
// a read, a theme change that settles as the saves it started do, and a
// client change through the page's own form.
#include "app/profile/profile_preference_scripts.h"
#include "app/profile/profile_preferences.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/routes/profile_routes.h"

#include <gtest/gtest.h>

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

using namespace std::chrono_literals;

// Runs the profile-preference scripts inside a real web engine page that carries a demo platform
// session in its cookies. A test signs in first, then readAt loads a page and returns its
// preferences with a stamp and a document id. The stamp goes back with a change through apply, and
// the document id goes to settled, which waits for the saves that change started. A read belongs
// to the document it came from, so a test reads again after a reload or an accepted change.
QCoro::Task<bool> loadPage(QWebEnginePage *page, QUrl url)
{
    page->load(url);
    const std::optional<bool> loaded
        = co_await waitForSignal(page, &QWebEnginePage::loadFinished, std::chrono::seconds(30));
    // A load that reports failure and one that outlasts the thirty seconds both come back as
    // false.
    co_return loaded.value_or(false);
}

class ProfilePreferenceScriptsTest : public DemoPlatformTest
{
protected:
    // Has to run before the first load, since the page is recognised by the cookies its profile
    // holds at that moment.
    void signIn(qint64 websiteUserId)
    {
        const DemoState::Session session = demo().signIn(websiteUserId);
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            profile.cookieStore()->setCookie(cookie, demo().origin());
    }

    QUrl at(const char *path) const { return demo().origin().resolved(QUrl(QLatin1String(path))); }
    QString origin() const { return demo().origin().toString(); }

    QVariant evaluate(const QString &script)
    {
        // The script's own limit is five seconds shorter than the wait around it, so a slow script
        // ends with its own answer before the outer wait gives up.
        return awaitTask(evaluateProfileScript(&page, script, 20s), 25s);
    }

    // The page's preferences once its menus are bound (the read is null
    // while the page is still setting itself up).
    ProfilePreferences readAt(const char *path)
    {
        // A fatal assertion cannot be used here because the method returns a value, so a failed
        // load is recorded and the read still goes on.
        EXPECT_TRUE(awaitTask(loadPage(&page, at(path)), 40s));
        QVariant answer;
        awaitCondition(
            [&] {
                // Asked again until the answer is a map. If that does not happen within the limit,
                // the last answer goes to fromMessage, which refuses it with an exception.
                answer = evaluate(readProfilePreferencesScriptForOrigin(origin()));
                return answer.typeId() == QMetaType::QVariantMap;
            },
            20s);
        return ProfilePreferences::fromMessage(answer, demo().origin());
    }

    // True means the page accepted the change, not that it was saved; settled tells that. An
    // answer other than a plain true counts as a refusal.
    bool apply(const ProfilePreferences &read, const QString &kind, const QString &value)
    {
        return evaluate(applyProfilePreferenceScriptForOrigin(origin(), kind, read.stamp(), value))
            == QVariant(true);
    }

    // The raw answer is handed back so that a test can tell an explicit false from no answer.
    QVariant settled(const QString &documentId)
    {
        return awaitTask(
            evaluateAsyncProfileScript(
                &page, waitProfilePreferenceScriptForOrigin(origin(), documentId), 20s),
            25s);
    }

    DemoProfilePreferences &platform() { return demo().state().feature<DemoProfilePreferences>(); }

    QWebEngineProfile profile;
    // Declared after the profile so that it is destroyed before it; a web engine page must not
    // outlive its profile.
    QWebEnginePage page {&profile};
};

} // namespace

TEST_F(ProfilePreferenceScriptsTest, aThemeChangeSettlesAsTheSavesItStartedDo)
{
    signIn(DemoPlatformFixture::kDemoManagerId);
    const ProfilePreferences read = readAt("/profile/");
    EXPECT_EQ(read.themes(), (QStringList {"light", "dark", "glass"}));
    EXPECT_EQ(read.theme(), QStringLiteral("light"));
    EXPECT_FALSE(read.hasClients()) << "the manager works for one client";

    ASSERT_TRUE(apply(read, QStringLiteral("theme"), QStringLiteral("dark")));
    EXPECT_EQ(settled(read.documentId()), QVariant(true));
    EXPECT_EQ(platform().themeOf(DemoPlatformFixture::kDemoManagerId), u"dark");
    EXPECT_EQ(settled(QStringLiteral("preferences-another")), QVariant(false))
        << "the wait answers only for its own document";

    // The page changed since that read: its stamp is refused.
    EXPECT_FALSE(apply(read, QStringLiteral("theme"), QStringLiteral("glass")));
    EXPECT_FALSE(apply(read, QStringLiteral("colour"), QStringLiteral("glass")));

    // The platform now answers theme saves with an error, and this stays in force to the end of
    // the test. The change to glass is still accepted by the page, but settles as false and the
    // platform keeps dark.
    platform().themeSaveFailure = 500;
    const ProfilePreferences again = readAt("/profile/");
    EXPECT_EQ(again.theme(), QStringLiteral("dark"));
    EXPECT_NE(again.documentId(), read.documentId()) << "a new document, a new page global";
    ASSERT_TRUE(apply(again, QStringLiteral("theme"), QStringLiteral("glass")));
    EXPECT_EQ(settled(again.documentId()), QVariant(false));
    EXPECT_EQ(platform().themeOf(DemoPlatformFixture::kDemoManagerId), u"dark");

    // A page whose selector saves some other way starts no save, and
    // nothing says the change failed.
    const ProfilePreferences quiet = readAt("/profile/");
    // A cloned element carries its attributes but not the listeners added by script, so the
    // replaced selector starts no save. Saves would still fail here, so the true below shows that
    // none was waited for. The closing true gives the script a simple result.
    evaluate(QStringLiteral("var select = document.querySelector('select.theme-selector');"
                            "select.replaceWith(select.cloneNode(true)); true"));
    ASSERT_TRUE(apply(quiet, QStringLiteral("theme"), QStringLiteral("light")));
    EXPECT_EQ(settled(quiet.documentId()), QVariant(true));
}

TEST_F(ProfilePreferenceScriptsTest, theScriptStaysOutOfOtherOriginsAndSignInPages)
{
    signIn(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(awaitTask(loadPage(&page, at("/guides/")), 40s));
    // The page is on the platform's origin while the script is built for another one. It answers
    // false and must leave no global behind, which the next check looks for.
    EXPECT_EQ(
        evaluate(readProfilePreferencesScriptForOrigin(QStringLiteral("https://other.example"))),
        QVariant(false));
    EXPECT_EQ(evaluate(QStringLiteral("typeof window.__corvessenProfilePreferences")),
              QVariant(QStringLiteral("undefined")));

    ASSERT_TRUE(awaitTask(loadPage(&page, at("/chrome-test/login/")), 40s));
    const QVariant onSignIn = evaluate(readProfilePreferencesScriptForOrigin(origin()));
    EXPECT_NE(onSignIn.typeId(), QMetaType::QVariantMap) << "null on a sign-in page";
}

TEST_F(ProfilePreferenceScriptsTest, aClientChangeSubmitsThePagesOwnFormOnce)
{
    signIn(DemoPlatformFixture::kDemoAdminId);
    const ProfilePreferences read = readAt("/guides/");
    ASSERT_GE(read.clients().size(), 2);
    const ProfileClientOption chosen = read.clients().at(1);
    // The choice has to differ from the current client, or the checks below would hold without a
    // change.
    EXPECT_FALSE(chosen.selected);

    // The form's submission navigates the page, and a load started before
    // that navigation ends would be cut short by it.
    QObject counting;
    int loadsEnded = 0;
    // Connected after the first load has ended and before the change, so the count covers what the
    // submission causes. The page outlives this test body, and the context object cuts the
    // connection when the body ends.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &counting,
                     [&loadsEnded] { ++loadsEnded; });
    ASSERT_TRUE(apply(read, QStringLiteral("client"), chosen.value));
    EXPECT_TRUE(awaitCondition(
        [&] { return platform().clients.value(DemoPlatformFixture::kDemoAdminId) == chosen.value; },
        20s));
    // The platform records the client before the navigation ends, so both waits are needed before
    // the page is loaded again.
    ASSERT_TRUE(awaitCondition([&] { return loadsEnded > 0; }, 20s));
    const ProfilePreferences after = readAt("/guides/");
    EXPECT_EQ(after.selectedClientLabel(), chosen.label);
}
