// The lenient JSON readers of the fleet records: no input breaks them, and
// what they promise about their results holds.

#include "app/platform_data/map_json.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>

namespace {

// The fleet's readers take JSON only as valid UTF-8; Qt's parser repairs
// other bytes its own way.
bool isStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

void readValue(const QJsonValue &value)
{
    detail::jsonText(value);
    detail::jsonOptionalText(value);
    detail::jsonIdText(value);
    detail::jsonScalarText(value);
    detail::jsonTruth(value);
    if (const auto number = detail::jsonNumber(value))
        FUZZ_CHECK(std::isfinite(*number));
    if (const auto time = detail::jsonUtcTime(value))
        FUZZ_CHECK(time->isValid() && time->timeSpec() == Qt::UTC);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString key = input.takeTextLine();
    const QByteArray json = input.rest();

    for (const bool zonelessIsUtc : {false, true}) {
        const auto time = detail::parseIsoDateTime(QString::fromUtf8(json), zonelessIsUtc);
        if (time)
            FUZZ_CHECK(time->isValid() && time->timeSpec() == Qt::UTC);
        // Read from the bytes themselves, the same instant or the same refusal.
        const auto fromBytes = detail::parseUtf8IsoDateTime(
            std::string_view(json.constData(), std::size_t(json.size())), zonelessIsUtc);
        FUZZ_CHECK(fromBytes.has_value() == time.has_value());
        if (fromBytes && time)
            FUZZ_CHECK(fromBytes->toMSecsSinceEpoch() == time->toMSecsSinceEpoch()
                       && fromBytes->timeSpec() == Qt::UTC);
    }
    const QStringList keys = detail::jsonObjectKeysInOrder(json);
    const QByteArrayView member = detail::jsonObjectMemberText(json, key);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        if (isStrictUtf8(json)) {
            if (object.contains(key)) {
                // The member's text is the value Qt's parser kept for the key.
                const QByteArray wrapped = '[' + member.toByteArray() + ']';
                const QJsonArray values = QJsonDocument::fromJson(wrapped).array();
                FUZZ_CHECK(values.size() == 1 && values.first() == object.value(key));
            }
            for (const QString &name : keys)
                FUZZ_CHECK(object.contains(name));
        }
        for (auto it = object.begin(); it != object.end(); ++it)
            readValue(it.value());
    } else if (document.isArray()) {
        for (const QJsonValue &value : document.array())
            readValue(value);
    }
    detail::joinLowered(keys);
    return 0;
}
