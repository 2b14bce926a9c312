#pragma once

#include "app/map_preferences/map_view_preferences.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One named saved map view.
struct MapSavedView
{
    QString id;
    QString name;
    MapViewPreferences preferences;

    // Trims the name; throws MapViewFormatException "Invalid saved map view."
    // unless the id and the name are valid text of at most 100 characters.
    static MapSavedView make(QString id, QString name, MapViewPreferences preferences);
};

// Everything the map view file keeps for one account: the remembered view,
// the saved views in order and the favourites by scope key ("account", or
// "client:" and a client id), each an ordered list of asset ids.
class MapViewDocument
{
public:
    static constexpr qsizetype kMaxViews = 100;
    static constexpr qsizetype kMaxScopes = 1000;
    static constexpr qsizetype kMaxFavourites = 10000;

    using Favourites = QList<QPair<QString, QStringList>>;

    // Throws MapViewFormatException: "Invalid saved map view collection."
    // (over 100 views or a repeated id), "Too many saved map favourites.",
    // "Invalid saved map favourites.". Empty scopes are dropped.
    explicit MapViewDocument(std::optional<MapViewPreferences> remembered = std::nullopt,
                             QList<MapSavedView> views = {}, Favourites favourites = {});

    // A stored document. A view or favourite that breaks its rules (an id
    // that is no platform id, say) is left out with a log line, so that one
    // bad item never costs the others; a document of the wrong shape fails
    // with MapViewFormatException.
    static MapViewDocument fromJson(const QJsonObject &json);
    // {"remembered", "views", "favourites"}, in that order.
    QByteArray toJsonText() const;

    const std::optional<MapViewPreferences> &remembered() const { return m_remembered; }
    const QList<MapSavedView> &views() const { return m_views; }
    const Favourites &favourites() const { return m_favourites; }
    QStringList favouritesOf(const QString &scopeKey) const;

private:
    std::optional<MapViewPreferences> m_remembered;
    QList<MapSavedView> m_views;
    Favourites m_favourites;
};

// "account" without a client, else "client:" and the id; throws
// MapViewFormatException "Invalid favourites client." unless the client id
// is valid text of at most 128 characters.
QString mapFavouritesKey(const std::optional<QString> &clientId);
