#include "app/webview/webview_page_p.h"

#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/webview/desktop_web_chrome_script.h"

#include <QShowEvent>
#include <QWebEngineScript>

// The desktop chrome of a workspace page: the chrome script of each
// document hides the platform's bar and reports what it offers; the page
// host accepts reports only for the document it configured, and tells the
// script when the page may use it.

bool WebviewPage::Private::canUseDesktopChrome() const
{
    if (!o.workspaceTab || loading || !chromeInstalled || !committed || waitingForExchange()
        || exchangeFailed || sessionEnded() || statusError || errorText || !currentUrl)
        return false;
    if (!isSaveableTabUrl(*currentUrl, QUrl(o.options.config.platformOrigin())))
        return false;
    return primary() || !o.initialRequest || isolatedFinished;
}

bool WebviewPage::Private::onDesktopChromeMessage(const QVariantMap &message)
{
    if (!canUseDesktopChrome())
        return false;
    const QVariant token = message.value(QStringLiteral("documentToken"));
    if (token.typeId() != QMetaType::QString || token.toString() != documentToken)
        return false;
    const DesktopWebChromeState state = DesktopWebChromeState::fromMessage(message);
    const QUrl url(state.url, QUrl::StrictMode);
    if (state.documentId.isEmpty() || !url.isValid())
        return false;
    if (!isSaveableTabUrl(url, QUrl(o.options.config.platformOrigin())) || url != *currentUrl)
        return false;
    // One document per load: the first id after a clear is the document's.
    if (!chromeState.documentId.isEmpty() && state.documentId != chromeState.documentId)
        return false;
    if (!state.ready) {
        clearDesktopChrome();
        return false;
    }
    QPointer<WebviewPage> self(q);
    publishDesktopChrome(state);
    if (!self)
        return false;
    if (state.topColor) {
        if (const std::optional<QColor> colour = parseCssColour(*state.topColor))
            onTopColour(*colour);
    }
    return true;
}

void WebviewPage::Private::publishDesktopChrome(const DesktopWebChromeState &state)
{
    if (state == chromeState)
        return;
    chromeState = state;
    if (o.onDesktopChromeChanged)
        o.onDesktopChromeChanged(chromeState);
}

void WebviewPage::Private::configureDesktopChrome()
{
    if (!o.workspaceTab || !controller)
        return;
    const bool usable = canUseDesktopChrome();
    DesktopWebChromeOptions options;
    options.active = desktopChromeActive();
    options.enabled = usable;
    options.hideSidebar = o.hideSidebar;
    options.documentToken = usable ? documentToken : QString();
    controller->runJavaScript(desktopWebChromeConfigureScript(options),
                              QWebEngineScript::MainWorld);
}

void WebviewPage::Private::scheduleDesktopChromeConfiguration()
{
    if (!o.workspaceTab || chromeConfigurationScheduled)
        return;
    chromeConfigurationScheduled = true;
    afterFrame([this] {
        chromeConfigurationScheduled = false;
        configureDesktopChrome();
    });
}

// After each load: the document-start script may have run before the
// bridge or not at all (a document the engine restored), so it runs again;
// a second run only finds its interface object.
void WebviewPage::Private::installDesktopChrome()
{
    if (!o.workspaceTab || !controller || !canUseDesktopChrome())
        return;
    if (o.onInstallChrome) {
        o.onInstallChrome();
        return;
    }
    const QString token = documentToken;
    QPointer<WebviewPage> self(q);
    // A plain object: the engine's page runs the callback from its own
    // destructor too, when it is no WebviewEnginePage any more.
    QPointer<QObject> installedOn = controller.data();
    QString scripts = desktopWebChromeScriptForOrigin(o.options.config.platformOrigin());
    if (!o.navigationCatalogScript.isEmpty())
        scripts += QStringLiteral(";\n") + o.navigationCatalogScript;
    controller->runJavaScript(
        scripts, QWebEngineScript::MainWorld, [self, installedOn, token](const QVariant &) {
            if (!self || !installedOn || self->d->controller.data() != installedOn.data())
                return;
            Private *d = self->d.get();
            if (d->documentToken == token && d->canUseDesktopChrome())
                d->configureDesktopChrome();
        });
}

void WebviewPage::Private::setActive(bool shown)
{
    if (shown == active)
        return;
    active = shown;
    scheduleDesktopChromeConfiguration();
}

const DesktopWebChromeState &WebviewPage::desktopChromeState() const
{
    return d->chromeState;
}

bool WebviewPage::canUseDesktopChrome() const
{
    return d->canUseDesktopChrome();
}

void WebviewPage::performDesktopChromeAction(DesktopWebChromeAction action,
                                             std::function<void(bool)> done)
{
    const DesktopWebChromeState &state = d->chromeState;
    if (!d->controller || !d->canUseDesktopChrome() || !d->desktopChromeActive() || !state.ready
        || !state.offers(action)) {
        if (done)
            done(false);
        return;
    }
    QPointer<WebviewPage> self(this);
    d->controller->runJavaScript(
        desktopWebChromePerformScript(action, state.documentId), QWebEngineScript::MainWorld,
        [self, done = std::move(done)](const QVariant &result) {
            if (done)
                done(self && result.typeId() == QMetaType::Bool && result.toBool());
        });
}

void WebviewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    d->setActive(true);
}

void WebviewPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    d->setActive(false);
}
