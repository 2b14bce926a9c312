/*
 * Turns one pre-start of an asset into a tab request and opens it, giving refusals back as values:
 * nullopt for the request, an enum for the opening.
 */
#include "app/history/trips/history_prestart_answers.h"

#include "app/prestart/prestart_tab.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString historyPrestartLabel(const QString &assetLabel, const QString &assetId)
{
    static const QRegularExpression control(u"[\\x00-\\x1f\\x7f]"_s);
    // Control characters are replaced before trimming, so those at the ends go too; the cut comes
    // last, so the 512 characters are counted on the trimmed text.
    QString label = QString(assetLabel).replace(control, u" "_s).trimmed().left(512);
    return label.isEmpty() ? u"Asset #"_s + assetId : label;
}

std::optional<NativePrestartTabRequest>
historyPrestartRequest(const QString &prestartId, const LiveMapAsset &asset,
                       const QString &assetLabel, const std::optional<QString> &clientId)
{
    try {
        // The constructor throws AppException for what it refuses; any other exception passes
        // through to the caller.
        return NativePrestartTabRequest(prestartId, asset.id(),
                                        clientId ? clientId : asset.clientId(),
                                        historyPrestartLabel(assetLabel, asset.id()));
    } catch (const AppException &) {
        return std::nullopt;
    }
}

HistoryPrestartOpening historyOpenPrestartTab(QWidget *from,
                                              const NativePrestartTabRequest &request)
{
    const NativePrestartTabsScope *tabs = NativePrestartTabsScope::maybeOf(from);
    if (!tabs)
        return HistoryPrestartOpening::noTabs;
    return tabs->open(request) ? HistoryPrestartOpening::opened : HistoryPrestartOpening::refused;
}
