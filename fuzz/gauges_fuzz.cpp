// The gauge readers of platform data: layout documents and the CAN messages
// of the stream and of histories. No input breaks them, and what they keep
// holds the layout's and the state's rules.

#include "app/gauges/model/gauge_layout.h"
#include "app/gauges/model/live_gauge_state.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonObject reply = QJsonDocument::fromJson(input.rest()).object();
    try {
        const GaugeLayoutDocument document = GaugeLayoutDocument::fromJson(reply);
        QSet<QString> pinned;
        for (const GaugePin &pin : document.resolved.order()) {
            FUZZ_CHECK(!pinned.contains(pin.key));
            FUZZ_CHECK(!document.resolved.isHidden(pin.key));
            pinned.insert(pin.key);
        }
        const GaugeLayout baseline = document.assetBaseline();
        FUZZ_CHECK(GaugeLayout::fromJson(document.resolved.toJson()) == document.resolved);
        document.resolved.deltaFrom(baseline);
    } catch (const GaugeLayoutFormatException &) { }

    LiveGaugeState state;
    state.mergeAsset(reply);
    state.mergeCanPayload(reply);
    const QJsonObject history[] = {reply, reply.value(u"history").toObject()};
    state.mergeCanHistory(history);
    for (const GaugeValue &value : state.available()) {
        FUZZ_CHECK(value.definition != nullptr);
        // A reading has a value exactly when it has no reason.
        FUZZ_CHECK(value.reason.has_value() == (value.value.isUndefined() || value.value.isNull()));
    }
    state.visible({}, HistoryInstant());
    return 0;
}
