// The handset API's replies: the sync snapshot, an eligibility reply, and a
// submission's reply matched to the payload sent. The first line names the
// reader ("snapshot", "eligibility", or "answers" followed by the payload's
// line); any bytes are read or refused with a format error, and an answer
// map holds only positive answer ids under keys the payload can have.

#include "app/prestart_data/api/answer_id_map.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray reader = input.takeLine();
    try {
        if (reader == "eligibility") {
            if (const auto result = EligibilityResult::fromJson(input.rest());
                result && result->asset)
                FUZZ_CHECK(!result->asset->imageUrl || !result->asset->imageUrl->isEmpty());
            return 0;
        }
        if (reader == "answers") {
            const QJsonObject payload = QJsonDocument::fromJson(input.takeLine()).object();
            const QJsonObject reply = QJsonDocument::fromJson(input.rest()).object();
            const qsizetype sent = payload.value(QStringLiteral("answers")).toArray().size();
            const QMap<qint64, qint64> map = answerIdMapFrom(reply, payload);
            for (auto it = map.begin(); it != map.end(); ++it) {
                FUZZ_CHECK(it.value() > 0);
                FUZZ_CHECK(it.key() >= 1 || (it.key() <= -1 && -1 - it.key() < sent));
            }
            return 0;
        }
        if (const auto snapshot = SyncSnapshot::fromJson(input.rest())) {
            for (const SnapshotAsset &asset : snapshot->assets) {
                FUZZ_CHECK(!asset.imageUrl || asset.imageUrl->size() <= 4096);
                FUZZ_CHECK(asset.clientLabel.has_value() == asset.clientId.has_value());
            }
        }
    } catch (const SnapshotFormatException &) { }
    return 0;
}
