#include "app/webview/asset_settings_url.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

void refuse(const char *message)
{
    throw AssetSettingsFormatException(QString::fromLatin1(message));
}

} // namespace

QUrl assetSettingsUrl(const CorvessenConfig &config, const QUrl &settings)
{
    const bool absolute = !settings.scheme().isEmpty();
    if (!settings.isValid() || settings.hasFragment()
        || (!absolute && !settings.authority().isEmpty())
        || (absolute && !config.isPlatformUrl(settings))) {
        refuse("Invalid asset settings address.");
    }
    if (settings.path() != QLatin1String("/asset_settings/") || !settings.hasQuery())
        refuse("Invalid asset action path.");
    const QList<QPair<QString, QString>> items = QUrlQuery(settings).queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != QLatin1String("asset_id"))
        refuse("Invalid asset action path.");
    static const QRegularExpression id(QStringLiteral("^[1-9][0-9]{0,9}$"));
    const QString value = items.first().second;
    if (!id.match(value).hasMatch()
        || settings.query(QUrl::FullyEncoded) != QStringLiteral("asset_id=") + value) {
        refuse("Invalid asset control identifier.");
    }
    return QUrl(config.platformOrigin())
        .resolved(QUrl(QStringLiteral("/asset_settings/?asset_id=") + value));
}
