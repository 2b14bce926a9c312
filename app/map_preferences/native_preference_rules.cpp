/*
 * Decides whether a synced item may be accepted, by throwing on the first rule it breaks.
 * validateValue is the main entry: it has identity take the key apart, settles deleted items at
 * once, and hands a live value to the validator for its kind. Those validators tie the value back
 * to its key, so that an item cannot be filed under one id and describe another. The parsers for
 * watchlist rules and saved tabs are reused, with their exceptions turned into
 * NativePreferencesFormatException. The small text and number predicates return false instead of
 * throwing and keep no state beyond constant tables.
 */
#include "app/map_preferences/native_preference_rules.h"

#include "app/map_preferences/map_view_preferences.h"

#include "app/map_preferences/native_preferences_exception.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_watchlist_rule.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/saved_tabs/records/saved_tab_set.h"
#include "app/saved_tabs/records/saved_tabs_format_exception.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace NativePreferenceRules {

namespace {

// Callers count on this never returning: code after a failed check indexes key parts and reads
// optionals without testing them again.
[[noreturn]] void fail(const char16_t *message)
{
    throw NativePreferencesFormatException(QString::fromUtf16(message));
}

// An empty text passes, so callers test for that first. Comparing with '0' to '9' keeps out the
// digits of other scripts, which QChar::isDigit() would accept.
bool isDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool hasExactly(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    if (object.size() != qsizetype(keys.size()))
        return false;
    for (const char *key : keys) {
        if (!object.contains(QLatin1StringView(key)))
            return false;
    }
    return true;
}

// Null and missing values are not strings and give false; a caller that permits them must test for
// them beforehand.
bool isOneOf(const QJsonValue &value, std::initializer_list<const char *> texts)
{
    if (!value.isString())
        return false;
    for (const char *text : texts) {
        if (value.toString() == QLatin1StringView(text))
            return true;
    }
    return false;
}

const QSet<QString> &statusCodes()
{
    static const QSet<QString> codes {
        QStringLiteral("normal"),
        QStringLiteral("active"),
        QStringLiteral("transporting"),
        QStringLiteral("immobilised"),
        QStringLiteral("no_comms_24_hours"),
        QStringLiteral("no_comms_72_hours"),
        QStringLiteral("pre_started_in_use"),
        QStringLiteral("pre_started_std"),
        QStringLiteral("pre_start_failed"),
        QStringLiteral("pre_start_imb_active"),
        QStringLiteral("pre_started"),
        QStringLiteral("pre_start_breach"),
        QStringLiteral("service_due"),
        QStringLiteral("service_overdue"),
        QStringLiteral("service_not_required"),
        QStringLiteral("unknown"),
    };
    return codes;
}

// Distinct items, each passing `valid`, at most `maximum` of them.
template<typename Valid> bool isDistinctList(const QJsonValue &value, int maximum, Valid valid)
{
    // The size is tested before the walk, so an oversized list costs no item checks.
    if (!value.isArray() || value.toArray().size() > maximum)
        return false;
    QSet<QString> seen;
    for (const QJsonValue &item : value.toArray()) {
        // The order of the tests matters: `valid` may assume a string, as the status check below
        // does when it calls toString() directly. A repeated item fails the whole list instead of
        // being dropped.
        if (!item.isString() || !valid(item) || seen.contains(item.toString()))
            return false;
        seen.insert(item.toString());
    }
    return true;
}

bool isFiniteNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

bool isIntegral(const QJsonValue &value)
{
    // A JSON number written with a fraction or exponent reads back as a
    // double that QJsonValue cannot tell from an integer; the text was
    // already parsed, so only the value is left to judge by.
    return value.isDouble() && value.toDouble() == std::trunc(value.toDouble())
        && value.toVariant().typeId() == QMetaType::LongLong;
}

// The rule parser's own messages pass through.
void validateWatchlistRules(const QJsonObject &preferences)
{
    // Missing rules are fine and never reach the parser. Its exception type is converted because
    // callers here expect NativePreferencesFormatException.
    const QJsonValue rules = preferences.value(u"watchlist_rules");
    if (rules.isUndefined())
        return;
    try {
        parseMapWatchlistRules(rules);
    } catch (const LiveMapFormatException &error) {
        throw NativePreferencesFormatException(error.message());
    }
}

void validateView(const QString &key, const QJsonObject &value)
{
    // The id inside the value must repeat the item's key. identity() has already proved the key to
    // be a UUID, so equality is enough to prove the same of the id.
    if (!hasExactly(value, {"id", "name", "preferences"}) || value.value(u"id") != QJsonValue(key)
        || !isValidText(value.value(u"name"), 100) || !value.value(u"preferences").isObject())
        fail(u"Invalid synced map view.");
    const QJsonObject preferences = value.value(u"preferences").toObject();
    // An explicit null is refused here, before the parser sees it; leaving the member out is the
    // way to have no rules.
    if (preferences.contains(u"watchlist_rules") && preferences.value(u"watchlist_rules").isNull())
        fail(u"Invalid watchlist rules.");
    validateWatchlistRules(preferences);
    for (auto it = preferences.begin(); it != preferences.end(); ++it) {
        // An unknown preference fails the view rather than being ignored. The checks further down
        // look up fixed names, so without this loop other members would pass unexamined.
        if (!MapViewPreferences::syncedViewKeys().contains(it.key()))
            fail(u"Device layout cannot sync.");
    }
    // True when an option is present and not among the texts. A missing option passes, and null
    // passes only if `nullable` is set: "mapbox_style": null is accepted, "sort": null is not.
    const auto optionFails = [&](const char *key, std::initializer_list<const char *> texts,
                                 bool nullable = false) {
        const QJsonValue option = preferences.value(QLatin1StringView(key));
        return !option.isUndefined() && !(nullable && option.isNull()) && !isOneOf(option, texts);
    };
    if (optionFails("provider", {"mapbox", "apple", "google"})
        || optionFails("mapbox_style", {"streets-v12", "dark-v11", "outdoors-v12"}, true)
        || optionFails("power", {"all", "disconnected", "externalLow", "internalLow"})
        || optionFails("sort", {"reference", "name", "updated", "status", "site"})
        || optionFails("grouping", {"category", "distance", "none"}))
        fail(u"Invalid synced view option.");
    for (const char *key :
         {"satellite", "stats_mode", "favourites_only", "asset_labels", "direction_arrows",
          "clustering", "show_geofences", "show_sites", "show_deliveries", "show_legend"}) {
        const QJsonValue flag = preferences.value(QLatin1StringView(key));
        // Must be a real JSON boolean; 0, 1, "true" and null are refused.
        if (!flag.isUndefined() && !flag.isBool())
            fail(u"Invalid synced view switch.");
    }
    const QJsonValue clientId = preferences.value(u"client_id");
    const QJsonValue search = preferences.value(u"search");
    // The client may be missing or null, but if given it must be a decimal id in a string, so the
    // number 12 fails and "12" passes. The search text may be empty, though not null.
    if ((!clientId.isUndefined() && !clientId.isNull() && !isDecimalId(clientId))
        || (!search.isUndefined() && !isValidText(search, 500, true)))
        fail(u"Invalid synced view filter.");
    const QJsonValue statuses = preferences.value(u"statuses");
    const QJsonValue groups = preferences.value(u"collapsed_asset_groups");
    // Status codes must come from the fixed table, while group names are free text that must not
    // be blank. Both lists refuse duplicates.
    if ((!statuses.isUndefined()
         && !isDistinctList(
             statuses, 32,
             [](const QJsonValue &item) { return statusCodes().contains(item.toString()); }))
        || (!groups.isUndefined() && !isDistinctList(groups, 1000, [](const QJsonValue &item) {
               return isValidText(item, 256);
           })))
        fail(u"Invalid synced view list.");
    const QJsonValue lat = preferences.value(u"center_lat");
    const QJsonValue lng = preferences.value(u"center_lng");
    const QJsonValue zoom = preferences.value(u"zoom");
    const auto given = [](const QJsonValue &v) { return !v.isUndefined() && !v.isNull(); };
    // The camera is all or nothing, with null counting as missing. A latitude of 51.5 alone fails
    // because the longitude is then no number; 0, 0 and zoom 0 together pass, since zero is a
    // given value.
    if (given(lat) || given(lng) || given(zoom)) {
        const bool valid = isFiniteNumber(lat) && isFiniteNumber(lng) && isFiniteNumber(zoom)
            && std::abs(lat.toDouble()) <= 90 && std::abs(lng.toDouble()) <= 180
            && zoom.toDouble() >= 0 && zoom.toDouble() <= 24;
        if (!valid)
            fail(u"Invalid synced view camera.");
    }
    const QJsonValue trail = preferences.value(u"trail_minutes");
    if (!trail.isUndefined()) {
        // The default of -1 is outside the permitted minutes, so a value that toInt() cannot
        // convert, such as "15" or 15.5, fails the list as well as the integer test.
        const int minutes = trail.toInt(-1);
        if (!isIntegral(trail) || (minutes != 0 && minutes != 15 && minutes != 30 && minutes != 60))
            fail(u"Invalid synced view trail.");
    }
}

// The pattern settles the form and insists on a zone, without which the moment would depend on the
// device's own time zone. QDateTime then rejects impossible dates that fit the pattern, such as
// month 13.
bool isZonedTime(const QJsonValue &value)
{
    static const QRegularExpression zoned(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!value.isString() || !zoned.match(value.toString()).hasMatch())
        return false;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    // The year is judged in UTC, not as written: 1970-01-01T00:30+01:00 is 23:30 on 31 December
    // 1969 and is refused.
    const int year = time.toUTC().date().year();
    return year >= 1970 && year <= 3000;
}

void validateItem(const QString &kind, const Identity &id, const QJsonObject &value)
{
    const bool favourite = kind == u"favourite";
    const bool fields = favourite
        ? hasExactly(value, {"asset_id", "client_id"})
        : hasExactly(value,
                     {"id", "asset_id", "client_id", "asset_label", "time", "title", "note"});
    // An item in the account scope has no client in its key, so its value must say "client_id":
    // null; the member itself is still required by hasExactly.
    const QJsonValue client = id.clientId ? QJsonValue(*id.clientId) : QJsonValue(QJsonValue::Null);
    // Reading *id.assetId relies on `id` coming from a favourite or bookmark key, where identity()
    // always fills it in.
    if (!fields || value.value(u"asset_id") != QJsonValue(*id.assetId)
        || value.value(u"client_id") != client)
        fail(u"Synced item scope mismatch.");
    // A favourite has nothing beyond its scope, so it ends here. The checks below read *id.id,
    // which is set for bookmarks but not for favourites.
    if (favourite)
        return;
    // The note is the one field that may be blank or hold tabs and line breaks. The label and
    // title must have visible text on one line.
    if (value.value(u"id") != QJsonValue(*id.id) || !isValidText(value.value(u"asset_label"), 300)
        || !isValidText(value.value(u"title"), 120)
        || !isValidText(value.value(u"note"), 2000, true, true)
        || !isZonedTime(value.value(u"time")))
        fail(u"Invalid synced bookmark.");
}

// The saved-tab records' own reader first, so that a synced set is exactly
// a set this device could save; then what the sync adds to it.
void validateTabSet(const QString &key, const QJsonObject &value, const QUrl &origin)
{
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() != u"id" && it.key() != u"name" && it.key() != u"tabs"
            && it.key() != u"selected_tab_id")
            fail(u"Invalid synced tab set.");
    }
    // "selected_tab_id" is permitted by the loop above but not required here.
    if (!value.contains(u"id") || !value.contains(u"name") || !value.contains(u"tabs")
        || value.value(u"id") != QJsonValue(key))
        fail(u"Invalid synced tab set.");
    SavedTabSet set;
    try {
        set = SavedTabSet::fromJson(value);
    } catch (const SavedTabsFormatException &error) {
        throw NativePreferencesFormatException(error.message());
    }
    static const QSet<QString> allowed {
        QStringLiteral("id"),        QStringLiteral("title"),
        QStringLiteral("url"),       QStringLiteral("target_website_user_id"),
        QStringLiteral("user_name"), QStringLiteral("colour")};
    // Works on the raw JSON, where the member names can be seen. A tab with a name outside the
    // list fails the set; the extra member is not stripped.
    for (const QJsonValue &tab : value.value(u"tabs").toArray()) {
        const QJsonObject object = tab.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!allowed.contains(it.key()))
                fail(u"Saved tabs cannot contain browser credentials.");
        }
    }
    // Values are checked on the parsed tabs. A missing target user counts as 0 and passes; a given
    // one must fit a signed 32-bit integer. std::as_const keeps the loop from detaching the list.
    for (const SavedTabEntry &tab : std::as_const(set.tabs)) {
        if (!isUuid(tab.id) || tab.url.scheme() != u"https"
            || !savedTabUrlIsAllowed(tab.url, origin)
            || tab.targetWebsiteUserId.value_or(0) > std::numeric_limits<qint32>::max())
            fail(u"Invalid synced tab address or identity.");
    }
}

} // namespace

const QStringList &kinds()
{
    static const QStringList all {QStringLiteral("favourite"), QStringLiteral("bookmark"),
                                  QStringLiteral("view"), QStringLiteral("tabset")};
    return all;
}

bool isDecimalId(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // At most 10 digits reach the conversion, so it cannot overflow 64 bits and the comparison
    // below is exact: "2147483647" passes, "2147483648" does not.
    if (text.isEmpty() || text.size() > 10 || text.front() == u'0' || !isDigits(text))
        return false;
    return text.toLongLong() <= std::numeric_limits<qint32>::max();
}

bool isUuid(const QJsonValue &value)
{
    // Uppercase is refused, not folded, because ids are compared as plain text elsewhere and two
    // spellings of one id would count as different.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return value.isString() && uuid.match(value.toString()).hasMatch();
}

bool isRevision(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // "0" needs its own case, because the rule against leading zeros below would refuse it.
    if (text == u"0")
        return true;
    if (text.isEmpty() || text.size() > 19 || text.front() == u'0' || !isDigits(text))
        return false;
    bool ok = false;
    // The length limit alone is not enough: "9999999999999999999" has 19 digits but exceeds 2^63 -
    // 1, which only the conversion reports.
    text.toLongLong(&ok);
    return ok;
}

// Both texts must already satisfy isRevision. "9" sorts before "10" by length, where a plain text
// comparison would say the opposite; at equal length, text order is numeric order. Callers should
// use only the sign of the result.
int compareRevisions(const QString &a, const QString &b)
{
    // Valid revisions have no leading zeros, so the longer is the larger.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool isValidText(const QJsonValue &value, int maximum, bool empty, bool multiline)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // Trimming serves only the blank test; surrounding spaces count towards the length and stay in
    // the text.
    if (text.size() > maximum || (!empty && text.trimmed().isEmpty()))
        return false;
    for (QChar c : text) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        const bool allowedBreak = multiline && (c == u'\t' || c == u'\n' || c == u'\r');
        if (control && !allowedBreak)
            return false;
    }
    return true;
}

// Views and tab sets use a bare UUID as key. Favourites use "account:345" or "client:12:345", and
// bookmarks add their UUID at the end, as in "client:12:345:<uuid>". Fields that a key does not
// have stay empty in the result.
Identity identity(const QJsonValue &kindValue, const QJsonValue &keyValue)
{
    if (!kindValue.isString() || !keyValue.isString() || keyValue.toString().size() > 128
        || !kinds().contains(kindValue.toString()))
        fail(u"Invalid map preference key.");
    const QString kind = kindValue.toString();
    const QString key = keyValue.toString();
    if (kind == u"view" || kind == u"tabset") {
        if (!isUuid(key))
            fail(u"Invalid saved view id.");
        return {std::nullopt, std::nullopt, key};
    }
    const QStringList parts = key.split(u':');
    const bool bookmark = kind == u"bookmark";
    const bool client = parts.first() == u"client";
    if (!client && parts.first() != u"account")
        fail(u"Invalid map preference scope.");
    // The count is 2 for an account favourite, 3 for a client favourite or account bookmark, and 4
    // for a client bookmark. It must be checked before the parts are indexed below.
    const int expected = (client ? 3 : 2) + (bookmark ? 1 : 0);
    if (parts.size() != expected)
        fail(u"Invalid map preference scope.");
    Identity result;
    if (client) {
        if (!isDecimalId(parts[1]))
            fail(u"Invalid map preference scope.");
        result.clientId = parts[1];
    }
    const QString asset = parts[client ? 2 : 1];
    if (!isDecimalId(asset) || (bookmark && !isUuid(parts.last())))
        fail(u"Invalid map preference scope.");
    result.assetId = asset;
    if (bookmark)
        result.id = parts.last();
    return result;
}

void validateValue(const QString &kind, const QString &key, bool deleted, const QJsonValue &value,
                   const QUrl &origin)
{
    // Runs for deleted items too, so a deletion with a malformed key is refused.
    const Identity id = identity(kind, key);
    if (deleted) {
        // Both forms of "no value" are accepted, since a stored or sent deletion carries an
        // explicit null.
        if (!value.isUndefined() && !value.isNull())
            fail(u"Deleted preference has a value.");
        return;
    }
    if (!value.isObject())
        fail(u"Invalid map preference value.");
    const QJsonObject object = value.toObject();
    if (kind == u"tabset")
        validateTabSet(key, object, origin);
    else if (kind == u"view")
        validateView(key, object);
    else
        validateItem(kind, id, object);
}

} // namespace NativePreferenceRules
