#include "app/asset_inspector/cameras/dashcam_library.h"

#include "app/platform_data/live_map_exception.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kLargestPage = 100;

[[noreturn]] void invalid()
{
    throw LiveMapFormatException(u"Invalid camera media response."_s);
}

bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

QDateTime timestamp(const QJsonValue &value)
{
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})T([01]\d|2[0-3]):[0-5]\d:[0-5]\d(?:\.\d{1,6})?(?:Z|[+-](?:[01]\d|2[0-3]):[0-5]\d)$)"_s);
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        invalid();
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (match.captured(1).toInt() == 0 || !day.isValid() || !parsed.isValid())
        invalid();
    return parsed.toUTC();
}

std::optional<QDateTime> optionalTime(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return timestamp(value);
}

std::optional<double> coordinate(const QJsonValue &value, double limit)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > limit)
        invalid();
    return value.toDouble();
}

template<typename E> E wireValue(const QJsonValue &value, const QStringList &names)
{
    const qsizetype index = names.indexOf(value.toString());
    if (!value.isString() || index < 0)
        invalid();
    return E(index);
}

DashcamMedia readMedia(const QJsonValue &value, const QString &assetId, const QString &clientId)
{
    if (!value.isObject())
        invalid();
    const QJsonObject item = value.toObject();
    DashcamMedia media;
    media.id = item.value(u"id").toString();
    if (!detail::isDashcamId(media.id, true))
        invalid();
    media.mediaType
        = wireValue<DashcamMediaType>(item.value(u"media_type"), {u"photo"_s, u"video"_s});
    media.source = wireValue<DashcamSource>(item.value(u"source"), {u"1"_s, u"2"_s, u"3"_s});
    media.status = wireValue<DashcamStatus>(
        item.value(u"status"), {u"pending"_s, u"receiving"_s, u"received"_s, u"failed"_s});
    media.requestedAt = timestamp(item.value(u"requested_at"));
    media.capturedAt = optionalTime(item.value(u"captured_at"));
    const QJsonValue label = item.value(u"trigger_label");
    if (!label.isNull() && !label.isUndefined()) {
        const QString text = label.toString();
        const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                || c.unicode() == 0x7f;
        });
        if (!label.isString() || text.isEmpty() || text.size() > 600 || control)
            invalid();
        media.triggerLabel = text;
    }
    const QJsonValue duration = item.value(u"duration_s");
    if (!duration.isNull() && !duration.isUndefined()) {
        if (!isInteger(duration) || duration.toInteger() < 0 || duration.toInteger() > 2147483647)
            invalid();
        media.durationSeconds = int(duration.toInteger());
    }
    media.latitude = coordinate(item.value(u"latitude"), 90);
    media.longitude = coordinate(item.value(u"longitude"), 180);
    if (media.latitude.has_value() != media.longitude.has_value())
        invalid();
    const QJsonValue path = item.value(u"media_path");
    if (!path.isNull() && !path.isUndefined()) {
        // Only the one canonical download path of this very item.
        const QString expected = u"/map-view/native-dashcam/media/"_s + media.id + u"/?asset_id="_s
            + assetId + u"&client_id="_s + clientId;
        if (path.toString() != expected || media.status != DashcamStatus::received)
            invalid();
        media.mediaPath = expected;
    }
    return media;
}

} // namespace

QString dashcamSourceLabel(DashcamSource source)
{
    switch (source) {
    case DashcamSource::front:
        return u"Front"_s;
    case DashcamSource::rear:
        return u"Rear"_s;
    case DashcamSource::both:
        break;
    }
    return u"Both"_s;
}

namespace detail {

bool isDashcamId(const QString &text, bool large)
{
    static const QRegularExpression pattern(u"^[1-9][0-9]*$"_s);
    const QString limit = large ? u"9223372036854775807"_s : u"2147483647"_s;
    if (!pattern.match(text).hasMatch() || text.size() > limit.size())
        return false;
    return text.size() < limit.size() || text <= limit;
}

DashcamCapabilities readDashcamCapabilities(const QJsonObject &reply, const QString &websiteUserId,
                                            const QString &assetId, const QString &clientId)
{
    const QJsonValue version = reply.value(u"version");
    if (!isInteger(version) || version.toInteger() != 1
        || reply.value(u"website_user_id").toString() != websiteUserId
        || reply.value(u"asset_id").toString() != assetId
        || reply.value(u"client_id").toString() != clientId)
        throw LiveMapException(u"Your account or asset changed. Reopen Cameras."_s);
    const QJsonValue capabilities = reply.value(u"capabilities");
    const QJsonObject object = capabilities.toObject();
    const QJsonValue supported = object.value(u"supported");
    const QJsonValue preview = object.value(u"preview_allowed");
    if (!capabilities.isObject() || !supported.isBool() || !preview.isBool())
        throw LiveMapFormatException(u"Invalid camera capabilities."_s);
    DashcamCapabilities result;
    result.supported = supported.toBool();
    result.previewAllowed = preview.toBool();
    result.canRequest = object.value(u"can_request").toBool();
    result.reason = object.value(u"reason").toString().left(2000);
    return result;
}

} // namespace detail

DashcamLibrary DashcamLibrary::fromJson(const QJsonObject &reply, const QString &websiteUserId,
                                        const QString &assetId, const QString &clientId)
{
    DashcamLibrary library;
    library.capabilities = detail::readDashcamCapabilities(reply, websiteUserId, assetId, clientId);
    const QJsonObject page = reply.value(u"library").toObject();
    const QJsonValue items = page.value(u"items");
    const QJsonValue poll = reply.value(u"poll_after_seconds");
    if (!reply.value(u"library").isObject() || !items.isArray()
        || items.toArray().size() > kLargestPage || !isInteger(poll) || poll.toInteger() < 10
        || poll.toInteger() > 300)
        invalid();
    const QJsonValue cursor = page.value(u"next_cursor");
    if (cursor.isString()) {
        static const QRegularExpression revision(u"^[A-Za-z0-9_:.-]{1,4096}$"_s);
        if (!revision.match(cursor.toString()).hasMatch())
            invalid();
        library.nextCursor = cursor.toString();
    } else if (!cursor.isNull() && !cursor.isUndefined()) {
        invalid();
    }
    const bool usable = library.capabilities.supported && library.capabilities.previewAllowed;
    if (!usable && (!items.toArray().isEmpty() || library.nextCursor))
        invalid();
    QSet<QString> ids;
    for (const QJsonValue &item : items.toArray()) {
        DashcamMedia media = readMedia(item, assetId, clientId);
        if (ids.contains(media.id))
            invalid();
        ids.insert(media.id);
        library.media.append(std::move(media));
    }
    return library;
}
