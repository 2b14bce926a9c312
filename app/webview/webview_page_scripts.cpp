#include "app/webview/webview_page_scripts.h"
#include "app/webview/webview_log.h"

#include "app/bridges/scanner_bridge.h"
#include "app/config/config.h"
#include "app/prestart/cache/wallpaper_cache.h"
#include "app/webview/desktop_web_chrome_script.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <array>

namespace detail {

// The one object a page's web channel publishes. The page side calls
// call(id, name, arguments); the answer comes back through answered() with
// the same id, whenever the handler has it.
class PageBridgeObject : public QObject
{
    Q_OBJECT

public:
    explicit PageBridgeObject(WebviewPageScripts *scripts)
        : QObject(scripts)
        , m_scripts(scripts)
    { }

    Q_INVOKABLE void call(const QString &id, const QString &name, const QVariant &arguments)
    {
        const QVariantList list = arguments.toList();
        const QVariant argument = list.isEmpty() ? QVariant() : list.first();
        QPointer<PageBridgeObject> self(this);
        m_scripts->handle(name, argument, [self, id](const QVariant &answer) {
            if (self)
                Q_EMIT self->answered(id, answer);
        });
    }

Q_SIGNALS:
    void answered(const QString &id, const QVariant &value);

private:
    WebviewPageScripts *m_scripts;
};

} // namespace detail

namespace {

const QString kBridgeObjectName = QStringLiteral("corvessenBridge");
const QString kBridgeScriptName = QStringLiteral("corvessen-page-bridge");
const QString kSwitchCaptureScriptName = QStringLiteral("corvessen-isolated-switch-capture");
const QString kDesktopChromeScriptName = QStringLiteral("corvessen-desktop-web-chrome");
const QString kNavigationCatalogScriptName = QStringLiteral("corvessen-navigation-catalog");
const QString kKeyboardDismissal = QStringLiteral(
    "if (document.activeElement instanceof HTMLElement) document.activeElement.blur();");

constexpr int kMaxChannel = 255;

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWebView) << "missing page script" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// qwebchannel.js and our bridge in one closure: the page sees only
// window.__corvessenBridge.
const QString &bridgeSource()
{
    static const QString source = QStringLiteral("(function () {\n")
        + resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n;\n")
        + resourceText(QStringLiteral(":/webview/scripts/page_bridge.js"))
        + QStringLiteral("(QWebChannel);\n})();\n");
    return source;
}

} // namespace

const QString &webviewPageBridgeSource()
{
    return bridgeSource();
}

namespace {

const QString &watcherSource()
{
    static const QString source = resourceText(QStringLiteral(":/webview/scripts/page_watcher.js"));
    return source;
}

// A decimal channel as the page wrote it; values above 255 (however many
// digits) are taken as 255.
int channelValue(QStringView digits)
{
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > kMaxChannel)
        return kMaxChannel;
    return static_cast<int>(value);
}

CVTheme themeFromMessage(const QString &theme)
{
    if (theme == u"dark")
        return CVTheme::dark;
    if (theme == u"glass")
        return CVTheme::glass;
    return CVTheme::light;
}

QCoro::Task<> publishWallpaper(std::shared_ptr<QNetworkAccessManager> network, QUrl url)
{
    const QDateTime before
        = QFileInfo(platformWallpaper().value().value_or(QString())).lastModified();
    const std::optional<QString> file = co_await WallpaperCache(network).ensure(url);
    if (!file)
        co_return;
    // A new image replaces the old one under the same name; screens that
    // show the wallpaper reload it only when the notifier changes.
    if (platformWallpaper().value() == file && QFileInfo(*file).lastModified() != before)
        platformWallpaper().setValue(std::nullopt);
    platformWallpaper().setValue(file);
}

// `answer` guards its own target, so nothing here outlives the page.
QCoro::Task<> answerScan(QPointer<QWidget> context, QVariant argument,
                         std::function<void(const QVariant &)> answer)
{
    const QVariantMap result = co_await answerScannerBridge(context, argument);
    answer(result);
}

QVariant noAnswer()
{
    return {};
}

} // namespace

QWebEngineScript documentStartScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

std::optional<QColor> parseCssColour(const QString &text)
{
    // Only ASCII digits are channel digits.
    static const QRegularExpression rgb(
        QStringLiteral(R"(rgba?\(([0-9]+)\s*,\s*([0-9]+)\s*,\s*([0-9]+))"));
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    const QString trimmed = text.trimmed();
    if (const QRegularExpressionMatch match = rgb.match(trimmed); match.hasMatch()) {
        return QColor(channelValue(match.capturedView(1)), channelValue(match.capturedView(2)),
                      channelValue(match.capturedView(3)));
    }
    if (const QRegularExpressionMatch match = hex.match(trimmed); match.hasMatch())
        return QColor::fromRgb(match.captured(1).toUInt(nullptr, 16));
    return std::nullopt;
}

struct WebviewPageScripts::Private
{
    QPointer<QWebEnginePage> page;
    WebviewPageScriptsOptions options;
    QWebChannel *channel = nullptr;
    std::shared_ptr<QNetworkAccessManager> network;
};

WebviewPageScripts::WebviewPageScripts(QWebEnginePage *page, WebviewPageScriptsOptions options,
                                       QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->page = page;
    d->options = std::move(options);
    d->channel = new QWebChannel(this);
    d->channel->registerObject(kBridgeObjectName, new detail::PageBridgeObject(this));
    page->setWebChannel(d->channel, QWebEngineScript::MainWorld);
    page->scripts().insert(documentStartScript(kBridgeScriptName, bridgeSource()));
    if (d->options.workspacePage) {
        page->scripts().insert(documentStartScript(
            kSwitchCaptureScriptName,
            resourceText(QStringLiteral(":/webview/scripts/isolated_switch_capture.js"))));
        page->scripts().insert(documentStartScript(
            kDesktopChromeScriptName,
            desktopWebChromeScriptForOrigin(d->options.config.platformOrigin())));
        if (!d->options.navigationCatalogScript.isEmpty()) {
            page->scripts().insert(documentStartScript(kNavigationCatalogScriptName,
                                                       d->options.navigationCatalogScript));
        }
    }
}

WebviewPageScripts::~WebviewPageScripts()
{
    if (!d->page)
        return;
    if (d->page->webChannel() == d->channel)
        d->page->setWebChannel(nullptr);
    QWebEngineScriptCollection &scripts = d->page->scripts();
    for (const QString &name : {kBridgeScriptName, kSwitchCaptureScriptName,
                                kDesktopChromeScriptName, kNavigationCatalogScriptName}) {
        for (const QWebEngineScript &script : scripts.find(name))
            scripts.remove(script);
    }
}

void WebviewPageScripts::setOptions(WebviewPageScriptsOptions options)
{
    options.profile = d->options.profile;
    options.workspacePage = d->options.workspacePage;
    options.navigationCatalogScript = d->options.navigationCatalogScript;
    d->options = std::move(options);
}

void WebviewPageScripts::installBgWatcher()
{
    if (d->page) {
        d->page->runJavaScript(watcherSource(), QWebEngineScript::MainWorld);
    }
}

void WebviewPageScripts::followSurface(const QColor &surface)
{
    if (!d->page)
        return;
    static const QString source
        = resourceText(QStringLiteral(":/webview/scripts/surface_colours.js"));
    const bool dark = surface.lightnessF() < 0.5;
    d->page->runJavaScript(
        source
            + QStringLiteral("(%1, '%2');")
                  .arg(dark ? QStringLiteral("true") : QStringLiteral("false"), surface.name()),
        QWebEngineScript::ApplicationWorld);
}

void WebviewPageScripts::dismissKeyboard()
{
    if (d->page)
        d->page->runJavaScript(kKeyboardDismissal, QWebEngineScript::MainWorld);
}

void WebviewPageScripts::applyThemeMessage(const QString &theme)
{
    const CVTheme chosen = themeFromMessage(theme);
    if (!d->options.profile.isPrimary) {
        if (d->options.onTheme)
            d->options.onTheme(chosen);
        return;
    }
    platformTheme().setValue(chosen);
    WallpaperCache().rememberTheme(chosen);
}

bool WebviewPageScripts::pageIsPlatform() const
{
    if (!d->page)
        return false;
    const QUrl current = d->options.currentUrl ? d->options.currentUrl() : d->page->url();
    return d->options.config.isPlatformUrl(current)
        && d->options.config.isPlatformUrl(d->page->url());
}

void WebviewPageScripts::handle(const QString &name, const QVariant &argument,
                                std::function<void(const QVariant &answer)> answer)
{
    if (!pageIsPlatform()) {
        qCInfo(lcWebView) << "refused" << name << "from a page outside the platform";
        answer(noAnswer());
        return;
    }
    const bool isText = argument.typeId() == QMetaType::QString;
    const bool isMap = argument.typeId() == QMetaType::QVariantMap;
    const bool workspace = d->options.workspacePage;
    if (name == u"scan") {
        scan(argument, std::move(answer));
    } else if (name == u"desktopChromeChanged" && workspace && isMap) {
        const auto handler = d->options.onDesktopChromeMessage;
        answer(handler ? handler(argument.toMap()) : false);
    } else if (name == u"openIsolatedUser" && workspace && isMap) {
        openIsolatedUser(argument.toMap());
        answer(noAnswer());
    } else if (name == u"topColorChanged" && isText) {
        const std::optional<QColor> colour = parseCssColour(argument.toString());
        if (colour && d->options.onTopColour)
            d->options.onTopColour(*colour);
        answer(noAnswer());
    } else if (name == u"themeChanged" && isText) {
        applyThemeMessage(argument.toString());
        answer(noAnswer());
    } else if (name == u"wallpaperChanged" && isText) {
        wallpaperChanged(argument.toString());
        answer(noAnswer());
    } else {
        answer(noAnswer());
    }
}

void WebviewPageScripts::openIsolatedUser(const QVariantMap &message)
{
    const QUrl url(message.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!url.isValid() || !d->options.onOpenIsolatedUser)
        return;
    const QVariant label = message.value(QStringLiteral("label"));
    std::optional<QString> text;
    if (label.isValid() && !label.isNull())
        text = label.toString();
    d->options.onOpenIsolatedUser(url, text);
}

void WebviewPageScripts::scan(const QVariant &argument,
                              std::function<void(const QVariant &)> answer)
{
    if (!d->options.profile.isPrimary) {
        answer(QVariantMap {{QStringLiteral("value"), QVariant::fromValue(nullptr)},
                            {QStringLiteral("error"), QStringLiteral("web_session_only")}});
        return;
    }
    // Without a map naming the type, the scanner reads a QR code.
    answerScan(d->options.context, argument, std::move(answer));
}

void WebviewPageScripts::wallpaperChanged(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!d->options.profile.isPrimary)
        return;
    // Only the platform's own images: the page names the address, and the
    // file is kept and shown behind every screen.
    if (url.scheme() != u"https" || !d->options.config.isPlatformUrl(url)) {
        qCInfo(lcWebView) << "wallpaper refused: not a platform image";
        return;
    }
    if (!d->network) {
        d->network = std::shared_ptr<QNetworkAccessManager>(
            new QNetworkAccessManager(),
            [](QNetworkAccessManager *network) { network->deleteLater(); });
    }
    publishWallpaper(d->network, url);
}

#include "webview_page_scripts.moc"
