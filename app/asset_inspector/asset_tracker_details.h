#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

class HtmlDocument;

// The tracker fitted to an asset, as the platform's asset-control pages
// show it. Texts are cleaned; a placeholder ("n/a" and the like) is empty.
struct AssetTrackerDetails
{
    QString serialNumber;
    QString imei;
    QString trackerType;
    // Read for superusers only; none otherwise.
    std::optional<QString> simIccid;
    std::optional<QString> simPhoneNumber;
    // The asset page's action bar offers a share action for this asset.
    bool canShare = false;

    friend bool operator==(const AssetTrackerDetails &, const AssetTrackerDetails &) = default;
};

// The readers of the tracker pages, free of network and coroutines. Each
// throws LiveMapException "The platform returned unexpected tracker
// details. Refresh and try again." for anything not as expected.
namespace detail {

// A positive 32-bit id of decimal digits without a leading zero.
bool isTrackerId(const QString &text);
// Control characters blanked, white space collapsed and trimmed; a
// placeholder gives the empty text; over 600 characters fails.
QString trackerText(const QString &value);
// The detail page's tracker block of `assetId`: serial number, type, the
// SIM values for superusers and the share action; the IMEI stays empty.
AssetTrackerDetails readTrackerDetailPage(const HtmlDocument &page, const QString &assetId,
                                          bool superuser);
// The IMEI of a copy-list reply; empty when the list has no value.
QString readTrackerImei(const QJsonObject &reply);
// The website user ids the profile page's history frames name on
// `origin` (each checked), distinct, in page order.
QStringList readTrackerProfileOwners(const HtmlDocument &page, const QUrl &origin);

} // namespace detail
