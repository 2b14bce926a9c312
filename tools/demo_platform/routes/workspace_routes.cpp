// Platform pages that exercise the web workspace: links taken over by native
// tabs, popups, the page bridge, a third-party frame, session endings, a
// slow page and a page of any title.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace {

// Serves small HTML pages whose scripts, links and frames put the embedding browser to work, and
// one generated picture. Most handlers are plain functions that build a body and wrap it with
// themedPage(), htmlPage() or platformPage(); registerWorkspaceRoutes() adds those that take an
// account through addSignedInRoute(). The slow page, the account-deleted page and the wallpaper go
// straight to the router. The wallpaper's path is shared by its route and the bridge script, which
// hands the page's absolute URL for it to the bridge.
const QString kWallpaperPath
    = QStringLiteral("/static/background_images/corvessen/corvessen_default_background.jpg");
constexpr std::chrono::milliseconds kSlowPageDelay(3000);
constexpr std::chrono::milliseconds kSlowPageMaxDelay(30000);

// A page whose <html> element carries a theme, with a script after the body.
QString themedPage(const QString &title, const QString &theme, const QString &body,
                   const QString &script = {})
{
    // Title and theme are escaped here, while body and script go in as they are, so callers must
    // pass finished markup. All five values are filled in one pass, so a "%1" inside the body or
    // script is left alone. The script follows the body because it looks up elements that must
    // already exist.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\" data-theme=\"%1\">\n<head>\n"
                          "<meta charset=\"utf-8\">\n<title>%2</title>\n"
                          "<style>body{font-family:sans-serif;margin:0;background:#ffffff}"
                          ".menu{background:%3;color:#ffffff;height:48px;padding:0 1em;"
                          "display:flex;align-items:center}"
                          "main{margin:2em}</style>\n</head>\n<body>\n%4\n<script>\n%5\n</script>\n"
                          "</body>\n</html>\n")
        .arg(escapeHtml(theme), escapeHtml(title), QStringLiteral("rgb(18, 52, 86)"), body, script);
}

// Calls each bridge handler once the document is parsed and writes every
// answer (as JSON) into the element with the handler's id, so that tests
// read the answers from the DOM.
const QString kBridgeScript = QStringLiteral(R"JS(
(function () {
    function show(id, value) {
        document.getElementById(id).textContent = JSON.stringify(value === undefined ? null : value);
    }
    var bridge = window.__corvessenBridge;
    if (!bridge) {
        document.getElementById('bridge-status').textContent = 'absent';
        return;
    }
    document.getElementById('bridge-status').textContent = 'present';
    if (new URLSearchParams(window.location.search).get('auto') === '0')
        return;
    var theme = document.documentElement.getAttribute('data-theme') || '';
    bridge.call('scan', {type: 'qr'}).then(function (v) { show('scan', v); });
    bridge.call('topColorChanged', 'rgba(18, 52, 86, 0.5)').then(function (v) { show('topColorChanged', v); });
    bridge.call('themeChanged', theme).then(function (v) { show('themeChanged', v); });
    bridge.call('wallpaperChanged', new URL('%1', window.location.href).href)
        .then(function (v) { show('wallpaperChanged', v); });
})();
)JS");

// Each output starts as "pending" and is overwritten when its bridge call answers, so a call that
// never resolves stays visible as "pending". With "?auto=0" the script reports only whether the
// bridge is there and makes no calls.
DemoResponse bridgePage(const DemoAccount &, const DemoRequest &request)
{
    // Fully decoded, so "%3C" arrives as "<"; themedPage() escapes it again for the attribute.
    const QString theme = request.query.queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded);
    const QString body = QStringLiteral(
        "<div class=\"menu\">Corvessen</div>\n<main>\n<h1>Page bridge</h1>\n"
        "<p>Bridge: <output id=\"bridge-status\">pending</output></p>\n"
        "<p>scan: <output id=\"scan\">pending</output></p>\n"
        "<p>topColorChanged: <output id=\"topColorChanged\">pending</output></p>\n"
        "<p>themeChanged: <output id=\"themeChanged\">pending</output></p>\n"
        "<p>wallpaperChanged: <output id=\"wallpaperChanged\">pending</output></p>\n"
        "<p><a id=\"switch-user\" href=\"/super_user_switch_login/?user_id=7\" "
        "data-user-name=\"Fleet Admin\">Sign in as Fleet Admin</a></p>\n</main>");
    // The fallback tests for null, not for empty: a missing theme becomes "dark", and the script
    // then sends that same value with themeChanged. The wallpaper path is put into the script
    // before the script goes into the page.
    return DemoResponse::html(themedPage(QStringLiteral("Page bridge"),
                                         theme.isNull() ? QStringLiteral("dark") : theme, body,
                                         kBridgeScript.arg(kWallpaperPath)));
}

DemoResponse popupPage(const DemoAccount &, const DemoRequest &request)
{
    // Only exactly "1" adds the script that opens the child while the page is parsed, without a
    // click. Otherwise nothing opens until the button or the link is used.
    const bool automatic = request.query.queryItemValue(QStringLiteral("auto")) == u"1";
    const QString body
        = QStringLiteral(
              "<h1>Popups</h1>\n"
              "<p><button id=\"open-window\" type=\"button\" "
              "onclick=\"window.open('/workspace/popup/child/', '_blank')\">Open a "
              "window</button></p>\n"
              "<p><a id=\"blank-link\" href=\"/workspace/popup/child/\" target=\"_blank\">"
              "Open in a new tab</a></p>\n%1")
              .arg(automatic ? QStringLiteral(
                       "<script>window.open('/workspace/popup/child/', '_blank');</script>")
                             : QString());
    return DemoResponse::html(htmlPage(QStringLiteral("Popups"), body));
}

// The common target of the button, the link and the automatic script on the popup page.
DemoResponse popupChild(const DemoAccount &, const DemoRequest &)
{
    return DemoResponse::html(
        htmlPage(QStringLiteral("Popup child"), QStringLiteral("<h1>Opened in a new window</h1>")));
}

// A third-party frame, which must never load inside the workspace, and a
// platform frame that reports what a sub-frame can reach.
DemoResponse framePage(const DemoAccount &, const DemoRequest &)
{
    // The ".invalid" domain is reserved and never resolves, so the third-party frame reaches no
    // real site even where nothing blocks it.
    const QString body = QStringLiteral(
        "<h1>Frames</h1>\n"
        "<iframe id=\"third-party\" src=\"https://third-party.invalid/\" title=\"Third party\">"
        "</iframe>\n"
        "<iframe id=\"platform-frame\" src=\"/workspace/frame/inner/\" "
        "title=\"Platform\"></iframe>");
    return DemoResponse::html(htmlPage(QStringLiteral("Frames"), body));
}

DemoResponse frameInner(const DemoAccount &, const DemoRequest &)
{
    // The script comes after the outputs it fills. "qt" is tested with typeof because reading an
    // undeclared name would throw and leave the transport at "pending"; a missing property of
    // window merely reads as undefined.
    const QString body = QStringLiteral(
        "<p>Bridge: <output id=\"bridge-status\">pending</output></p>\n"
        "<p>Transport: <output id=\"transport-status\">pending</output></p>\n"
        "<script>\n"
        "document.getElementById('bridge-status').textContent = "
        "window.__corvessenBridge ? 'present' : 'absent';\n"
        "document.getElementById('transport-status').textContent = "
        "(typeof qt !== 'undefined' && qt.webChannelTransport) ? 'present' : 'absent';\n"
        "</script>");
    return DemoResponse::html(htmlPage(QStringLiteral("Inner frame"), body));
}

// A platform page whose title is "?title=" (at most 100 characters), so
// that tests choose what the tab strip shows.
DemoResponse titledPage(const DemoAccount &account, const DemoRequest &request)
{
    // Cut after decoding and before escaping, so the limit counts the title's own UTF-16 units and
    // cannot split an entity: an "&" in the last place still becomes a whole "&amp;" in the
    // heading.
    const QString title
        = request.query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded).left(100);
    return DemoResponse::html(platformPage(
        title, account, QStringLiteral("/workspace/titled/"),
        QStringLiteral("<h1>%1</h1>\n<p>A page of the workspace.</p>").arg(escapeHtml(title))));
}

DemoResponse accountDeleted(DemoState &state, const DemoRequest &request)
{
    // Read at each request, so the same address can switch between the login redirect and the
    // notice while the platform runs.
    if (state.feature<DemoAccountPages>().accountDeletedRedirectsToLogin)
        return loginRedirect(request);
    return DemoResponse::html(htmlPage(
        QStringLiteral("Account deleted"),
        QStringLiteral("<h1>Account deleted</h1>\n<p>This account no longer exists.</p>")));
}

// "?ms=" sets the delay (at most 30 s); 3 s without it.
QCoro::Task<DemoResponse> slowPage(DemoState *state, DemoRequest request)
{
    bool ok = false;
    // The flag is false for a missing, empty, non-numeric or overflowing value, and each of these
    // then gets the default delay instead of 0.
    const qint64 asked = request.query.queryItemValue(QStringLiteral("ms")).toLongLong(&ok);
    // "500" waits 500 ms, "-5" waits 0, "60000" is held to 30000 and "abc" gives 3000.
    const std::chrono::milliseconds delay = ok
        ? std::clamp(std::chrono::milliseconds(asked), std::chrono::milliseconds(0),
                     kSlowPageMaxDelay)
        : kSlowPageDelay;
    // The coroutine is suspended here and outlives its caller's frame. That is why the request is
    // taken by value, and why the state behind the pointer must still exist when the wait ends.
    const bool waited = co_await state->delays().wait(delay);
    // A wait that reports false is answered with 503 instead of the page.
    if (!waited)
        co_return DemoResponse::error(503);
    co_return DemoResponse::html(
        htmlPage(QStringLiteral("Slow page"), QStringLiteral("<h1>Finally here</h1>")));
}

QByteArray wallpaperImage()
{
    // A new QImage has undefined pixels; the gradient fill below covers the whole rectangle, so
    // none of them reach the file.
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor(18, 52, 86));
    gradient.setColorAt(1, QColor(86, 140, 170));
    painter.fillRect(image.rect(), gradient);
    // Painting must be finished before the image is saved.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // JPEG support in Qt is a plugin that may not be installed, while PNG is built in. The
    // fallback means the bytes may not match the ".jpg" in the path, which wallpaper() allows for.
    if (!image.save(&buffer, "JPEG"))
        image.save(&buffer, "PNG");
    return buffer.data();
}

DemoResponse wallpaper()
{
    // Drawn and encoded at the first request, then kept for the life of the process, so later
    // requests get identical bytes.
    static const QByteArray bytes = wallpaperImage();
    // The type is taken from the leading bytes, not from the path, so it is also right after the
    // PNG fallback.
    return DemoResponse::image(bytes, bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg",
                               "max-age=86400");
}

} // namespace

// The slow and account-deleted handlers hold on to the state by pointer or reference, so it must
// outlive the router's use of them.
void registerWorkspaceRoutes(Router &router, DemoState &state)
{
    addSignedInRoute(router, state, QStringLiteral("/workspace/bridge/"), bridgePage);
    addSignedInRoute(router, state, QStringLiteral("/workspace/popup/"), popupPage);
    addSignedInRoute(router, state, QStringLiteral("/workspace/popup/child/"), popupChild);
    addSignedInRoute(router, state, QStringLiteral("/workspace/frame/"), framePage);
    addSignedInRoute(router, state, QStringLiteral("/workspace/frame/inner/"), frameInner);
    addSignedInRoute(router, state, QStringLiteral("/workspace/titled/"), titledPage);
    // The lambda is not a coroutine itself: it passes the pointer and the moved request to
    // slowPage(), whose own frame keeps them during the wait. Nothing then depends on the lambda
    // or its captures after it returns.
    router.addAsync("GET", QStringLiteral("/workspace/slow/"),
                    [platform = &state](DemoRequest request) {
                        return slowPage(platform, std::move(request));
                    });
    router.add("GET", QStringLiteral("/account-deleted/"),
               [&state](const DemoRequest &request) { return accountDeleted(state, request); });
    router.add("GET", kWallpaperPath, [](const DemoRequest &) { return wallpaper(); });
}
