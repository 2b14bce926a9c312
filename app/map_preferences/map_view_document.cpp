/*
 * Holds one account's remembered view, saved views and favourites, and moves them between memory
 * and JSON text under two levels of strictness. Reading is lenient item by item: fromJson()
 * catches the failure of a single view, favourite or remembered view, logs it and carries on, but
 * throws when the overall shape is wrong. The constructor is strict and throws on a broken rule,
 * so fromJson() filters first and then builds through it. Scope keys tie the parts together:
 * mapFavouritesKey() makes them, the constructor and fromJson() check them, and favouritesOf()
 * looks them up.
 */
#include "app/map_preferences/map_view_document.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/platform_data/live_map_log.h"
#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QSet>

namespace {

[[noreturn]] void fail(const char16_t *message)
{
    throw MapViewFormatException(QString::fromUtf16(message));
}

void skip(const QString &what, const QString &why)
{
    debugPrint(lcLiveMap(), QStringLiteral("[CV-SYNC] Skipped a stored %1: %2").arg(what, why));
}

// Client and asset ids of stored favourites: texts as the platform wrote
// them, not numbers.
bool isFavouriteId(const QString &id)
{
    return NativePreferenceRules::isValidText(id, 128);
}

// Both callers ignore the returned id and call this only for its throw on a malformed key. The 7
// is the length of "client:", so "client:42" gives "42".
std::optional<QString> clientOfScope(const QString &scopeKey)
{
    if (scopeKey == u"account")
        return std::nullopt;
    if (!scopeKey.startsWith(u"client:") || !isFavouriteId(scopeKey.mid(7)))
        fail(u"Invalid saved map favourites.");
    return scopeKey.mid(7);
}

} // namespace

MapSavedView MapSavedView::make(QString id, QString name, MapViewPreferences preferences)
{
    // The limit of 100 applies to the trimmed name, which is also the one kept; the id is checked
    // and stored exactly as given.
    const QString trimmed = name.trimmed();
    if (!NativePreferenceRules::isValidText(id, 100)
        || !NativePreferenceRules::isValidText(trimmed, 100))
        fail(u"Invalid saved map view.");
    return {std::move(id), trimmed, std::move(preferences)};
}

MapViewDocument::MapViewDocument(std::optional<MapViewPreferences> remembered,
                                 QList<MapSavedView> views, Favourites favourites)
    : m_remembered(std::move(remembered))
    , m_views(std::move(views))
{
    qsizetype total = 0;
    QSet<QString> scopes;
    for (auto &[scopeKey, assets] : favourites) {
        // This comes before the key check, so an empty scope is dropped whatever its key, and it
        // counts towards no limit.
        if (assets.isEmpty())
            continue;
        clientOfScope(scopeKey);
        // Repeats are refused here, not merged: a second list for one scope, or an asset listed
        // twice within a scope. The same asset may still appear under different scopes.
        if (scopes.contains(scopeKey)
            || QSet<QString>(assets.cbegin(), assets.cend()).size() != assets.size())
            fail(u"Invalid saved map favourites.");
        for (const QString &asset : assets) {
            if (!isFavouriteId(asset))
                fail(u"Invalid saved map favourites.");
        }
        scopes.insert(scopeKey);
        total += assets.size();
        m_favourites.append({scopeKey, assets});
    }
    if (m_favourites.size() > kMaxScopes || total > kMaxFavourites)
        fail(u"Too many saved map favourites.");
    QSet<QString> ids;
    for (const MapSavedView &view : m_views)
        ids.insert(view.id);
    if (m_views.size() > kMaxViews || ids.size() != m_views.size())
        fail(u"Invalid saved map view collection.");
}

MapViewDocument MapViewDocument::fromJson(const QJsonObject &json)
{
    // A missing key reads as undefined, not null. So "remembered" has to be present, even if null,
    // while "favourites" may be left out altogether.
    const QJsonValue remembered = json.value(u"remembered");
    const QJsonValue favourites = json.value(u"favourites");
    if (!json.value(u"views").isArray() || !(remembered.isNull() || remembered.isObject())
        || !(favourites.isUndefined() || favourites.isObject()))
        fail(u"Invalid saved map view collection.");
    QList<MapSavedView> views;
    QSet<QString> ids;
    for (const QJsonValue &value : json.value(u"views").toArray()) {
        // An item that is no object becomes an empty one here, fails the id test below and is
        // skipped like any other bad view.
        const QJsonObject view = value.toObject();
        try {
            if (!view.value(u"id").isString() || !view.value(u"name").isString()
                || !view.value(u"preferences").isObject())
                fail(u"Invalid saved map view.");
            MapSavedView saved = MapSavedView::make(
                view.value(u"id").toString(), view.value(u"name").toString(),
                MapViewPreferences::fromJson(view.value(u"preferences").toObject()));
            // Thrown inside the try, so it costs only this view: the first view with an id wins,
            // and views after the hundredth good one are left out.
            if (ids.contains(saved.id) || views.size() == kMaxViews)
                fail(u"Invalid saved map view collection.");
            ids.insert(saved.id);
            views.append(std::move(saved));
        } catch (const MapViewFormatException &error) {
            skip(QStringLiteral("map view"), error.message());
        }
    }
    Favourites lists;
    qsizetype total = 0;
    const QJsonObject scopes = favourites.toObject();
    // QJsonObject iterates in key order, so the scopes come out sorted by key, while the assets
    // within each keep their stored order.
    for (auto it = scopes.begin(); it != scopes.end(); ++it) {
        try {
            clientOfScope(it.key());
        } catch (const MapViewFormatException &error) {
            skip(QStringLiteral("favourites scope"), error.message());
            continue;
        }
        // Unlike a single bad favourite, a scope whose value is no list, or is too long, fails the
        // whole document.
        if (!it.value().isArray() || it.value().toArray().size() > kMaxFavourites)
            fail(u"Invalid saved map favourites.");
        QStringList assets;
        for (const QJsonValue &asset : it.value().toArray()) {
            const QString id = asset.toString();
            // The total runs across all scopes, so an asset listed under two scopes counts twice
            // towards the limit.
            if (!asset.isString() || !isFavouriteId(id) || assets.contains(id)
                || total == kMaxFavourites) {
                skip(QStringLiteral("favourite"), QStringLiteral("Invalid saved map favourites."));
                continue;
            }
            assets.append(id);
            ++total;
        }
        // Stopping at the limit keeps the constructor below from throwing "Too many saved map
        // favourites."
        if (lists.size() < kMaxScopes)
            lists.append({it.key(), assets});
    }
    std::optional<MapViewPreferences> rememberedView;
    try {
        if (remembered.isObject())
            rememberedView = MapViewPreferences::fromJson(remembered.toObject());
    } catch (const MapViewFormatException &error) {
        // Only this device's last settings: losing them costs less than the
        // saved views and favourites beside them.
        skip(QStringLiteral("remembered map view"), error.message());
    }
    return MapViewDocument(rememberedView, views, lists);
}

// Members are written as ordered text because a QJsonObject would sort its keys. An absent
// remembered view is written as null, which fromJson() requires.
QByteArray MapViewDocument::toJsonText() const
{
    QList<QByteArray> views;
    for (const MapSavedView &view : m_views) {
        views.append(
            orderedJsonObject({{QStringLiteral("id"), compactJson(view.id)},
                               {QStringLiteral("name"), compactJson(view.name)},
                               {QStringLiteral("preferences"), view.preferences.toJsonText()}}));
    }
    OrderedJsonMembers favourites;
    for (const auto &[scopeKey, assets] : m_favourites) {
        QList<QByteArray> ids;
        for (const QString &asset : assets)
            ids.append(compactJson(asset));
        favourites.append({scopeKey, jsonArrayOf(ids)});
    }
    return orderedJsonObject({
        {QStringLiteral("remembered"),
         m_remembered ? m_remembered->toJsonText() : QByteArrayLiteral("null")},
        {QStringLiteral("views"), jsonArrayOf(views)},
        {QStringLiteral("favourites"), orderedJsonObject(favourites)},
    });
}

// An unknown key and a scope without favourites both give an empty list, since the constructor
// keeps no empty scopes.
QStringList MapViewDocument::favouritesOf(const QString &scopeKey) const
{
    for (const auto &[key, assets] : m_favourites) {
        if (key == scopeKey)
            return assets;
    }
    return {};
}

QString mapFavouritesKey(const std::optional<QString> &clientId)
{
    if (!clientId)
        return QStringLiteral("account");
    // The same test as for stored scope keys, so a key made here passes the constructor's check.
    if (!isFavouriteId(*clientId))
        fail(u"Invalid favourites client.");
    return QStringLiteral("client:") + *clientId;
}
