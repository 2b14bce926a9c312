#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the fleet panel's endpoints remember and the switches tests flip.
// Reached as DemoState::feature<DemoFleetPanel>().
class DemoFleetPanel
{
public:
    static inline const QString kWatchlistFacts
        = QStringLiteral("/map-view/native-watchlist-facts/");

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
};
