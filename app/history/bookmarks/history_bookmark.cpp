/*
 * Checks history bookmarks and converts them to and from JSON. The constructor applies the limits
 * on text and year, so a bookmark read by fromJson passes the same rules as one built directly.
 * Bad input throws AccountFormatException instead of giving a partial bookmark.
 */
#include "app/history/bookmarks/history_bookmark.h"

#include "app/history/records/gauge_time.h"
#include "app/storage/ordered_json.h"

#include <QRegularExpression>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void invalid()
{
    throw AccountFormatException(u"Invalid history bookmark."_s);
}

// Tab, line feed and carriage return pass; U+0007 or U+007F is refused.
bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    if (code == u'\t' || code == u'\n' || code == u'\r')
        return false;
    return code <= 0x1F || code == 0x7F;
}

// Floors to the UTC day: an instant just before 1970 gives 1969, where rounding toward zero would
// give 1970 and pass the year check.
int utcYear(HistoryInstant time)
{
    const auto day = std::chrono::floor<std::chrono::days>(time);
    return int(std::chrono::year_month_day(day).year());
}

} // namespace

// The limit counts UTF-16 units of the untrimmed text, so an emoji outside the basic plane takes
// two. With empty set, blank text passes too.
bool HistoryBookmark::isValidText(const QString &text, qsizetype limit, bool empty)
{
    if (!empty && text.trimmed().isEmpty())
        return false;
    if (text.size() > limit)
        return false;
    return std::none_of(text.begin(), text.end(), isControl);
}

HistoryBookmark::HistoryBookmark(QString id, QString assetId, QString assetLabel, QString title,
                                 QString note, HistoryInstant time)
    : m_id(std::move(id))
    , m_assetId(std::move(assetId))
    , m_assetLabel(std::move(assetLabel))
    , m_title(std::move(title))
    , m_note(std::move(note))
    , m_time(time)
{
    // Reads the members, as the parameters have been moved from. Years 1970 and 3000 themselves
    // are allowed.
    const int year = utcYear(m_time);
    if (!isValidText(m_id, 128) || !isValidText(m_assetId, 128) || !isValidText(m_assetLabel, 300)
        || !isValidText(m_title, 120) || !isValidText(m_note, 2000, true) || year < 1970
        || year > 3000)
        invalid();
}

HistoryBookmark HistoryBookmark::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        invalid();
    const QJsonObject object = json.toObject();
    for (const QString &key :
         {u"id"_s, u"asset_id"_s, u"asset_label"_s, u"time"_s, u"title"_s, u"note"_s}) {
        // A missing key is undefined, not a string, so it fails here as well.
        if (!object.value(key).isString())
            invalid();
    }
    // A time must end in Z or an offset such as +02:00; "2024-05-03T10:00:00" alone is refused as
    // ambiguous.
    static const QRegularExpression zoned(uR"((Z|[+-]\d\d:\d\d)$)"_s);
    const QString timeText = object.value(u"time").toString();
    const std::optional<HistoryInstant> time
        = zoned.match(timeText).hasMatch() ? gaugeTime(timeText) : std::nullopt;
    if (!time)
        throw AccountFormatException(u"Invalid history bookmark time."_s);
    return HistoryBookmark(object.value(u"id").toString(), object.value(u"asset_id").toString(),
                           object.value(u"asset_label").toString(),
                           object.value(u"title").toString(), object.value(u"note").toString(),
                           *time);
}

// Writes the keys in the order listed, which QJsonObject in toJson doesn't keep.
QByteArray HistoryBookmark::toJsonText() const
{
    return orderedJsonObject({
        {u"id"_s, jsonString(m_id)},
        {u"asset_id"_s, jsonString(m_assetId)},
        {u"asset_label"_s, jsonString(m_assetLabel)},
        {u"time"_s, jsonString(historyInstantText(m_time))},
        {u"title"_s, jsonString(m_title)},
        {u"note"_s, jsonString(m_note)},
    });
}

QJsonObject HistoryBookmark::toJson() const
{
    return QJsonObject {
        {u"id"_s, m_id},
        {u"asset_id"_s, m_assetId},
        {u"asset_label"_s, m_assetLabel},
        {u"time"_s, historyInstantText(m_time)},
        {u"title"_s, m_title},
        {u"note"_s, m_note},
    };
}
