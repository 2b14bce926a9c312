/*
 * Turns the platform's JSON replies into camera records and refuses a whole reply at the first
 * value that breaks a rule. Small readers check one value each; the record readers combine them
 * and add the rules that span several fields. The library reader takes the ids and capabilities
 * first, because the later checks on requests and media depend on them. Some fields are checked
 * but not stored, and a bad one still fails the reply. Enumerators, wire names and labels are
 * matched by index, so their orders must change together. The capabilities probe at the end has
 * looser rules of its own.
 */
#include "app/asset_inspector/cameras/dashcam_library.h"

#include "app/platform_data/live_map_exception.h"

#include <QDate>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Applies to the media page and to the request list separately.
constexpr qsizetype kLargestList = 100;
constexpr qint64 kLargestInt32 = 2147483647;

// Being noreturn, it lets a reader carry on after a failed check as if the value were good, with
// no else branch.
[[noreturn]] void _invalid()
{
    throw LiveMapFormatException(u"Invalid camera media response."_s);
}

// Treats an explicit null like a missing key. Readers that test isUndefined() instead accept a
// missing key but refuse null.
bool present(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

// Tab, line feed and carriage return pass, so text of several lines is accepted.
bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    return (code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r') || code == 0x7f;
}

// The maximum counts UTF-16 units, so a character outside the basic plane uses up two.
QString _text(const QJsonValue &value, qsizetype maximum, bool allowEmpty = false)
{
    if (!value.isString())
        _invalid();
    const QString text = value.toString();
    if ((text.isEmpty() && !allowEmpty) || text.size() > maximum
        || std::any_of(text.cbegin(), text.cend(), isControl))
        _invalid();
    return text;
}

// Gives nothing instead of throwing, so that a caller can choose its own error, as the
// capabilities probe does for the version.
std::optional<qint64> optionalInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers up to 9.0e15 are exact in a double, since 2^53 is about 9.007e15; beyond that,
    // neighbouring integers merge. 5.0 gives 5, while 5.5 gives nothing.
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

// Both bounds are inclusive, and a missing or null value throws.
qint64 _integer(const QJsonValue &value, qint64 minimum, qint64 maximum)
{
    const std::optional<qint64> number = optionalInteger(value);
    if (!number || *number < minimum || *number > maximum)
        _invalid();
    return *number;
}

// Absence is allowed, a bad value is not: null gives nothing, while -1 or a number sent as a
// string throws.
std::optional<qint64> _optionalInteger(const QJsonValue &value, qint64 maximum)
{
    if (!present(value))
        return std::nullopt;
    return _integer(value, 0, maximum);
}

std::optional<HistoryInstant> _optionalTime(const QJsonValue &value)
{
    if (!present(value))
        return std::nullopt;
    return dashcamTimestamp(value);
}

// The limit itself is accepted: with 90, the value -90 passes and 90.5 throws.
std::optional<double> _coordinate(const QJsonValue &value, double limit)
{
    if (!present(value))
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > limit)
        _invalid();
    return value.toDouble();
}

QJsonObject _map(const QJsonValue &value)
{
    if (!value.isObject())
        _invalid();
    return value.toObject();
}

bool _bool(const QJsonValue &value)
{
    if (!value.isBool())
        _invalid();
    return value.toBool();
}

// The position in the list becomes the enumerator, so the list must follow the enumeration's
// order. Code "2" is found at index 1 of kSourceCodes and becomes rear.
template<typename E> E wireValue(const QJsonValue &value, const QStringList &texts)
{
    const qsizetype index = value.isString() ? texts.indexOf(value.toString()) : -1;
    if (index < 0)
        _invalid();
    return E(index);
}

// These lists serve both directions, reading replies and giving out wire names, so a change here
// alters both.
const QStringList kTypeNames {u"photo"_s, u"video"_s};
const QStringList kSourceCodes {u"1"_s, u"2"_s, u"3"_s};
const QStringList kStatusNames {u"pending"_s, u"receiving"_s, u"received"_s, u"failed"_s};

DashcamMediaType mediaTypeOf(const QJsonValue &value)
{
    return wireValue<DashcamMediaType>(value, kTypeNames);
}

DashcamSource sourceOf(const QJsonValue &value)
{
    return wireValue<DashcamSource>(value, kSourceCodes);
}

DashcamStatus statusOf(const QJsonValue &value)
{
    return wireValue<DashcamStatus>(value, kStatusNames);
}

// A missing or null list throws; it does not count as empty.
QJsonArray boundedList(const QJsonValue &value, qsizetype maximum)
{
    if (!value.isArray() || value.toArray().size() > maximum)
        _invalid();
    return value.toArray();
}

// A missing key stands for all three cameras, but an empty list is refused, so the result always
// holds at least one.
QList<DashcamSource> readSources(const QJsonValue &value)
{
    if (value.isUndefined())
        return {DashcamSource::front, DashcamSource::rear, DashcamSource::both};
    const QJsonArray codes = boundedList(value, 3);
    if (codes.isEmpty())
        _invalid();
    QList<DashcamSource> sources;
    for (const QJsonValue &code : codes) {
        const DashcamSource source = sourceOf(code);
        if (sources.contains(source))
            _invalid();
        sources.append(source);
    }
    return sources;
}

// Only a missing key takes the fallback; null, 0 or 31 throws.
int durationOf(const QJsonObject &capabilities, QLatin1StringView key, int absent)
{
    const QJsonValue value = capabilities.value(key);
    if (value.isUndefined())
        return absent;
    return int(_integer(value, 1, 30));
}

// A leading zero is refused, which is what lets isDashcamIdentifier judge size by length.
bool isDigits(const QString &text)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]*$"_s);
    return pattern.match(text).hasMatch();
}

} // namespace

// Drops the microseconds: 1.234567 s after the epoch becomes 1234 ms.
QDateTime dashcamDateTime(HistoryInstant instant)
{
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

QString dashcamTimeText(HistoryInstant instant, bool seconds)
{
    const QString format = seconds ? u"dd MMM yyyy · HH:mm:ss"_s : u"dd MMM yyyy · HH:mm"_s;
    // The fixed locale keeps the month names English whatever the system language is. The suffix
    // is true because dashcamDateTime returns UTC.
    return QLocale(QLocale::English).toString(dashcamDateTime(instant), format) + u" UTC"_s;
}

// Indexes the same list that mediaTypeOf searches, so a name given out here reads back as the same
// type.
QString dashcamMediaTypeName(DashcamMediaType type)
{
    return kTypeNames.at(qsizetype(type));
}

QString dashcamMediaTypeLabel(DashcamMediaType type)
{
    return type == DashcamMediaType::video ? u"Video"_s : u"Photo"_s;
}

QString dashcamSourceCode(DashcamSource source)
{
    return kSourceCodes.at(qsizetype(source));
}

QString dashcamSourceLabel(DashcamSource source)
{
    static const QStringList labels {u"Front"_s, u"Rear"_s, u"Both"_s};
    return labels.at(qsizetype(source));
}

QString dashcamStatusName(DashcamStatus status)
{
    return kStatusNames.at(qsizetype(status));
}

QString dashcamStatusLabel(DashcamStatus status)
{
    // Parallel to kStatusNames: receiving, at index 1, shows as "Preparing media".
    static const QStringList labels {u"Queued"_s, u"Preparing media"_s, u"Received"_s, u"Failed"_s};
    return labels.at(qsizetype(status));
}

bool isDashcamIdentifier(const QString &text, bool large)
{
    const QString limit = large ? u"9223372036854775807"_s : u"2147483647"_s;
    // With no leading zeros, a shorter text is a smaller number, and texts of equal length sort as
    // their numbers do. 999 passes on length alone, though as text it sorts after 2147483647;
    // 2147483648 has the same length as the limit and fails the comparison.
    return isDigits(text) && text.size() <= limit.size()
        && (text.size() < limit.size() || text <= limit);
}

QString dashcamIdentifier(const QJsonValue &value, bool large)
{
    const QString text = value.toString();
    if (!value.isString() || !isDashcamIdentifier(text, large))
        _invalid();
    return text;
}

// For example, 2026-03-05T11:07:33.5+02:00 has an offset of 120 minutes and a fraction of 500000
// µs, which gives 09:07:33.5 UTC.
HistoryInstant dashcamTimestamp(const QJsonValue &value)
{
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(Z|([+-])(\d{2}):(\d{2}))$)"_s);
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        _invalid();
    const auto field = [&match](int index) { return match.captured(index).toInt(); };
    const QDate day(field(1), field(2), field(3));
    // The pattern checks only the shape, so 30 February or hour 24 gets this far and is refused
    // here.
    if (field(1) == 0 || !day.isValid() || day.month() != field(2) || day.day() != field(3)
        || field(4) > 23 || field(5) > 59 || field(6) > 59)
        _invalid();
    qint64 offsetMinutes = 0;
    if (match.captured(8) != u"Z") {
        if (field(10) > 23 || field(11) > 59)
            _invalid();
        // An offset east of UTC is positive and is subtracted below; -05:30 gives -330, which
        // moves the instant later.
        offsetMinutes = (field(10) * 60 + field(11)) * (match.captured(9) == u"-" ? -1 : 1);
    }
    using namespace std::chrono;
    const qint64 days = day.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 seconds
        = days * 86400 + field(4) * 3600 + field(5) * 60 + field(6) - offsetMinutes * 60;
    // Padding on the right scales the digits to microseconds: 5 becomes 500000, while 000123 stays
    // 123. A missing fraction pads to all zeros.
    const qint64 fraction = match.captured(7).leftJustified(6, u'0').toLongLong();
    return HistoryInstant(microseconds(seconds * 1000000 + fraction));
}

QString dashcamRequestToken(const QJsonValue &value)
{
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    const QString text = _text(value, 36);
    if (!pattern.match(text).hasMatch())
        _invalid();
    return text;
}

QString dashcamCsrf(const QJsonValue &value)
{
    static const QRegularExpression pattern(u"^[a-zA-Z0-9]{32}(?:[a-zA-Z0-9]{32})?$"_s);
    const QString text = _text(value, 64);
    if (!pattern.match(text).hasMatch())
        _invalid();
    return text;
}

// Also reads the page cursor, so a change to the allowed characters or length affects both.
QString dashcamRevision(const QJsonValue &value)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_:.-]+$"_s);
    const QString text = _text(value, 4096);
    if (!pattern.match(text).hasMatch())
        _invalid();
    return text;
}

bool dashcamMediaPathAllowed(const QJsonValue &path, const QString &assetId,
                             const std::optional<QString> &clientId, const QString &mediaId)
{
    // Only the one canonical spelling: no host, no other keys or order, no
    // escapes, so that no path can be steered elsewhere on the platform.
    if (!path.isString() || path.toString().size() > 512 || !isDigits(assetId) || !isDigits(mediaId)
        || (clientId && !isDigits(*clientId)))
        return false;
    // With asset 12 and client 3 the query must read asset_id=12&client_id=3; with no client, a
    // path that carries client_id is refused.
    QString expected = u"/map-view/native-dashcam/media/"_s + mediaId + u"/?asset_id="_s + assetId;
    if (clientId)
        expected += u"&client_id="_s + *clientId;
    return path.toString() == expected;
}

DashcamCapabilities DashcamCapabilities::fromJson(const QJsonObject &object)
{
    DashcamCapabilities capabilities;
    capabilities.supported = _bool(object.value(u"supported"));
    capabilities.previewAllowed = _bool(object.value(u"preview_allowed"));
    capabilities.canRequest = _bool(object.value(u"can_request"));
    // Each right needs the one before it: requesting needs support, and support needs preview.
    if ((capabilities.supported && !capabilities.previewAllowed)
        || (capabilities.canRequest && !capabilities.supported))
        _invalid();
    // The key must hold a string even when there is nothing to explain.
    capabilities.reason = _text(object.value(u"reason"), 2000, true);
    capabilities.accountTimezone = _text(object.value(u"account_timezone"), 128);
    return capabilities;
}

DashcamMedia DashcamMedia::fromJson(const QJsonValue &value, const QString &assetId,
                                    const std::optional<QString> &clientId)
{
    const QJsonObject item = _map(value);
    DashcamMedia media;
    // The id and the status must be read before the media path, whose check uses both.
    media.id = dashcamIdentifier(item.value(u"id"), true);
    media.mediaType = mediaTypeOf(item.value(u"media_type"));
    media.source = sourceOf(item.value(u"source"));
    media.status = statusOf(item.value(u"status"));
    static const QRegularExpression trigger(u"^(?:[0-9]|10|11)$"_s);
    const QJsonValue code = item.value(u"trigger");
    // The code, 0 to 11 sent as a string, is only checked; the record keeps the label.
    if (present(code) && (!code.isString() || !trigger.match(code.toString()).hasMatch()))
        _invalid();
    const QJsonValue label = item.value(u"trigger_label");
    if (present(label))
        media.triggerLabel = _text(label, 600);
    // A code without its label, or a label without its code, is refused.
    if (present(code) != present(label))
        _invalid();
    media.latitude = _coordinate(item.value(u"latitude"), 90);
    media.longitude = _coordinate(item.value(u"longitude"), 180);
    if (media.latitude.has_value() != media.longitude.has_value())
        _invalid();
    const QJsonValue path = item.value(u"media_path");
    if (present(path)) {
        // A path on an item that is not received is an error, but a received item without a path
        // is accepted, so users of the record must test for the path.
        if (media.status != DashcamStatus::received
            || !dashcamMediaPathAllowed(path, assetId, clientId, media.id))
            _invalid();
        media.mediaPath = path.toString();
    }
    media.requestedAt = dashcamTimestamp(item.value(u"requested_at"));
    media.capturedAt = _optionalTime(item.value(u"captured_at"));
    media.triggerAt = _optionalTime(item.value(u"trigger_at"));
    if (const auto duration = _optionalInteger(item.value(u"duration_s"), kLargestInt32))
        media.durationSeconds = qint32(*duration);
    // Checked but not kept. In effect the ceiling is the 9.0e15 of optionalInteger, which is below
    // this maximum.
    _optionalInteger(item.value(u"file_size"), std::numeric_limits<qint64>::max());
    return media;
}

DashcamCaptureRequest DashcamCaptureRequest::fromJson(const QJsonValue &value)
{
    const QJsonObject item = _map(value);
    DashcamCaptureRequest request;
    request.id = dashcamIdentifier(item.value(u"id"), true);
    request.requestToken = dashcamRequestToken(item.value(u"request_token"));
    request.mediaType = mediaTypeOf(item.value(u"media_type"));
    request.source = sourceOf(item.value(u"source"));
    request.status = statusOf(item.value(u"status"));
    request.requestedStartAt = _optionalTime(item.value(u"requested_start_at"));
    if (const auto duration = _optionalInteger(item.value(u"requested_duration_s"), 30))
        request.requestedDurationSeconds = int(*duration);
    const bool video = request.mediaType == DashcamMediaType::video;
    // Presence counts here, not the value: a photo with a duration of 0 is refused just like one
    // with 10.
    const bool timed = request.requestedStartAt || request.requestedDurationSeconds;
    // _optionalInteger lets 0 through, so the lower bound of 1 s for a clip is applied here.
    if (video ? (!request.requestedStartAt || request.requestedDurationSeconds.value_or(0) < 1)
              : timed)
        _invalid();
    // The list must be there even when no media has been made yet; it is then empty.
    for (const QJsonValue &id : boundedList(item.value(u"media_ids"), 2)) {
        const QString mediaId = dashcamIdentifier(id, true);
        if (request.mediaIds.contains(mediaId))
            _invalid();
        request.mediaIds.append(mediaId);
    }
    // Checked but not kept, and accepted with any status.
    if (present(item.value(u"failure_code")))
        _text(item.value(u"failure_code"), 128);
    request.requestedAt = dashcamTimestamp(item.value(u"requested_at"));
    return request;
}

DashcamLibrary DashcamLibrary::fromJson(const QJsonObject &reply)
{
    // A missing or fractional version gives nothing, which compares unequal to 1 and is refused
    // too.
    if (optionalInteger(reply.value(u"version")) != 1)
        _invalid();
    // Only the form is checked; unlike readDashcamCapabilities, this reader is not told which
    // account to expect.
    dashcamIdentifier(reply.value(u"website_user_id"));
    // Kept for the media loop at the end, where each media path must name this asset and client.
    const QString assetId = dashcamIdentifier(reply.value(u"asset_id"));
    std::optional<QString> clientId;
    if (present(reply.value(u"client_id")))
        clientId = dashcamIdentifier(reply.value(u"client_id"));

    DashcamLibrary library;
    const QJsonObject capabilities = _map(reply.value(u"capabilities"));
    library.capabilities = DashcamCapabilities::fromJson(capabilities);
    if (present(reply.value(u"assignment_revision")))
        library.assignmentRevision = dashcamRevision(reply.value(u"assignment_revision"));
    if (present(reply.value(u"csrf_token")))
        library.csrfToken = dashcamCsrf(reply.value(u"csrf_token"));
    library.earliestRequestAt = _optionalTime(reply.value(u"earliest_request_at"));
    // The top-level key wins, and the one under capabilities counts only when that is missing.
    // With neither, the flag is false; a null throws.
    QJsonValue legacy = reply.value(u"legacy_media");
    if (legacy.isUndefined())
        legacy = capabilities.value(u"legacy_media");
    library.legacyMedia = !legacy.isUndefined() && _bool(legacy);
    // Permission to request is refused unless the reply also brings all three values, so code that
    // sees canRequest set may rely on them.
    if (library.capabilities.canRequest
        && (!library.assignmentRevision || !library.csrfToken || !library.earliestRequestAt))
        _invalid();

    library.sources = readSources(capabilities.value(u"sources"));
    library.durationMinSeconds = durationOf(capabilities, "duration_min_s"_L1, 1);
    library.durationMaxSeconds = durationOf(capabilities, "duration_max_s"_L1, 30);
    const QJsonValue fallback = capabilities.value(u"duration_default_s");
    library.durationDefaultSeconds = fallback.isUndefined() ? 5 : int(_integer(fallback, 1, 30));
    // This covers the built-in default as well: a reply with a minimum of 10 and no default leaves
    // 5, which is below the minimum and throws.
    if (library.durationMinSeconds > library.durationMaxSeconds
        || library.durationDefaultSeconds < library.durationMinSeconds
        || library.durationDefaultSeconds > library.durationMaxSeconds)
        _invalid();

    const QJsonValue requests = reply.value(u"requests");
    if (present(requests)) {
        // Request ids and media ids go into separate sets, so a request and a media item may share
        // a number.
        QSet<QString> ids;
        for (const QJsonValue &item : boundedList(_map(requests).value(u"items"), kLargestList)) {
            DashcamCaptureRequest request = DashcamCaptureRequest::fromJson(item);
            if (ids.contains(request.id))
                _invalid();
            // The id is stored before the move below, which leaves the request's strings
            // unspecified.
            ids.insert(request.id);
            library.requests.append(std::move(request));
        }
    }

    // The page and its item list must be present even for a user who may see nothing.
    const QJsonObject page = _map(reply.value(u"library"));
    const QJsonArray items = boundedList(page.value(u"items"), kLargestList);
    // The interval must be there and lie in range, but the record does not carry it.
    _integer(reply.value(u"poll_after_seconds"), 10, 300);
    if (present(page.value(u"next_cursor")))
        library.nextCursor = dashcamRevision(page.value(u"next_cursor"));
    const bool usable = library.capabilities.supported && library.capabilities.previewAllowed;
    // Without support and preview, an item, a cursor or a request would contradict the
    // capabilities, so the reply is refused.
    if (!usable && (!items.isEmpty() || library.nextCursor || !library.requests.isEmpty()))
        _invalid();
    QSet<QString> ids;
    for (const QJsonValue &item : items) {
        DashcamMedia media = DashcamMedia::fromJson(item, assetId, clientId);
        if (ids.contains(media.id))
            _invalid();
        ids.insert(media.id);
        library.media.append(std::move(media));
    }
    return library;
}

namespace detail {

DashcamCapabilities readDashcamCapabilities(const QJsonObject &reply, const QString &websiteUserId,
                                            const QString &assetId, const QString &clientId)
{
    // Tested before the flags, so a changed account is reported as such even when the capabilities
    // are malformed too. A null or missing client id reads as empty text and so matches an empty
    // clientId.
    if (optionalInteger(reply.value(u"version")) != 1
        || reply.value(u"website_user_id").toString() != websiteUserId
        || reply.value(u"asset_id").toString() != assetId
        || reply.value(u"client_id").toString() != clientId)
        throw LiveMapException(u"Your account or asset changed. Reopen Cameras."_s);
    const QJsonValue capabilities = reply.value(u"capabilities");
    // A value that is not an object becomes an empty one here, so the lookups can run before the
    // type is tested.
    const QJsonObject object = capabilities.toObject();
    const QJsonValue supported = object.value(u"supported");
    const QJsonValue preview = object.value(u"preview_allowed");
    if (!capabilities.isObject() || !supported.isBool() || !preview.isBool())
        throw LiveMapFormatException(u"Invalid camera capabilities."_s);
    // canRequest stays false and the texts stay empty, whatever the reply says about them.
    DashcamCapabilities result;
    result.supported = supported.toBool();
    result.previewAllowed = preview.toBool();
    return result;
}

} // namespace detail
