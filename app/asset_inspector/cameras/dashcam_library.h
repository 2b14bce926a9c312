#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

enum class DashcamMediaType { photo, video };
enum class DashcamSource { front, rear, both };
enum class DashcamStatus { pending, receiving, received, failed };

QString dashcamSourceLabel(DashcamSource source);

// What the platform lets the signed-in user do with an asset's cameras.
struct DashcamCapabilities
{
    bool supported = false;
    bool previewAllowed = false;
    bool canRequest = false;
    // The platform's explanation or reason code; may be empty.
    QString reason;
};

// One stored photo or clip of an asset's cameras.
struct DashcamMedia
{
    // A decimal id of up to 19 digits.
    QString id;
    DashcamMediaType mediaType = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    DashcamStatus status = DashcamStatus::pending;
    QDateTime requestedAt;
    std::optional<QDateTime> capturedAt;
    std::optional<QString> triggerLabel;
    std::optional<int> durationSeconds;
    // Both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The file's download path, for received media only.
    std::optional<QString> mediaPath;
};

// An asset's camera library as the camera tab shows it: the capabilities
// and one page of media, checked against the account, asset and client it
// was asked for. A reply is either wholly valid or refused with
// LiveMapFormatException "Invalid camera media response." ("Invalid
// camera capabilities." for the capabilities themselves); one that names
// another account, asset or client with LiveMapException "Your account or
// asset changed. Reopen Cameras.".
struct DashcamLibrary
{
    DashcamCapabilities capabilities;
    QList<DashcamMedia> media;
    std::optional<QString> nextCursor;

    static DashcamLibrary fromJson(const QJsonObject &reply, const QString &websiteUserId,
                                   const QString &assetId, const QString &clientId);
};

namespace detail {

// Digits without a leading zero, at most 2^31 - 1 (with `large`, 2^63 - 1),
// compared as text.
bool isDashcamId(const QString &text, bool large = false);
// The echo and capabilities of a capabilities-only or full library reply.
DashcamCapabilities readDashcamCapabilities(const QJsonObject &reply, const QString &websiteUserId,
                                            const QString &assetId, const QString &clientId);

} // namespace detail
