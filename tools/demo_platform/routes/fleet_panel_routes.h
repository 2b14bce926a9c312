#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// What the fleet panel's endpoints remember and the switches tests flip: the
// watchlist readings and the asset-control editor, detail and bulk writes.
// Reached as DemoState::feature<DemoFleetPanel>().
class DemoFleetPanel
{
public:
    static inline const QString kWatchlistFacts
        = QStringLiteral("/map-view/native-watchlist-facts/");
    static inline const QString kAssetEditor
        = QStringLiteral("/native-asset-control/assets/<id>/edit/");
    static inline const QString kBulkOptions
        = QStringLiteral("/native-asset-control/bulk-options/");
    static inline const QString kBulk = QStringLiteral("/native-asset-control/bulk/");
    static inline const QString kAssetDetail = QStringLiteral("/native-asset-control/assets/<id>/");

    // Route path (the pattern, e.g. "/native-asset-control/bulk/") -> the
    // status that route answers instead.
    QHash<QString, int> failures;
    // Route path -> a body that route answers with (status 200) once the
    // request has passed the platform's checks.
    QHash<QString, QByteArray> cannedReplies;
    // The readings replies' freshness window.
    int freshnessMinutes = 15;
    // The bodies of the readings requests, in order, with the client header
    // each carried ("" without one).
    QList<QPair<QString, QJsonObject>> watchlistRequests;
    // Asset id -> its editor revision number (1 until written).
    QHash<QString, int> revisions;
    // Assets whose categories the account may not change.
    QSet<QString> readOnlyAssets;
    // Assets whose detail offers no settings page.
    QSet<QString> withoutSettings;
    // The bodies of the bulk writes, in order.
    QList<QJsonObject> bulkWrites;
};
