/*
 * Turns an HTTP status into the caller's next step, spaces out retries, and reads a reply body as
 * data or as an error text. Nothing here keeps state, and describe goes through json, so both read
 * a body by the same rules.
 */
#include "app/prestart_data/api/upload_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

UploadOutcome classifyResponse(ApiEndpointGroup group, int status)
{
    switch (status) {
    case 200:
    case 201:
    case 304:
        return UploadOutcome::accepted;
    case 401:
        return UploadOutcome::reEnrol;
    case 403:
        // A refused upload costs only that item, while a 403 in the other groups marks the device
        // itself as revoked.
        return group == ApiEndpointGroup::upload ? UploadOutcome::deadLetter
                                                 : UploadOutcome::deviceRevoked;
    case 404:
        return group == ApiEndpointGroup::eligibility ? UploadOutcome::assetNotAvailable
                                                      : UploadOutcome::deadLetter;
    case 429:
        return UploadOutcome::retry;
    default:
        break;
    }
    if (status >= 400 && status <= 499)
        return UploadOutcome::deadLetter;
    // 5xx, and every status that is neither a success nor a refusal (204
    // included): try again later.
    return UploadOutcome::retry;
}

std::chrono::seconds retryDelay(int attempts)
{
    constexpr std::chrono::seconds kFirst(15);
    constexpr std::chrono::seconds kLongest(14'400);
    if (attempts <= 1)
        return kFirst;
    // Bounds the shift at 19 bits. The cap is reached well before: 10 attempts give 15 * 512 =
    // 7,680 s, and 11 give 15,360 s, cut to 14,400.
    if (attempts >= 21)
        return kLongest;
    return std::min<std::chrono::seconds>(kLongest, kFirst * (qint64(1) << (attempts - 1)));
}

std::optional<QJsonObject> ApiResult::json() const
{
    if (body.isEmpty())
        return std::nullopt;
    // Wrapped in an array so that any JSON value, a bare literal included,
    // parses; Qt refuses invalid UTF-8 inside strings.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // The size check refuses a body such as 1,2, which the brackets turn into a valid array of
    // two, and a blank body, which leaves the array empty.
    if (error.error != QJsonParseError::NoError || !document.isArray()
        || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().first();
    if (value.isObject())
        return value.toObject();
    return QJsonObject {{QStringLiteral("data"), value}};
}

QString ApiResult::describe() const
{
    if (error)
        return *error;
    if (const auto object = json()) {
        const QJsonValue detail = object->value(QStringLiteral("detail"));
        if (detail.isString())
            return detail.toString();
        // A detail that is not text is shown as compact JSON. QJsonDocument holds only an array or
        // an object, so the value is wrapped in an array and the brackets are cut off again.
        if (!detail.isNull() && !detail.isUndefined())
            return QString::fromUtf8(QJsonDocument(QJsonArray {detail})
                                         .toJson(QJsonDocument::Compact)
                                         .chopped(1)
                                         .mid(1));
    }
    return QStringLiteral("HTTP ")
        + (statusCode ? QString::number(*statusCode) : QStringLiteral("no response"));
}
