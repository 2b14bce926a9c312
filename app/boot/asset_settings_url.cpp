/*
 * Checks a settings address and turns it into a full URL on the platform's origin. Relative and
 * absolute addresses are both reduced to a path with query, which must pass as the path of a
 * "settings" action before it is resolved.
 */
#include "app/boot/asset_settings_url.h"

#include "app/asset_control/records/asset_control_records.h"

#include <QJsonObject>

QUrl assetSettingsUrl(const CorvessenConfig &config, const QUrl &settings)
{
    const bool absolute = !settings.scheme().isEmpty();
    if (!settings.isValid() || settings.hasFragment()
        || (!absolute && !settings.authority().isEmpty())
        || (absolute && !config.isPlatformUrl(settings))) {
        throw AssetSettingsFormatException(QStringLiteral("Invalid asset settings address."));
    }
    // Whatever the page of an asset's "settings" action may be, and nothing
    // else.
    QString path = settings.toString(QUrl::FullyEncoded);
    // Scheme and host are dropped here: "/a/b?x=1" is what remains of an absolute address ending
    // so.
    if (absolute) {
        path = settings.path(QUrl::FullyEncoded);
        if (settings.hasQuery())
            path += QLatin1Char('?') + settings.query(QUrl::FullyEncoded);
    }
    AssetControlAction action;
    try {
        action = AssetControlAction::fromJson(
            {{QStringLiteral("key"), QStringLiteral("settings")},
             {QStringLiteral("label"), QStringLiteral("Asset settings")},
             {QStringLiteral("path"), path}});
    } catch (const AssetControlException &error) {
        throw AssetSettingsFormatException(error.message());
    }
    return QUrl(config.platformOrigin()).resolved(QUrl(action.path));
}
