// The platform's pre-start history replies and recorded pre-starts. The
// first line names the reply ("completed", "asset", "completed-detail",
// "asset-detail" or "record"); any bytes are refused with the client's
// failure or kept whole.

#include "app/prestart/home/native_prestart_answers_api.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/prestart_history_clients.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray reply = input.takeLine();
    // Malformed JSON or an array turns into an empty object, which the chosen reader must still
    // refuse or accept.
    const QJsonObject json = QJsonDocument::fromJson(input.rest()).object();
    // Either exception type below counts as a refusal; another type leaves the function and stops
    // the fuzzer.
    try {
        if (reply == "completed") {
            const QJsonObject page
                = prestart_history::checkCompletedPage(json, 12, std::nullopt, std::nullopt, 25);
            // The bound repeats the 25 passed in the call above, so change both together.
            FUZZ_CHECK(page.value(u"results").toArray().size() <= 25);
        } else if (reply == "asset") {
            // Here 40 comes before 12, while the record reader below takes "12" first.
            const QJsonObject page = prestart_history::checkAssetPage(json, 40, 12, 25);
            FUZZ_CHECK(page.value(u"recent_issues").isObject());
        } else if (reply == "completed-detail") {
            // toInteger() gives 0 for a missing or textual id, so only a numeric 7 passes.
            FUZZ_CHECK(prestart_history::checkCompletedDetail(json, 12, 7).value(u"id").toInteger()
                       == 7);
        } else if (reply == "asset-detail") {
            FUZZ_CHECK(prestart_history::checkAssetDetail(json, 40, 12, 7).value(u"id").toInteger()
                       == 7);
        } else {
            // Any first line not matched above lands here, not just "record".
            const NativePrestartRecord record
                = readNativePrestartReply(json, QStringLiteral("12"), QStringLiteral("40"),
                                          std::nullopt, QStringLiteral("7"));
            // The closing slash matters: a path under "/70/" fails although it begins with the
            // same digit.
            for (const QString &path : record.media)
                FUZZ_CHECK(path.startsWith(u"/map-view/native-prestart/7/"));
        }
    } catch (const OnlinePrestartException &) {
    } catch (const LiveMapException &) { }
    return 0;
}
