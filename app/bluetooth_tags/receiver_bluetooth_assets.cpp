/*
 * Turns a receiver's tag readings into a list of detections and draws that list as clickable rows.
 * Detections come from the loaded fleet or from paged platform requests, and both sources go
 * through the same grouping, so they follow the same rules for duplicates and order. The widget's
 * requests are coroutines that can finish after its inputs have changed, so each carries a
 * generation number and a reply with an outdated one is dropped. State changes end in a full
 * rebuild of the column rather than in edits to single rows.
 */
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"

#include "app/bluetooth_tags/beacon_replies.h"
#include "app/bluetooth_tags/beacon_signal.h"
#include "app/bluetooth_tags/beacon_texts.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stands in for an absent signal strength when readings of equal time are compared, so a reading
// with a value, say -90, beats one without.
constexpr int kMissingRssi = -1000;

// Parameters are taken by value because the coroutine outlives the call that starts it. The
// guarded pointers turn null if the view or the API object is destroyed while a request is
// pending. `apply` gets no value on failure and an empty list when the read succeeded but found
// nothing.
QCoro::Task<> readAll(QPointer<ReceiverBluetoothAssets> view, QPointer<LiveMapApi> api,
                      QString receiverId, std::optional<QString> clientId,
                      std::function<void(std::optional<QList<BeaconDetection>>)> apply)
{
    std::optional<QList<BeaconDetection>> result;
    try {
        QList<NamedBeaconTag> tags;
        std::optional<qint64> offset = 0;
        while (offset) {
            // Checked for each page, since the API object may have gone during the previous wait.
            if (!api)
                throw LiveMapStateException(u"Live map API is closed."_s);
            const LiveMapContext context = api->mapClientContext(clientId);
            const LiveMapQuery query {{u"asset_id"_s, receiverId},
                                      {u"assignment"_s, u"linked"_s},
                                      {u"limit"_s, u"100"_s},
                                      {u"offset"_s, QString::number(*offset)}};
            const QJsonObject reply
                = co_await api->getJson(u"/map-view/beacons/"_s, query, context);
            // With the view gone nobody wants the result, so no further pages are requested.
            if (!view)
                co_return;
            const ReceiverTagPage page = readReceiverTagPage(reply, *offset);
            for (const TaggedTool &tag : page.tools)
                tags.append(
                    {tag.assetName().value_or(u"Asset "_s + tag.assetId().value_or(QString())),
                     tag});
            // No next offset ends the loop.
            offset = page.nextOffset;
        }
        // Grouped only once all pages are in, because tags of one asset may be spread over several
        // pages.
        result = groupBeaconDetections(receiverId, tags);
    } catch (...) {
        // A failure on any page discards the earlier pages too, so a partial list is never passed
        // on as complete.
        result.reset();
    }
    if (view)
        apply(std::move(result));
}

} // namespace

QList<BeaconDetection> groupBeaconDetections(const QString &receiverId,
                                             const QList<NamedBeaconTag> &tags)
{
    QList<BeaconDetection> detections;
    // Maps an asset id to its index in `detections`. Indexes stay valid while the list grows, and
    // entries are replaced in place, never removed.
    QHash<QString, qsizetype> places;
    for (const NamedBeaconTag &named : tags) {
        const std::optional<QString> &assetId = named.tag.assetId();
        if (!assetId || *assetId == receiverId)
            continue;
        for (const ToolReader &reader : named.tag.readers()) {
            // Skipping readings without a time is what allows the unchecked dereferences of
            // observedAt() below and in the sort.
            if (reader.assetId() != receiverId || !reader.observedAt())
                continue;
            const auto place = places.constFind(*assetId);
            if (place == places.constEnd()) {
                places.insert(*assetId, detections.size());
                detections.append({*assetId, named.name, reader});
                continue;
            }
            const ToolReader &held = detections[*place].reader;
            // The later reading wins, and at equal times the stronger one. With -70 held, a new
            // -60 of the same time replaces it, while a new -70 or one without a strength does
            // not.
            const bool keep = *held.observedAt() > *reader.observedAt()
                || (*held.observedAt() == *reader.observedAt()
                    && held.rssiDbm().value_or(kMissingRssi)
                        >= reader.rssiDbm().value_or(kMissingRssi));
            if (!keep)
                detections[*place] = {*assetId, named.name, reader};
        }
    }
    // Stable, so detections equal in both time and name keep the order in which their assets were
    // first met.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const BeaconDetection &a, const BeaconDetection &b) {
                         if (*a.reader.observedAt() != *b.reader.observedAt())
                             return *a.reader.observedAt() > *b.reader.observedAt();
                         return a.name < b.name;
                     });
    return detections;
}

QList<BeaconDetection> detectedBluetoothAssets(const LiveMapAsset &receiver,
                                               const QList<LiveMapAsset> &fleet)
{
    QList<NamedBeaconTag> tags;
    const std::optional<QString> receiverClient = receiver.clientId();
    for (const LiveMapAsset &asset : fleet) {
        const std::optional<QString> client = asset.clientId();
        // An asset is left out only when both clients are known and differ; if either is unknown,
        // it stays in.
        if (client && receiverClient && *client != *receiverClient)
            continue;
        QString name = asset.name();
        if (name.isEmpty())
            name = asset.reference();
        if (name.isEmpty())
            name = u"Asset "_s + asset.id();
        for (const TaggedTool &tag : asset.bluetoothBeacons())
            tags.append({name, tag});
    }
    return groupBeaconDetections(receiver.id(), tags);
}

ReceiverBluetoothAssets::ReceiverBluetoothAssets(ReceiverBluetoothAssetsInputs inputs,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    m_timer.setInterval(m_inputs.interval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_loading)
            read();
    });
    rebuild();
}

ReceiverBluetoothAssets::~ReceiverBluetoothAssets()
{
    reset();
}

// The reference points into the widget's own state, so don't hold it across a call that changes
// the inputs or detections.
const QList<BeaconDetection> &ReceiverBluetoothAssets::shown() const
{
    return m_detections ? *m_detections : m_inputs.initialDetections;
}

void ReceiverBluetoothAssets::setInputs(ReceiverBluetoothAssetsInputs inputs)
{
    // Only a change of API, receiver id or client makes the fetched detections obsolete. Other
    // changes, such as a new callback or interval, keep them and any read in progress.
    const bool same = inputs.api == m_inputs.api && inputs.receiver.id() == m_inputs.receiver.id()
        && inputs.receiver.clientId() == m_inputs.receiver.clientId();
    m_inputs = std::move(inputs);
    m_timer.setInterval(m_inputs.interval);
    if (!same) {
        reset();
        if (m_tickerEnabled)
            startReading();
    }
    rebuild();
}

void ReceiverBluetoothAssets::setTickerEnabled(bool enabled)
{
    if (enabled == m_tickerEnabled)
        return;
    m_tickerEnabled = enabled;
    reset();
    if (enabled)
        startReading();
    rebuild();
}

// Raising the generation makes a pending reply stale, which is why `m_loading` can be cleared at
// once. Dropping `m_detections` brings the initial detections back into view.
void ReceiverBluetoothAssets::reset()
{
    ++m_generation;
    m_timer.stop();
    m_detections.reset();
    m_failed = false;
    m_loading = false;
}

void ReceiverBluetoothAssets::startReading()
{
    if (!m_inputs.api)
        return;
    // Reads at once, as the timer's first tick comes only after a full interval.
    read();
    m_timer.start();
}

void ReceiverBluetoothAssets::read()
{
    if (!m_inputs.api || !m_tickerEnabled || m_loading
        || !beaconObjectId(QJsonValue(m_inputs.receiver.id())))
        return;
    // Captured by the callback: if a reset raises the counter from 5 to 6 meanwhile, the reply
    // numbered 5 is ignored.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    rebuild();
    readAll(this, m_inputs.api, m_inputs.receiver.id(), m_inputs.receiver.clientId(),
            [this, generation](std::optional<QList<BeaconDetection>> detections) {
                apply(generation, std::move(detections));
            });
}

void ReceiverBluetoothAssets::apply(quint64 generation,
                                    std::optional<QList<BeaconDetection>> detections)
{
    if (generation != m_generation)
        return;
    m_loading = false;
    m_failed = !detections;
    // Set even after a failure, so the list is then empty and the initial detections don't return
    // until a reset.
    m_detections = detections.value_or(QList<BeaconDetection> {});
    rebuild();
}

void ReceiverBluetoothAssets::rebuild()
{
    beaconWidgets::clear(m_column);
    const QString receiverId = m_inputs.receiver.id();
    setObjectName(u"receiver-bluetooth-assets-"_s + receiverId);
    // A receiver that is no platform object shows nothing at all.
    if (!beaconObjectId(QJsonValue(receiverId))) {
        hide();
        return;
    }
    m_column->addWidget(
        beaconWidgets::heading(this, u"Detected Bluetooth assets"_s, u"bluetooth_searching"_s));
    const QList<BeaconDetection> &list = shown();
    // Rows already present stay visible during a repeated read, without a progress indicator.
    if (m_loading && list.isEmpty())
        m_column->addWidget(beaconWidgets::progress(this));
    if (m_failed) {
        QPushButton *retry = beaconWidgets::button(this, u"receiver-bluetooth-retry"_s,
                                                   u"Retry loading detections"_s, u"refresh"_s);
        connect(retry, &QPushButton::clicked, this, &ReceiverBluetoothAssets::read);
        m_column->addWidget(retry, 0, Qt::AlignLeft);
    } else if (!m_loading && list.isEmpty()) {
        m_column->addWidget(beaconWidgets::text(this, u"receiver-bluetooth-none"_s,
                                                u"No Bluetooth assets detected yet"_s, true));
    }
    // One moment serves the whole rebuild, so each detection falls into exactly one of the two
    // groups.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Two passes over the sorted list keep its order within each group, and a group's heading
    // appears only with its first row.
    for (const bool inRange : {true, false}) {
        bool headed = false;
        for (const BeaconDetection &detection : list) {
            if (detection.reader.recent(now) != inRange)
                continue;
            if (!headed) {
                m_column->addWidget(
                    beaconWidgets::text(this, u"receiver-bluetooth-group"_s,
                                        inRange ? u"In range"_s : u"Previously detected"_s, true));
                headed = true;
            }
            auto *row = new BeaconRow(this);
            row->setObjectName(u"detected-asset-"_s + detection.assetId);
            row->setClickable(true);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(8, 4, 8, 4);
            line->addWidget(new BeaconSignal(detection.reader, !inRange, false, std::nullopt, row));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(beaconWidgets::text(row, u"detected-asset-name"_s, detection.name));
            const std::optional<int> &rssi = detection.reader.rssiDbm();
            texts->addWidget(
                beaconWidgets::text(row, u"detected-asset-subtitle"_s,
                                    beaconTexts::age(detection.reader.observedAt(), now) + u" · "_s
                                        + (rssi ? QString::number(*rssi) + u" dBm · "_s
                                                   + beaconTexts::signalQuality(*rssi)
                                                : u"Signal unavailable"_s),
                                    true));
            line->addLayout(texts, 1);
            line->addWidget(beaconWidgets::icon(row, u"chevron_right"_s, CV::muted(this)));
            // Copied because the list may have been replaced by the time of the click.
            const BeaconDetection clicked = detection;
            connect(row, &BeaconRow::clicked, this, [this, clicked] {
                if (m_inputs.onOpen)
                    m_inputs.onOpen(clicked.assetId, clicked.name, clicked.reader.position());
            });
            m_column->addWidget(row);
        }
    }
}
