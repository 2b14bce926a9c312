#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// What a caller of the handset API does next with an item.
enum class UploadOutcome {
    accepted,
    retry,
    deadLetter,
    reEnrol,
    deviceRevoked,
    assetNotAvailable,
};

// The kinds of handset request, which read 403 and 404 differently.
enum class ApiEndpointGroup {
    // Eligibility lookups and the server history.
    eligibility,
    // Submissions, photos, sign-outs.
    upload,
    // Enrolment, sync, the PIN-failure report.
    device,
};

UploadOutcome classifyResponse(ApiEndpointGroup group, int status);

// The wait before a queued upload is tried again after `attempts` failures:
// 15 s doubling, at most four hours.
std::chrono::seconds retryDelay(int attempts);

// One handset request's result; the client never throws for a failed call.
struct ApiResult
{
    // None when no reply arrived.
    std::optional<int> statusCode;
    UploadOutcome outcome = UploadOutcome::retry;
    // The reply body as it came.
    QByteArray body;
    std::optional<QString> etag;
    // A local failure; set only when no usable reply exists.
    std::optional<QString> error;

    // The body as a JSON object: an object as it is, any other JSON value v
    // as {"data": v}; none for an empty body or one that is not UTF-8 JSON.
    std::optional<QJsonObject> json() const;
    // The failed call's text for the user: the local failure, else the
    // reply's "detail", else "HTTP " and the status (or "no response").
    QString describe() const;
};
