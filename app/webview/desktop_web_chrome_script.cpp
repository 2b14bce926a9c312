#include "app/webview/desktop_web_chrome_script.h"

#include "app/webview/webview_log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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

QString jsonText(const QJsonValue &value)
{
    // A document holds arrays and objects only: wrap and unwrap.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

QString javaScriptLiteral(const QString &value)
{
    return jsonText(QJsonValue(value));
}

QString desktopWebChromeScriptForOrigin(const QString &origin)
{
    QString source = scriptTemplate();
    const qsizetype at = source.indexOf(kOriginPlaceholder);
    if (at >= 0)
        source.replace(at, kOriginPlaceholder.size(), javaScriptLiteral(origin));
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
        .arg(jsonText(values));
}

QString desktopWebChromePerformScript(DesktopWebChromeAction action, const QString &documentId)
{
    return QStringLiteral("(function () { var chrome = window.__corvessenDesktopChrome;"
                          " var expected = %2;"
                          " if (!chrome || chrome.documentId !== expected) return false;"
                          " return chrome.perform(%1, expected) === true; })();")
        .arg(javaScriptLiteral(desktopWebChromeActionName(action)), javaScriptLiteral(documentId));
}
