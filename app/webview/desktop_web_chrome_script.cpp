#include "app/webview/desktop_web_chrome_script.h"

#include "app/webview/webview_log.h"
#include "toolkit/foundation/script_literal.h"

#include <QFile>
#include <QJsonObject>

namespace {

const QString kOriginPlaceholder = QStringLiteral("__PLATFORM_ORIGIN__");

const QString &scriptTemplate()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/webview/scripts/desktop_web_chrome.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcWebView) << "missing page script" << file.fileName();
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

} // namespace

QString desktopWebChromeScriptForOrigin(const QString &origin)
{
    QString source = scriptTemplate();
    const qsizetype at = source.indexOf(kOriginPlaceholder);
    if (at >= 0)
        source.replace(at, kOriginPlaceholder.size(), scriptLiteral(origin));
    return source;
}

QString desktopWebChromeConfigureScript(const DesktopWebChromeOptions &options)
{
    const QJsonObject values {{QStringLiteral("active"), options.active},
                              {QStringLiteral("enabled"), options.enabled},
                              {QStringLiteral("hideSidebar"), options.hideSidebar},
                              {QStringLiteral("documentToken"), options.documentToken}};
    return QStringLiteral("(function () { var chrome = window.__corvessenDesktopChrome;"
                          " if (!chrome) return false; var options = %1;"
                          " if (!options.active) chrome.close();"
                          " return chrome.configure(options) === true; })();")
        .arg(scriptLiteral(values));
}

QString desktopWebChromePerformScript(DesktopWebChromeAction action, const QString &documentId)
{
    return QStringLiteral("(function () { var chrome = window.__corvessenDesktopChrome;"
                          " var expected = %2;"
                          " if (!chrome || chrome.documentId !== expected) return false;"
                          " return chrome.perform(%1, expected) === true; })();")
        .arg(scriptLiteral(desktopWebChromeActionName(action)), scriptLiteral(documentId));
}
