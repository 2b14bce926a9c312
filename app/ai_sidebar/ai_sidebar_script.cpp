/*
 * Builds the JavaScript text that the panel runs in its page: the page script with the platform
 * origin filled in, and short self-calling functions that look up the page's object and return
 * false or null when it or the method is absent. Values reach these texts through
 * aiSidebarJsonLiteral(), so a quote in a value cannot end the string it stands in.
 */
#include "app/ai_sidebar/ai_sidebar_script.h"

#include "app/ai_sidebar/ai_sidebar_log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

const QString kPlaceholder = QStringLiteral("__PLATFORM_ORIGIN__");

const QString &scriptSource()
{
    // Read once, on the first call. A failed read is kept as well: one warning, then an empty
    // script for the rest of the run.
    static const QString source = [] {
        QFile file(QStringLiteral(":/ai_sidebar/scripts/ai_sidebar.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcAiSidebar) << "missing page script" << file.fileName();
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

} // namespace

QString aiSidebarJsonLiteral(const QVariant &value)
{
    // A one-element array keeps scalars valid JSON; its brackets go.
    const QJsonArray array {QJsonValue::fromVariant(value)};
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QString aiSidebarScriptForOrigin(const QString &origin)
{
    QString script = scriptSource();
    // The literal brings its own quotes, so the placeholder must stand bare in the source. One
    // occurrence is replaced; an empty source has none and stays empty.
    const qsizetype at = script.indexOf(kPlaceholder);
    if (at >= 0)
        script.replace(at, kPlaceholder.size(), aiSidebarJsonLiteral(origin));
    return script;
}

QString aiSidebarCommandScript(const QString &method, const QVariant &argument)
{
    // "setWidth" with 430 gives sidebar["setWidth"](430). The arg() overload with two texts fills
    // both in one pass, so a "%1" inside an argument is left as it is.
    const QString call = argument.isValid()
        ? QStringLiteral("sidebar[%1](%2)")
              .arg(aiSidebarJsonLiteral(method), aiSidebarJsonLiteral(argument))
        : QStringLiteral("sidebar[%1]()").arg(aiSidebarJsonLiteral(method));
    return QStringLiteral("(function () { var sidebar = window.__corvessenAiSidebar;"
                          " if (!sidebar || typeof sidebar[%1] !== 'function') return false;"
                          " return %2; })();")
        .arg(aiSidebarJsonLiteral(method), call);
}

QString aiSidebarConfigureScript(const QVariantMap &options)
{
    return QStringLiteral("(function () { var sidebar = window.__corvessenAiSidebar;"
                          " if (!sidebar || typeof sidebar.configure !== 'function') return null;"
                          " if (sidebar.configure(%1) !== true"
                          " || typeof sidebar.snapshot !== 'function') return null;"
                          " return sidebar.snapshot(); })();")
        .arg(aiSidebarJsonLiteral(options));
}
