/*
 * Builds the enrolment operations that go through the live map API, and holds the helpers that
 * normalise a typed MAC address and label an asset. forMap() binds the API and client id into two
 * callbacks, each of which starts a coroutine that makes one request.
 */
#include "app/bluetooth_tags/beacon_enrollment_api.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kOptions = u"/beacons/onboarding/options/"_s;
const QString kEnroll = u"/beacons/onboarding/enroll/"_s;

// Called at each use because the QPointer becomes null when the API object is destroyed. The
// exception then reaches whoever awaits the task.
LiveMapApi &openApi(const QPointer<LiveMapApi> &api)
{
    if (!api)
        throw LiveMapStateException(u"Live map API is closed."_s);
    return *api;
}

// The arguments are taken by value so that the coroutine owns them while suspended, even if the
// callback that started it is gone.
QCoro::Task<QJsonObject> mapOptions(QPointer<LiveMapApi> api, std::optional<QString> clientId,
                                    LiveMapQuery query)
{
    const LiveMapContext context = openApi(api).mapClientContext(clientId);
    QJsonObject reply = co_await openApi(api).getJson(kOptions, query, context);
    co_return reply;
}

QCoro::Task<QJsonObject> mapEnroll(QPointer<LiveMapApi> api, std::optional<QString> clientId,
                                   QJsonObject body)
{
    const LiveMapContext context = openApi(api).mapClientContext(clientId);
    QJsonObject reply = co_await openApi(api).postJson(kEnroll, body, context);
    co_return reply;
}

} // namespace

BeaconEnrollmentApi BeaconEnrollmentApi::forMap(QPointer<LiveMapApi> api,
                                                std::optional<QString> clientId)
{
    return {
        .options = [api, clientId](
                       LiveMapQuery query) { return mapOptions(api, clientId, std::move(query)); },
        .enroll
        = [api, clientId](QJsonObject body) { return mapEnroll(api, clientId, std::move(body)); },
    };
}

std::optional<QString> normalizedBeaconMac(const QString &text)
{
    static const QRegularExpression pattern(
        u"^(?:[0-9A-F]{12}|[0-9A-F]{2}(?::[0-9A-F]{2}){5}|[0-9A-F]{2}(?:-[0-9A-F]{2}){5})$"_s);
    // Upper-casing first lets the pattern list only A-F. "7c-d9-f4-0b-40-40" becomes
    // "7CD9F40B4040", while a mix of ":" and "-" fits none of the three alternatives.
    const QString mac = text.trimmed().toUpper();
    if (!pattern.match(mac).hasMatch())
        return std::nullopt;
    QString digits = mac;
    digits.remove(u':');
    digits.remove(u'-');
    return digits;
}

QString beaconAssetLabel(const QJsonObject &asset)
{
    QStringList parts;
    for (const char16_t *key : {u"reference", u"name"}) {
        const QJsonValue value = asset.value(QString::fromUtf16(key));
        if (value.isString() && !value.toString().isEmpty() && !parts.contains(value.toString()))
            parts.append(value.toString());
    }
    return parts.join(u" · "_s);
}
