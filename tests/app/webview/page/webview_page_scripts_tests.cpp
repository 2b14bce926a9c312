// Page scripts and script handlers against the real web engine and the demo
// platform: what a platform page's bridge calls reach, what other pages and
// sub-frames cannot reach, and the scanner behind "scan".
#include "app/auth/web_cookie_store.h"
#include "app/bridges/scanner_bridge.h"
#include "app/bridges/scanner_screen.h"
#include "app/config/config.h"
#include "app/prestart/cache/wallpaper_cache.h"
#include "app/webview/webview_page_scripts.h"
#include "platform/directories/app_directories.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/ui_engine.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// What the handlers told the page host.
struct ScriptReports
{
    QList<QColor> topColours;
    QList<CVTheme> themes;
    QList<QPair<QUrl, std::optional<QString>>> isolatedUsers;
    QStringList scanTypes;
    QList<QVariantMap> chromeMessages;
};

// Every directory inside one temporary folder.
class TemporaryDirectories : public AppDirectories
{
public:
    explicit TemporaryDirectories(QString root)
        : m_root(std::move(root))
    { }
    QString applicationSupport() const override { return m_root; }
    QString documents() const override { return m_root; }
    QString temporary() const override { return m_root; }

private:
    QString m_root;
};

// One page on a private off-the-record profile, signed in to the demo
// platform on both of the addresses it answers: its own origin, and
// "localhost", which serves the same pages but is not the platform.
class PageScriptsTest : public DemoPlatformTest
{
protected:
    // The theme starts as dark so that a page asking for light leaves a visible trace when it is
    // obeyed, and none when it is refused. The scanner is replaced by a canned answer, which
    // records the requested type and returns CV-123.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        platformTheme().setValue(CVTheme::dark);
        ScannerScreen::setTestAnswer([this](const QString &type) -> std::optional<QString> {
            reports.scanTypes.append(type);
            return QStringLiteral("CV-123");
        });
        profile = new QWebEngineProfile;
        cookies = new WebCookieStore(profile, profile);
        const DemoState::Session session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session)) {
            // Both addresses get the session, so a refusal on localhost comes from its origin and
            // not from a missing sign-in.
            ASSERT_TRUE(awaitTask(cookies->setCookie(cookie, demo().origin())));
            ASSERT_TRUE(awaitTask(cookies->setCookie(cookie, otherOrigin())));
        }
        context = std::make_unique<QWidget>();
    }

    // The order matters: the scripts use the page, and a QWebEngineProfile has to outlive its
    // pages. The scanner answer captures this fixture, so it is cleared before anything else goes.
    // Deleting null does nothing, which covers a test that never calls open().
    void TearDown() override
    {
        ScannerScreen::setTestAnswer({});
        delete scripts;
        delete page;
        delete profile;
        platformTheme().setValue(std::nullopt);
    }

    QUrl otherOrigin() const
    {
        QUrl url = demo().origin();
        url.setHost(QStringLiteral("localhost"));
        return url;
    }

    // Creates the page and its scripts but loads nothing; load() comes next. Call it once per
    // test, because the raw pointers that TearDown() deletes would be overwritten by a second
    // call.
    void open(WebSessionProfile sessionProfile = WebSessionProfile::primary(),
              bool workspace = true)
    {
        page = new QWebEnginePage(profile);
        scripts = new WebviewPageScripts(
            page,
            {.config = CorvessenConfig::fromBuild(),
             .workspacePage = workspace,
             .profile = std::move(sessionProfile),
             .currentUrl = {},
             .onTopColour = [this](const QColor &colour) { reports.topColours.append(colour); },
             .onTheme = [this](CVTheme theme) { reports.themes.append(theme); },
             .onOpenIsolatedUser =
                 [this](const QUrl &url, const std::optional<QString> &label) {
                     reports.isolatedUsers.append({url, label});
                 },
             .onDesktopChromeMessage =
                 [this](const QVariantMap &message) {
                     reports.chromeMessages.append(message);
                     return true;
                 },
             .context = context.get()});
        QObject::connect(page, &QWebEnginePage::loadFinished, page,
                         [this](bool ok) { loaded = ok; });
    }

    void load(const QUrl &origin, const QString &pathAndQuery)
    {
        // Cleared before the load starts, since the result of an earlier load would otherwise end
        // the wait at once.
        loaded.reset();
        page->load(origin.resolved(QUrl(pathAndQuery)));
        ASSERT_TRUE(awaitCondition([this] { return loaded.has_value(); }, kPageLimit));
        ASSERT_TRUE(*loaded);
    }

    // Turns the asynchronous runJavaScript into a blocking call. The shared pointer keeps the slot
    // alive for an answer that arrives after the time limit, and the optional inside tells no
    // answer yet from an answer that is itself an invalid QVariant, as for undefined. MainWorld
    // lets the script see the page's own globals, such as the bridge. A timeout fails the test and
    // yields an invalid QVariant.
    QVariant evaluate(const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        page->runJavaScript(script, QWebEngineScript::MainWorld,
                            [result](const QVariant &value) { *result = value; });
        EXPECT_TRUE(awaitCondition([result] { return result->has_value(); }, kPageLimit));
        return result->value_or(QVariant());
    }

    // The text of an element once the page has written something other than
    // "pending" into it.
    QString written(const QString &id,
                    const QString &documentExpression = QStringLiteral("document"))
    {
        // A document or element that is not there yet counts as pending, so the wait also covers a
        // frame still loading. Both placeholders are filled by one arg() call, which keeps a
        // percent sign in the first text from being taken for the second placeholder.
        const QString script
            = QStringLiteral("(function () { var d = %1; var e = d && d.getElementById('%2');"
                             " return e ? e.textContent : 'pending'; })()")
                  .arg(documentExpression, id);
        QString text;
        awaitCondition(
            [&] {
                text = evaluate(script).toString();
                return text != u"pending";
            },
            kPageLimit);
        return text;
    }

    // Calls a handler through the page's bridge and returns its answer as
    // JSON text ("null" for no answer).
    QString call(const QString &name, const QString &argumentJs)
    {
        // runJavaScript does not wait for a promise, so the answer is parked in window.__answer
        // and polled. Resetting it to pending first keeps the answer of an earlier call from being
        // read. With scan and {type: 7} the script runs call('scan', {type: 7}); with an empty
        // argument it runs call('scan') and passes nothing at all. A text answer arrives in JSON
        // quotes, so it cannot be mistaken for the bare word pending.
        evaluate(
            QStringLiteral("window.__answer = 'pending';"
                           "window.__corvessenBridge.call('%1'%2).then(function (v) {"
                           " window.__answer = JSON.stringify(v === undefined ? null : v); });")
                .arg(name, argumentJs.isEmpty() ? QString() : QStringLiteral(", ") + argumentJs));
        QString answer;
        awaitCondition(
            [&] {
                answer = evaluate(QStringLiteral("window.__answer")).toString();
                return answer != u"pending";
            },
            kPageLimit);
        return answer;
    }

    static WebSessionProfile isolatedProfile()
    {
        return {.id = QStringLiteral("isolated-7"),
                .isPrimary = false,
                .websiteUserId = 7,
                .label = QStringLiteral("Fleet Admin"),
                .email = std::nullopt,
                .accentColor = QColor(Qt::darkGreen)};
    }

    ScriptReports reports;
    QWebEngineProfile *profile = nullptr;
    WebCookieStore *cookies = nullptr;
    QWebEnginePage *page = nullptr;
    WebviewPageScripts *scripts = nullptr;
    std::unique_ptr<QWidget> context;
    // Empty while a load is under way, then whether it succeeded.
    std::optional<bool> loaded;
};

// Without auto=0 the demo page calls the handlers itself on loading and writes each answer into
// the element named after the handler, so the first checks only read the page.
TEST_F(PageScriptsTest, PlatformBridgePageReachesEveryHandler)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?theme=light"));

    EXPECT_EQ(written(QStringLiteral("bridge-status")), QStringLiteral("present"));
    EXPECT_EQ(written(QStringLiteral("scan")), QStringLiteral(R"({"value":"CV-123"})"));
    EXPECT_EQ(reports.scanTypes, QStringList {QStringLiteral("qr")});
    EXPECT_EQ(written(QStringLiteral("topColorChanged")), QStringLiteral("null"));
    EXPECT_EQ(reports.topColours, QList<QColor> {QColor(18, 52, 86)});
    EXPECT_EQ(written(QStringLiteral("themeChanged")), QStringLiteral("null"));
    EXPECT_EQ(platformTheme().value(), CVTheme::light);
    EXPECT_TRUE(reports.themes.isEmpty()) << "the primary profile sets the app theme instead";
    EXPECT_EQ(written(QStringLiteral("wallpaperChanged")), QStringLiteral("null"));
    // The page host decides about chrome messages.
    reports.chromeMessages.clear();
    // The page may send chrome messages of its own, hence the cleared list and the search with
    // contains() rather than a comparison of the whole list.
    EXPECT_EQ(call(QStringLiteral("desktopChromeChanged"), QStringLiteral("{version: 1}")),
              QStringLiteral("true"));
    EXPECT_TRUE(reports.chromeMessages.contains(QVariantMap {{QStringLiteral("version"), 1}}));
    EXPECT_EQ(call(QStringLiteral("desktopChromeChanged"), QStringLiteral("'version 1'")),
              QStringLiteral("null"));
}

TEST_F(PageScriptsTest, ScanStickerOpensThePreStartOfTheScannedCode)
{
    open();
    load(demo().origin(), QStringLiteral("/pre-starts/"));
    evaluate(QStringLiteral("document.getElementById('scan-sticker').click()"));
    // The click makes the page ask for a scan and go to the pre-start of the returned code by
    // itself. loaded may still be true from the first page, so the path is tested as well.
    EXPECT_TRUE(awaitCondition(
        [this] { return page->url().path() == u"/pre-start/" && loaded.value_or(false); },
        kPageLimit));
    EXPECT_EQ(QUrlQuery(page->url()).queryItemValue(QStringLiteral("pre_start_id")),
              QStringLiteral("CV-123"));
    EXPECT_EQ(reports.scanTypes, QStringList {QStringLiteral("sticker")});
}

TEST_F(PageScriptsTest, HandlersTakeMissingOrWrongArgumentsAsTheirDefaults)
{
    open();
    // auto=0 stops the page from calling handlers by itself, so what is reported comes from the
    // calls below.
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    // A scan without a map naming its type still scans, as "qr".
    const QString scanned = QStringLiteral(R"({"value":"CV-123"})");
    // Three malformed calls: no argument, text instead of a map, and a type that is not text. The
    // second shows that the text sticker is not taken for the type.
    EXPECT_EQ(call(QStringLiteral("scan"), {}), scanned);
    EXPECT_EQ(call(QStringLiteral("scan"), QStringLiteral("'sticker'")), scanned);
    EXPECT_EQ(call(QStringLiteral("scan"), QStringLiteral("{type: 7}")), scanned);
    EXPECT_EQ(reports.scanTypes, QStringList(3, QStringLiteral("qr")));
    reports.scanTypes.clear();
    // A refused colour answers null just like an accepted one, so the proof is the empty
    // topColours list further down. The number 42 is no text, and red, though text, is not taken
    // as a colour either.
    EXPECT_EQ(call(QStringLiteral("topColorChanged"), QStringLiteral("42")),
              QStringLiteral("null"));
    EXPECT_EQ(call(QStringLiteral("topColorChanged"), QStringLiteral("'red'")),
              QStringLiteral("null"));
    // A map leaves the theme alone, whereas an unknown text would set light.
    EXPECT_EQ(call(QStringLiteral("themeChanged"), QStringLiteral("{theme: 'light'}")),
              QStringLiteral("null"));
    EXPECT_EQ(call(QStringLiteral("openIsolatedUser"), QStringLiteral("'/x/'")),
              QStringLiteral("null"));
    // An unknown name has to resolve as well; a promise left open would hold call() until the time
    // limit.
    EXPECT_EQ(call(QStringLiteral("noSuchHandler"), QStringLiteral("1")), QStringLiteral("null"));

    EXPECT_TRUE(reports.topColours.isEmpty());
    EXPECT_TRUE(reports.isolatedUsers.isEmpty());
    EXPECT_EQ(platformTheme().value(), CVTheme::dark);
}

// The bridge object exists here too; the refusal lies in the handlers, which answer null and
// report nothing. The address asks for light, so an obeyed themeChanged would show in
// platformTheme().
TEST_F(PageScriptsTest, PageOutsideThePlatformIsRefused)
{
    open();
    load(otherOrigin(), QStringLiteral("/workspace/bridge/?theme=light"));

    // The same page, from an origin that is not the platform's.
    EXPECT_EQ(written(QStringLiteral("bridge-status")), QStringLiteral("present"));
    EXPECT_EQ(written(QStringLiteral("scan")), QStringLiteral("null"));
    EXPECT_EQ(written(QStringLiteral("topColorChanged")), QStringLiteral("null"));
    EXPECT_EQ(written(QStringLiteral("themeChanged")), QStringLiteral("null"));
    EXPECT_TRUE(reports.scanTypes.isEmpty());
    EXPECT_TRUE(reports.topColours.isEmpty());
    EXPECT_EQ(platformTheme().value(), CVTheme::dark);
}

// The page stays on the platform throughout and only the address given by currentUrl changes, so
// the refusal rests on that address alone.
TEST_F(PageScriptsTest, HostsCurrentUrlOutsideThePlatformIsRefused)
{
    open();
    auto hostUrl = std::make_shared<QUrl>(QStringLiteral("https://elsewhere.invalid/"));
    scripts->setOptions({.config = CorvessenConfig::fromBuild(),
                         .workspacePage = true,
                         .profile = WebSessionProfile::primary(),
                         .currentUrl = [hostUrl] { return *hostUrl; },
                         .onTopColour = {},
                         .onTheme = {},
                         .onOpenIsolatedUser = {},
                         .context = context.get()});
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    EXPECT_EQ(call(QStringLiteral("scan"), QStringLiteral("{}")), QStringLiteral("null"));
    *hostUrl = demo().origin();
    // No new load or setOptions() in between: the address is asked for again with each call.
    EXPECT_EQ(call(QStringLiteral("scan"), QStringLiteral("{}")),
              QStringLiteral(R"({"value":"CV-123"})"));
}

// The framed page has the same origin, so its document can be read from the top page and it
// reports for itself what it sees. The last check makes sure the bridge is there in the top frame,
// or absent would prove nothing.
TEST_F(PageScriptsTest, SubFrameCannotReachTheBridge)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/frame/"));

    const QString frame
        = QStringLiteral("document.getElementById('platform-frame').contentDocument");
    EXPECT_EQ(written(QStringLiteral("bridge-status"), frame), QStringLiteral("absent"));
    EXPECT_EQ(written(QStringLiteral("transport-status"), frame), QStringLiteral("absent"));
    EXPECT_TRUE(evaluate(QStringLiteral("!!window.__corvessenBridge")).toBool());
}

TEST_F(PageScriptsTest, ThemeTextsOfThePrimaryProfileSetTheAppTheme)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    // The order is part of the test: each text that should give light follows a different theme,
    // so light is a real change and not a leftover. An empty text and Dark with a capital both
    // fall back to light, which means names are matched by exact case.
    const QList<QPair<QString, CVTheme>> cases {
        {QStringLiteral("'glass'"), CVTheme::glass}, {QStringLiteral("''"), CVTheme::light},
        {QStringLiteral("'dark'"), CVTheme::dark},   {QStringLiteral("'light'"), CVTheme::light},
        {QStringLiteral("'dark'"), CVTheme::dark},   {QStringLiteral("'Dark'"), CVTheme::light},
    };
    for (const auto &[text, theme] : cases) {
        call(QStringLiteral("themeChanged"), text);
        EXPECT_EQ(platformTheme().value(), theme) << qPrintable(text);
    }
}

// The scan is denied with or without an argument, and the fake scanner is never asked. The theme
// goes to the host through onTheme, so the app's own theme stays dark.
TEST_F(PageScriptsTest, IsolatedProfileGetsItsOwnThemeAndNoScanner)
{
    open(isolatedProfile());
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    EXPECT_EQ(call(QStringLiteral("scan"), QStringLiteral("{type: 'qr'}")),
              QStringLiteral(R"({"error":"web_session_only","value":null})"));
    EXPECT_EQ(call(QStringLiteral("scan"), {}),
              QStringLiteral(R"({"error":"web_session_only","value":null})"));
    EXPECT_TRUE(reports.scanTypes.isEmpty());

    call(QStringLiteral("themeChanged"), QStringLiteral("'glass'"));
    EXPECT_EQ(reports.themes, QList<CVTheme> {CVTheme::glass});
    EXPECT_EQ(platformTheme().value(), CVTheme::dark);
}

TEST_F(PageScriptsTest, SignInAsLinksOpenAnIsolatedUserInsteadOfNavigating)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));
    const QUrl bridgePage = page->url();

    evaluate(QStringLiteral("document.getElementById('switch-user').click()"));
    // click() stands for the main button; a middle click arrives as auxclick with button 1. It is
    // cancelable so that preventDefault() has an effect.
    evaluate(QStringLiteral(
        "document.getElementById('switch-user').dispatchEvent("
        "new MouseEvent('auxclick', {button: 1, bubbles: true, cancelable: true}))"));
    ASSERT_TRUE(awaitCondition([this] { return reports.isolatedUsers.size() == 2; }, kPageLimit));

    const QUrl expected
        = demo().origin().resolved(QUrl(QStringLiteral("/super_user_switch_login/?user_id=7")));
    for (const auto &[url, label] : reports.isolatedUsers) {
        EXPECT_EQ(url, expected);
        EXPECT_EQ(label, QStringLiteral("Fleet Admin"));
    }
    EXPECT_EQ(page->url(), bridgePage);
}

TEST_F(PageScriptsTest, LinksToOtherPathsAreLeftToThePage)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    // Same path on another origin, and another path on this one.
    evaluate(QStringLiteral(
        "var a = document.createElement('a'); a.href = "
        "'https://elsewhere.invalid/super_user_switch_login/';"
        "a.addEventListener('click', function (e) { e.preventDefault(); window.__seen = "
        "(window.__seen || 0) + 1; });"
        "document.body.appendChild(a); a.click();"
        "var b = document.createElement('a'); b.href = '/super_user_switch_login/extra/';"
        "b.addEventListener('click', function (e) { e.preventDefault(); window.__seen = "
        "(window.__seen || 0) + 1; });"
        "document.body.appendChild(b); b.click();"));
    // Both listeners cancel the navigation and count, so 2 means each click got through to the
    // page's own handlers and neither was swallowed by the sign-in capture.
    EXPECT_EQ(evaluate(QStringLiteral("window.__seen")).toInt(), 2);
    EXPECT_TRUE(reports.isolatedUsers.isEmpty());
}

TEST_F(PageScriptsTest, IsolatedSwitchCaptureRunsOnlyOnWorkspacePages)
{
    open(WebSessionProfile::primary(), false);
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));

    EXPECT_FALSE(evaluate(QStringLiteral("!!window.__corvessenIsolatedSwitchCapture")).toBool());
    // Called by hand with a well-formed map and a platform address, so what is left to refuse is
    // the page not being a workspace page.
    EXPECT_EQ(
        call(QStringLiteral("openIsolatedUser"),
             QStringLiteral("{url: location.origin + '/super_user_switch_login/', label: 'x'}")),
        QStringLiteral("null"));
    EXPECT_TRUE(reports.isolatedUsers.isEmpty());
}

TEST_F(PageScriptsTest, WatcherReportsTheMenuColourAndTheTheme)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0&theme=light"));

    // With auto=0 the page reports nothing itself, so the colour and the theme both have to come
    // from the watcher.
    scripts->installBgWatcher();
    ASSERT_TRUE(awaitCondition([this] { return !reports.topColours.isEmpty(); }, kPageLimit));
    EXPECT_EQ(reports.topColours.first(), QColor(18, 52, 86));
    EXPECT_TRUE(awaitCondition([] { return platformTheme().value() == CVTheme::light; }));
}

TEST_F(PageScriptsTest, SecondWatcherStopsTheFirst)
{
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0"));
    scripts->installBgWatcher();
    scripts->installBgWatcher();
    // Each installation reports the current colour once, so two of them give two reports.
    ASSERT_TRUE(awaitCondition([this] { return reports.topColours.size() == 2; }, kPageLimit));

    // Both watchers would report the change if the first still ran.
    evaluate(QStringLiteral("document.querySelector('.menu').style.background = 'rgb(1, 2, 3)'"));
    ASSERT_TRUE(awaitCondition([this] { return reports.topColours.size() == 3; }, kPageLimit));
    EXPECT_EQ(reports.topColours.last(), QColor(1, 2, 3));
    // The condition can never hold; the call just keeps the event loop running for two seconds, to
    // give a second watcher's report time to turn up as a fourth entry.
    awaitCondition([] { return false; }, 2s);
    EXPECT_EQ(reports.topColours.size(), 3);
}

TEST_F(PageScriptsTest, PlatformWallpaperIsCachedWhereTheNextStartFindsIt)
{
    QTemporaryDir documents;
    UiEngine engine;
    engine.registerPlugin(new TemporaryDirectories(documents.path()));
    platformWallpaper().setValue(std::nullopt);
    open();
    load(demo().origin(), QStringLiteral("/workspace/bridge/?auto=0&theme=glass"));
    const QString image
        = QStringLiteral("'/static/background_images/corvessen/corvessen_default_background.jpg'");

    call(QStringLiteral("wallpaperChanged"), QStringLiteral("location.origin + ") + image);
    ASSERT_TRUE(awaitCondition([] { return platformWallpaper().value().has_value(); }, kPageLimit));
    const QString file = *platformWallpaper().value();
    // A new WallpaperCache stands in for the next start: it finds the file without being told the
    // path.
    EXPECT_EQ(awaitTask(WallpaperCache().cached()), file);
    EXPECT_FALSE(QImage(file).isNull());
    // The user's alone, whatever the umask.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask holds every group and other bit, so nothing may remain after the and. The next line
    // asks the same of the folder.
    EXPECT_FALSE(QFileInfo(file).permissions() & others);
    EXPECT_FALSE(QFileInfo(QFileInfo(file).path()).permissions() & others);
    call(QStringLiteral("themeChanged"), QStringLiteral("'glass'"));
    EXPECT_EQ(awaitTask(WallpaperCache().cachedTheme()), CVTheme::glass);

    // Refused before anything is fetched: another origin, plain http.
    platformWallpaper().setValue(std::nullopt);
    QUrl other = otherOrigin().resolved(QUrl(
        QStringLiteral("/static/background_images/corvessen/corvessen_default_background.jpg")));
    call(QStringLiteral("wallpaperChanged"), QStringLiteral("'%1'").arg(other.toString()));
    // Back on the platform's own host with the same path, so only the scheme is wrong.
    other = demo().origin().resolved(other.path());
    other.setScheme(QStringLiteral("http"));
    call(QStringLiteral("wallpaperChanged"), QStringLiteral("'%1'").arg(other.toString()));
    EXPECT_EQ(platformWallpaper().value(), std::nullopt);

    // A platform page that is not an image keeps the cached wallpaper.
    const QByteArray before = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The address passes the origin check but its content is no image. platformWallpaper() was
    // emptied above, so a value turning up again means the cached file was put back.
    call(QStringLiteral("wallpaperChanged"),
         QStringLiteral("location.origin + '/workspace/popup/child/'"));
    ASSERT_TRUE(awaitCondition([] { return platformWallpaper().value().has_value(); }, kPageLimit));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared byte by byte, because the path alone would not show an overwritten file.
    EXPECT_EQ(kept.readAll(), before);
    platformWallpaper().setValue(std::nullopt);
}

TEST(PageScriptsScannerTest, BridgeAnswersNullWhenTheScannerClosesOrItsWindowGoes)
{
    const QVariantMap none {{QStringLiteral("value"), QVariant::fromValue(nullptr)}};

    auto window = std::make_unique<QWidget>();
    auto *context = new QWidget(window.get());
    // Timers are set before the blocking awaitTask, whose event loop runs them while the scanner
    // is open.
    QTimer::singleShot(50ms, window.get(), [&window] {
        for (ScannerScreen *screen : window->findChildren<ScannerScreen *>())
            screen->reject();
    });
    EXPECT_EQ(awaitTask(answerScannerBridge(context, QVariantMap {})), none);

    // Deletes the window with the context inside it during the scan. The answer is the same as for
    // a closed scanner; the error context_unmounted is kept for a context that was null from the
    // start.
    QTimer::singleShot(50ms, [&window] { window.reset(); });
    EXPECT_EQ(awaitTask(answerScannerBridge(context, QVariantMap {})), none);

    EXPECT_EQ(awaitTask(answerScannerBridge(nullptr, QVariantMap {})),
              (QVariantMap {{QStringLiteral("value"), QVariant::fromValue(nullptr)},
                            {QStringLiteral("error"), QStringLiteral("context_unmounted")}}));
}

// --- Desktop chrome script ---------------------------------------------------

// The last chrome message of the loaded document once `condition` holds for
// it, else the empty map.
class DesktopChromeScriptTest : public PageScriptsTest
{
protected:
    // One page object may load several documents in a test, and their messages pile up in the same
    // list, so only those carrying the current address count. The loop does not stop at a match
    // and so ends with the latest one. An empty result after the time limit is left for the caller
    // to judge.
    QVariantMap chromeMessage(const std::function<bool(const QVariantMap &)> &condition)
    {
        const QString url = page->url().toString();
        QVariantMap found;
        awaitCondition(
            [&] {
                for (const QVariantMap &message : std::as_const(reports.chromeMessages)) {
                    if (message.value(QStringLiteral("url")).toString() == url
                        && condition(message))
                        found = message;
                }
                return !found.isEmpty();
            },
            kPageLimit);
        return found;
    }

    static bool isReady(const QVariantMap &message)
    {
        return message.value(QStringLiteral("ready")).toBool();
    }

    // The token t-1 comes back in later messages, which lets a test tell a message sent after this
    // call from one sent before. The sidebar is asked to be hidden in every case.
    QVariant configure(bool enabled, bool active = true)
    {
        return evaluate(QStringLiteral("window.__corvessenDesktopChrome.configure({enabled: %1,"
                                       " active: %2, hideSidebar: true, documentToken: 't-1'})")
                            .arg(enabled ? u"true" : u"false", active ? u"true" : u"false"));
    }
};

TEST_F(DesktopChromeScriptTest, reportsThePlatformBarAndFloatsItsMenusOnceEnabled)
{
    open();
    load(demo().origin(), QStringLiteral("/chrome-test/tools/"));

    const QVariantMap first = chromeMessage(isReady);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_TRUE(first.value(QStringLiteral("documentId")).toString().startsWith(u"desktop-"));
    EXPECT_EQ(first.value(QStringLiteral("documentToken")).toString(), QString())
        << "nothing configured yet";
    EXPECT_TRUE(first.value(QStringLiteral("account")).toBool());
    EXPECT_TRUE(first.value(QStringLiteral("notifications")).toBool());
    EXPECT_TRUE(first.value(QStringLiteral("ai")).toBool())
        << "the account has the platform's assistant in the bar";
    EXPECT_TRUE(first.value(QStringLiteral("feedback")).toBool())
        << "the account menu opens the platform's feedback dialog";
    EXPECT_TRUE(first.value(QStringLiteral("navigation")).toBool())
        << "links and apps, while the sidebar is not hidden";
    EXPECT_EQ(first.value(QStringLiteral("userName")).toString(), QStringLiteral("Demo Manager"));
    // The bell counts what the app's inbox counts.
    EXPECT_EQ(first.value(QStringLiteral("notificationCount")).toInt(),
              demoNotificationCount(demo().state(),
                                    *demo().state().account(DemoPlatformFixture::kDemoManagerId)));
    EXPECT_EQ(first.value(QStringLiteral("topColor")).toString(),
              QStringLiteral("rgb(30, 28, 84)"));
    EXPECT_FALSE(first.value(QStringLiteral("usersPermissions")).toBool());
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('nav.navbar')"
                                      ".hasAttribute('data-cv-desktop-chrome')")),
              QVariant(false))
        << "not enabled: the bar stays";

    EXPECT_EQ(configure(true), QVariant(true));
    // Without the token this could match the message from before enabling, which still has
    // navigation set.
    const QVariantMap configured = chromeMessage([](const QVariantMap &message) {
        return message.value(QStringLiteral("documentToken")).toString() == u"t-1";
    });
    EXPECT_FALSE(configured.value(QStringLiteral("navigation")).toBool())
        << "the native sidebar replaces the page's navigation";
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('nav.navbar'))"
                                      ".visibility")),
              QVariant(QStringLiteral("hidden")));
    EXPECT_EQ(evaluate(QStringLiteral("document.documentElement.getAttribute("
                                      "'data-cv-desktop-sidebar')")),
              QVariant(QStringLiteral("1")));

    // A badge "99+" counts one more than it shows.
    evaluate(QStringLiteral("document.getElementById('nav-notifications-badge').textContent"
                            " = '99+'"));
    // Nothing is called between changing the badge and this wait, so the script has to notice the
    // new text by itself. 99+ gives 99 + 1 = 100.
    EXPECT_FALSE(chromeMessage([](const QVariantMap &message) {
                     return message.value(QStringLiteral("notificationCount")).toInt() == 100;
                 }).isEmpty());

    // The account menu opens as a floating panel at the top right.
    const QString documentId = first.value(QStringLiteral("documentId")).toString();
    // A command has to name the document it is meant for; one carrying another id is turned down
    // with false.
    EXPECT_EQ(
        evaluate(QStringLiteral("window.__corvessenDesktopChrome.perform('account', 'other')")),
        QVariant(false));
    EXPECT_EQ(evaluate(QStringLiteral("window.__corvessenDesktopChrome.perform('account', '%1')")
                           .arg(documentId)),
              QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('userDropdown')"
                                      ".getAttribute('aria-expanded')")),
              QVariant(QStringLiteral("true")));
    // Reads display, position, top, right and visibility as one text: a panel fixed 8px from the
    // top and 12px from the right. Visibility is inherited in CSS, so a menu inside the hidden bar
    // needs a visible of its own.
    EXPECT_EQ(evaluate(QStringLiteral("(function () { var s = getComputedStyle(document"
                                      ".querySelector('[aria-labelledby=userDropdown]'));"
                                      " return [s.display, s.position, s.top, s.right,"
                                      " s.visibility].join(' '); })()")),
              QVariant(QStringLiteral("block fixed 8px 12px visible")));
    EXPECT_EQ(evaluate(QStringLiteral("window.__corvessenDesktopChrome.close()")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('userDropdown')"
                                      ".getAttribute('aria-expanded')")),
              QVariant(QStringLiteral("false")));

    // Disabled again: every mark goes.
    EXPECT_EQ(configure(false), QVariant(true));
    EXPECT_EQ(
        evaluate(QStringLiteral("document.querySelectorAll('[data-cv-desktop-chrome],"
                                " [data-cv-desktop-menu], [data-cv-desktop-sidebar]').length")),
        QVariant(0));
}

TEST_F(DesktopChromeScriptTest, signInAndKioskPathsAndOtherOriginsGetNoChrome)
{
    open();
    for (const QString &path :
         {QStringLiteral("/chrome-test/login/"), QStringLiteral("/chrome-test/kiosk/"),
          QStringLiteral("/chrome-test/sign-in/")}) {
        load(demo().origin(), path);
        // configure() is accepted even here, and its message carries the token, but ready stays
        // false and the bar stays visible. Waiting for the token makes sure the message was sent
        // after enabling.
        EXPECT_EQ(configure(true), QVariant(true)) << qPrintable(path);
        const QVariantMap message = chromeMessage([](const QVariantMap &message) {
            return message.value(QStringLiteral("documentToken")).toString() == u"t-1";
        });
        EXPECT_FALSE(message.isEmpty()) << qPrintable(path);
        EXPECT_FALSE(isReady(message)) << qPrintable(path);
        EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('nav.navbar'))"
                                          ".visibility")),
                  QVariant(QStringLiteral("visible")))
            << qPrintable(path);
    }
    // A page whose path only contains such a word is the platform's own.
    load(demo().origin(), QStringLiteral("/chrome-test/loginhelp/"));
    EXPECT_FALSE(chromeMessage(isReady).isEmpty());

    // On the other origin the script's object is missing altogether, unlike the bridge, which is
    // present there with handlers that refuse.
    load(otherOrigin(), QStringLiteral("/chrome-test/tools/"));
    EXPECT_EQ(evaluate(QStringLiteral("typeof window.__corvessenDesktopChrome")),
              QVariant(QStringLiteral("undefined")));
}

} // namespace
