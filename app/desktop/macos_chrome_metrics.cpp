/*
 * Turns the host's answer into metrics and finds the metrics that apply to a given widget. Lookups
 * walk up to the nearest ChromeScope, which a window chrome or content form attaches to its
 * widget, and fall back to the defaults without one. The scope signals real changes only, so
 * dependants can rebuild on each signal.
 */
#include "app/desktop/macos_chrome_metrics.h"

#include "app/desktop/macos_chrome_scope_p.h"
#include "app/desktop/macos_window_chrome.h"
#include "toolkit/engine/message_codec.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/scope.h"

#include <QWidget>

#include <stdexcept>

namespace {

// Missing and null both mean the fallback, so a map with just "height" 40 yields height 40,
// leading inset 96 and trailing inset 12.
double numberOr(const QVariantMap &map, const QString &key, double fallback)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return fallback;
    if (!MessageCodec::isNumber(value))
        throw std::invalid_argument(
            QStringLiteral("window metrics: %1 is not a number").arg(key).toStdString());
    return value.toDouble();
}

} // namespace

MacosChromeMetrics MacosChromeMetrics::fromMap(const QVariant &map)
{
    if (map.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("window metrics: expected a map");
    const QVariantMap values = map.toMap();
    MacosChromeMetrics metrics;
    metrics.m_height = numberOr(values, QStringLiteral("height"), kDefaultHeight);
    metrics.m_leadingInset = numberOr(values, QStringLiteral("leadingInset"), kDefaultLeadingInset);
    metrics.m_trailingInset
        = numberOr(values, QStringLiteral("trailingInset"), kDefaultTrailingInset);
    const QVariant fullScreen = values.value(QStringLiteral("fullScreen"));
    // The type is checked first because toBool() would also turn a number such as 1 into true.
    metrics.m_fullScreen = fullScreen.typeId() == QMetaType::Bool && fullScreen.toBool();
    return metrics;
}

MacosChromeMetrics MacosChromeMetrics::contentForm(bool fullScreen)
{
    MacosChromeMetrics metrics;
    // Being inactive is what makes activeChrome() return null, so regions below a content form
    // register with no chrome.
    metrics.m_active = false;
    metrics.m_height = kDefaultHeight;
    metrics.m_leadingInset = 0;
    metrics.m_trailingInset = 0;
    metrics.m_fullScreen = fullScreen;
    return metrics;
}

MacosChromeMetrics MacosChromeMetrics::of(const QWidget *context)
{
    const ChromeScope *scope = ChromeScope::of(context);
    return scope ? scope->metrics() : MacosChromeMetrics();
}

MacosChromeMetrics MacosChromeMetrics::windowOf(const QWidget *context)
{
    // The root navigator sits above every content form of the window.
    const Navigator *root = Navigator::of(context, true);
    return of(root ? root : context);
}

ChromeScope::ChromeScope(QWidget *host, MacosChromeMetrics metrics, MacosWindowChrome *chrome)
    : m_metrics(metrics)
    , m_chrome(chrome)
{
    attachScope(host, this);
}

ChromeScope *ChromeScope::of(const QWidget *context)
{
    return findScope<ChromeScope>(context);
}

void ChromeScope::setMetrics(const MacosChromeMetrics &metrics)
{
    // A repeated equal answer stops here and spares the dependants a rebuild.
    if (metrics == m_metrics)
        return;
    m_metrics = metrics;
    Q_EMIT changed();
}

MacosWindowChrome *ChromeScope::activeChrome() const
{
    // Also null once the chrome has been destroyed, since the pointer is guarded.
    return m_metrics.active() ? m_chrome.data() : nullptr;
}
