#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Platform replies read with simdjson's On-Demand API in one pass. The whole
// body must be strict UTF-8 and strict JSON, nested at most 1,024 levels deep
// as Qt's parser allows; anything else throws LiveMapException "The platform
// returned unexpected map data.". Objects that repeat a key keep its first
// place and its last value.
namespace detail {

// Throws as above unless `body` is one JSON object.
void requireJsonObjectText(const QByteArray &body);

// The assets of a reply that maps asset ids to asset objects, in reply order;
// nullopt when a value is not an object.
std::optional<QList<LiveMapAsset>> readFleetJson(const QByteArray &body);

// A tool's "asset_id" as text (a string as it is, a number in its text form):
// UTF-8 that lives in its page, made a QString only where one is needed.
class BeaconToolId
{
public:
    explicit BeaconToolId(QByteArrayView utf8)
        : m_utf8(utf8)
    { }

    QByteArrayView utf8() const { return m_utf8; }
    QString toString() const { return QString::fromUtf8(m_utf8); }

    friend bool operator==(const BeaconToolId &id, QStringView text)
    {
        return id.toString() == text;
    }

private:
    QByteArrayView m_utf8;
};

// One tool of a "/map-view/beacons/" page; it lives as long as its page.
struct BeaconPageTool
{
    std::optional<BeaconToolId> assetId;
    // The tool's JSON, a part of the page.
    QByteArrayView text;

    QJsonObject object() const;
};

struct BeaconPage
{
    QList<BeaconPageTool> tools;
    // "next_offset" as sent; undefined when missing.
    QJsonValue nextOffset;
    // What the tools' views point into: the page's text, and the ids that
    // it does not hold as they read (escaped, or numbers not written in
    // their text form).
    QByteArray text;
    QList<QByteArray> rewrittenIds;
};

// Nullopt when "tools" is not an array of objects.
std::optional<BeaconPage> readBeaconPage(const QByteArray &body);

} // namespace detail
