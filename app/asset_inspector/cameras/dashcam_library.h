#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The dashcam feature's records and the strict readers that build them from
// the platform's replies. A reader returns a whole record or throws
// LiveMapFormatException "Invalid camera media response."; nothing partial
// is ever returned. Records are plain values: a copy shares nothing that
// another holder can change.

// The enumerations' order is their index, which the screens use for their
// own wording.
enum class DashcamMediaType { photo, video };
enum class DashcamSource { front, rear, both };
enum class DashcamStatus { pending, receiving, received, failed };

// Wire names ("photo", "video"; "pending" …) and the labels users see.
QString dashcamMediaTypeName(DashcamMediaType type);
QString dashcamMediaTypeLabel(DashcamMediaType type);
// The source's wire code ("1", "2", "3") and its camera name ("Front" …).
QString dashcamSourceCode(DashcamSource source);
QString dashcamSourceLabel(DashcamSource source);
QString dashcamStatusName(DashcamStatus status);
// "Queued", "Preparing media", "Received", "Failed".
QString dashcamStatusLabel(DashcamStatus status);

// The instant in UTC to the millisecond, for display.
QDateTime dashcamDateTime(HistoryInstant instant);
// "05 Mar 2026 · 09:07 UTC", with `seconds` "05 Mar 2026 · 09:07:33 UTC".
QString dashcamTimeText(HistoryInstant instant, bool seconds = false);

// What the platform lets the signed-in user do with an asset's cameras.
// Only (false, false, false), (false, true, false), (true, true, false) and
// (true, true, true) are read as (supported, previewAllowed, canRequest).
struct DashcamCapabilities
{
    bool supported = false;
    bool previewAllowed = false;
    bool canRequest = false;
    // The platform's explanation or reason code; may be empty.
    QString reason;
    // The account's time-zone name, as the platform gave it.
    QString accountTimezone;

    static DashcamCapabilities fromJson(const QJsonObject &object);
};

// One stored photo or clip of an asset's cameras.
struct DashcamMedia
{
    // A decimal id of up to 19 digits.
    QString id;
    DashcamMediaType mediaType = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    DashcamStatus status = DashcamStatus::pending;
    HistoryInstant requestedAt;
    std::optional<HistoryInstant> capturedAt;
    std::optional<HistoryInstant> triggerAt;
    std::optional<QString> triggerLabel;
    std::optional<qint32> durationSeconds;
    // Both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The file's one canonical download path; received media only.
    std::optional<QString> mediaPath;

    // `assetId` and `clientId` are those the library reply carries; the
    // media path must name them.
    static DashcamMedia fromJson(const QJsonValue &value, const QString &assetId,
                                 const std::optional<QString> &clientId);
};

// One request for a capture, from a library reply or a capture reply.
struct DashcamCaptureRequest
{
    QString id;
    // The UUID version 4 the client made for the request.
    QString requestToken;
    DashcamMediaType mediaType = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    DashcamStatus status = DashcamStatus::pending;
    HistoryInstant requestedAt;
    // Both set for a clip (1 to 30 s), neither for a snapshot.
    std::optional<HistoryInstant> requestedStartAt;
    std::optional<int> requestedDurationSeconds;
    // At most two distinct ids of the media made so far.
    QList<QString> mediaIds;

    static DashcamCaptureRequest fromJson(const QJsonValue &value);
};

// An asset's camera library: capabilities, one page of media, the request
// settings and the recent capture requests.
struct DashcamLibrary
{
    DashcamCapabilities capabilities;
    // At most 100, distinct ids, in reply order.
    QList<DashcamMedia> media;
    std::optional<QString> nextCursor;
    // Capture requests must echo it.
    std::optional<QString> assignmentRevision;
    std::optional<QString> csrfToken;
    // The earliest start a clip may be requested for.
    std::optional<HistoryInstant> earliestRequestAt;
    // The media may hold footage from before the tracker's current asset.
    bool legacyMedia = false;
    // The cameras that may be requested: 1 to 3, distinct, in reply order.
    QList<DashcamSource> sources;
    int durationMinSeconds = 1;
    int durationMaxSeconds = 30;
    int durationDefaultSeconds = 5;
    // At most 100, distinct ids.
    QList<DashcamCaptureRequest> requests;

    static DashcamLibrary fromJson(const QJsonObject &reply);
};

// The public validators. Each returns the checked value or throws the format
// error above.

// Text "^[1-9][0-9]*$" no greater than 2,147,483,647 (`large`:
// 9,223,372,036,854,775,807), compared as decimal text.
bool isDashcamIdentifier(const QString &text, bool large = false);
// `value` when it is such a text.
QString dashcamIdentifier(const QJsonValue &value, bool large = false);
// "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 6 digits, and "Z" or
// ±hh:mm; calendar-valid, no leap second. Kept to the microsecond, in UTC.
HistoryInstant dashcamTimestamp(const QJsonValue &value);
// A lower-case UUID version 4 (variant 8, 9, a or b).
QString dashcamRequestToken(const QJsonValue &value);
// Exactly 32 or 64 ASCII letters and digits.
QString dashcamCsrf(const QJsonValue &value);
// 1 to 4,096 ASCII letters, digits, "_", ":", "." and "-".
QString dashcamRevision(const QJsonValue &value);
// Whether `path` is exactly "/map-view/native-dashcam/media/<media id>/
// ?asset_id=<asset id>" followed by "&client_id=<client id>" when there is
// a client. Never throws.
bool dashcamMediaPathAllowed(const QJsonValue &path, const QString &assetId,
                             const std::optional<QString> &clientId, const QString &mediaId);

namespace detail {

// The echo and capabilities of a capabilities-only or full library reply, as
// the camera-support probe reads them: only the version, the three ids and
// the "supported" and "preview_allowed" flags are examined. Throws
// LiveMapException "Your account or asset changed. Reopen Cameras." for
// another account, asset or client, LiveMapFormatException "Invalid camera
// capabilities." for flags that are not bools.
DashcamCapabilities readDashcamCapabilities(const QJsonObject &reply, const QString &websiteUserId,
                                            const QString &assetId, const QString &clientId);

} // namespace detail
