/*
 * Turns the platform's JSON answer about one asset's activity into a typed journal, or throws.
 * NativeAssetActivityJournal::fromJson() reads the envelope and its window first, since readItem()
 * checks each item's time against that window. The small readers above it each return a checked
 * value, and no partly filled journal is ever returned.
 */
#include "app/asset_inspector/activity/native_asset_activity_journal.h"

#include "app/platform_data/live_map_exception.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void throwInvalidJournal()
{
    throw LiveMapFormatException(kAssetActivityInvalid);
}

// Code after a call may rely on the rule, because a false one leaves by exception.
void requireValid(bool rule)
{
    if (!rule)
        throwInvalidJournal();
}

// A JSON object (whose keys are texts by construction), copied.
QJsonObject objectOf(const QJsonValue &value)
{
    requireValid(value.isObject());
    return value.toObject();
}

// The limit counts UTF-16 units of the text as sent. Trimming serves only the blank test, so " a "
// comes back with its spaces.
QString textOf(const QJsonValue &value, qsizetype maximum, bool blankAllowed = false)
{
    requireValid(value.isString());
    const QString text = value.toString();
    requireValid(text.size() <= maximum);
    requireValid(blankAllowed || !text.trimmed().isEmpty());
    return text;
}

// A missing or null field gives none, a blank text stays a text, and a wrong type still rejects
// the reply.
std::optional<QString> optionalText(const QJsonValue &value, qsizetype maximum)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return textOf(value, maximum, true);
}

QString idOf(const QJsonValue &value)
{
    requireValid(value.isString() && isAssetActivityId(value.toString()));
    return value.toString();
}

// JSON numbers arrive as doubles: 50.0 passes and 50.5 does not. The range test comes before the
// cast, which keeps the conversion to int defined.
int integerOf(const QJsonValue &value, int low, int high)
{
    requireValid(value.isDouble());
    const double number = value.toDouble();
    requireValid(number == std::trunc(number) && number >= low && number <= high);
    return int(number);
}

AssetActivityItem readItem(const QJsonValue &value, const AssetHistoryWindow &window,
                           QSet<QString> &seen)
{
    const QJsonObject json = objectOf(value);
    const std::optional<AssetActivityKind> kind = json.value(u"kind").isString()
        ? assetActivityKindFromName(json.value(u"kind").toString())
        : std::nullopt;
    // Must come before the first use of *kind, which is empty for an unknown name or a kind that
    // is not text.
    requireValid(kind && isAssetActivityJournalKind(*kind));
    const QString id = textOf(json.value(u"id"), 140);
    requireValid(id.startsWith(assetActivityKindName(*kind) + u':'));
    // A repeated id rejects the whole reply instead of dropping the second item.
    requireValid(!seen.contains(id));
    seen.insert(id);

    AssetActivityItem item;
    item.id = id;
    item.kind = *kind;
    item.source = AssetActivitySource::platform;
    item.occurredAt = assetActivityTime(json.value(u"occurred_at"));
    // The window is half open: an item at its start belongs to it, one exactly at its end does
    // not.
    requireValid(item.occurredAt >= window.start() && item.occurredAt < window.end());
    const QJsonValue ended = json.value(u"ended_at");
    if (!ended.isUndefined() && !ended.isNull()) {
        item.endedAt = assetActivityTime(ended);
        // An end equal to the start is allowed, and the end may lie beyond the window.
        requireValid(*item.endedAt >= item.occurredAt);
    }
    item.title = textOf(json.value(u"title"), 400);
    item.subtitle = textOf(json.value(u"subtitle"), 1000, true);
    item.status = optionalText(json.value(u"status"), 160);
    item.metadata = objectOf(json.value(u"metadata"));
    return item;
}

} // namespace

// Checks the reply only against itself; comparing the ids and the window with those asked for is
// left to the caller.
NativeAssetActivityJournal NativeAssetActivityJournal::fromJson(const QJsonObject &reply)
{
    requireValid(reply.value(u"version") == QJsonValue(1));
    const QJsonValue state = reply.value(u"state");
    requireValid(state == QJsonValue(u"ready"_s) || state == QJsonValue(u"empty"_s));

    const QJsonObject window = objectOf(reply.value(u"window"));
    const HistoryInstant start = assetActivityTime(window.value(u"start"));
    const HistoryInstant end = assetActivityTime(window.value(u"end"));
    requireValid(end > start);
    NativeAssetActivityJournal journal;
    journal.window = AssetHistoryWindow::range(start, end);

    const QJsonValue items = reply.value(u"items");
    requireValid(items.isArray());
    journal.itemLimit = integerOf(reply.value(u"item_limit"), 1, 200);
    // The reply is held to its own limit: with an item_limit of 50, a list of 51 items is
    // rejected.
    requireValid(items.toArray().size() <= journal.itemLimit);
    requireValid(reply.value(u"truncated").isBool());
    journal.truncated = reply.value(u"truncated").toBool();

    QSet<QString> seen;
    for (const QJsonValue &item : items.toArray())
        journal.items.append(readItem(item, journal.window, seen));
    // "empty" with items and "ready" without any are both rejected.
    requireValid((state == QJsonValue(u"empty"_s)) == journal.items.isEmpty());

    journal.websiteUserId = idOf(reply.value(u"website_user_id"));
    journal.assetId = idOf(reply.value(u"asset_id"));
    const QJsonValue client = reply.value(u"client_id");
    if (!client.isUndefined() && !client.isNull())
        journal.clientId = idOf(client);
    journal.timezone = textOf(window.value(u"timezone"), 100);
    return journal;
}
