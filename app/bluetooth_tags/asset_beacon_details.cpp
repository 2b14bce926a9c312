#include "app/bluetooth_tags/asset_beacon_details.h"

#include "app/bluetooth_tags/beacon_requests.h"
#include "app/bluetooth_tags/beacon_signal.h"
#include "app/bluetooth_tags/beacon_texts.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString assetBeaconSummaryText(const LiveMapAsset &asset, const QDateTime &now)
{
    const std::optional<ToolReader> &reader = asset.latestBeaconReader();
    if (!reader)
        return u"Bluetooth · No sightings yet"_s;
    if (reader->recent(now))
        return u"Bluetooth · In range of "_s + reader->name();
    return u"Bluetooth · Last seen near "_s + reader->name() + u" · "_s
        + beaconTexts::age(reader->observedAt(), now);
}

AssetBeaconSummary::AssetBeaconSummary(const LiveMapAsset &asset, QWidget *parent)
    : QWidget(parent)
    , m_text(assetBeaconSummaryText(asset, QDateTime::currentDateTimeUtc()))
{
    setObjectName(u"asset-beacon-summary"_s);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(beaconWidgets::icon(this, u"bluetooth"_s, CV::accent(parent), 16));
    QLabel *label = beaconWidgets::text(this, u"asset-beacon-summary-text"_s, m_text, true);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(label, 1);
    if (const std::optional<ToolReader> &reader = asset.latestBeaconReader()) {
        line->addWidget(new BeaconSignal(*reader, !reader->recent(), false, std::nullopt, this));
        if (reader->rssiDbm())
            line->addWidget(
                beaconWidgets::text(this, u"asset-beacon-summary-rssi"_s,
                                    u' ' + QString::number(*reader->rssiDbm()) + u" dBm"_s, true));
    }
}

QString AssetBeaconSummary::text() const
{
    return m_text;
}

AssetBeaconDetails::AssetBeaconDetails(AssetBeaconDetailsInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"asset-beacon-details"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    rebuild();
}

void AssetBeaconDetails::setInputs(AssetBeaconDetailsInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

QList<BeaconHistory *> AssetBeaconDetails::histories() const
{
    QList<BeaconHistory *> views;
    for (const auto &entry : m_histories) {
        if (entry.second)
            views.append(entry.second);
    }
    return views;
}

BeaconHistory *AssetBeaconDetails::historyFor(const TaggedTool &tag)
{
    const std::optional<QDateTime> first
        = tag.readers().isEmpty() ? std::nullopt : tag.readers().first().observedAt();
    const HistoryKey key {m_inputs.clientId, tag.id(), first};
    auto held = m_histories.find(tag.id());
    if (held != m_histories.end() && held->first == key && held->second) {
        held->second->setMapSelection(m_inputs.selectedSightingId, m_inputs.showAllSightings);
        return held->second;
    }
    if (held != m_histories.end() && held->second)
        delete held->second;
    const QPointer<LiveMapApi> api = m_inputs.api;
    const std::optional<QString> clientId = m_inputs.clientId;
    const QString toolId = tag.id();
    const QString assetId = m_inputs.asset.id();
    BeaconHistoryInputs inputs {
        .load = [api, clientId, toolId,
                 assetId] { return fetchBeaconHistory(api, clientId, toolId, assetId); },
        .mapToken = m_inputs.mapToken,
        .addressView = m_inputs.addressView,
        .selectedSightingId = m_inputs.selectedSightingId,
        .showAll = m_inputs.showAllSightings,
        .onFocusPoint = m_inputs.onFocusPoint,
        .onSelectSighting = m_inputs.onSelectSighting,
        .onShowAll = m_inputs.onShowAllSightings,
        .onDirections = m_inputs.onDirections,
        .onViewInHistory = m_inputs.onViewInHistory,
    };
    auto *view = new BeaconHistory(std::move(inputs), this);
    m_histories.insert(tag.id(), {key, view});
    return view;
}

QWidget *AssetBeaconDetails::readerRow(const ToolReader &reader)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool recent = reader.recent(now);
    auto *row = new BeaconRow(this);
    row->setObjectName(u"beacon-reader-"_s + reader.assetId().value_or(reader.name()));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->addWidget(new BeaconSignal(reader, !recent, false, std::nullopt, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(beaconWidgets::text(row, u"beacon-reader-name"_s, reader.name()));
    QString subtitle = (recent ? u"In range"_s : u"Last seen"_s) + u" · "_s
        + beaconTexts::age(reader.observedAt(), now);
    if (reader.rssiDbm())
        subtitle += u" · "_s + beaconTexts::signalQuality(*reader.rssiDbm());
    texts->addWidget(beaconWidgets::text(row, u"beacon-reader-subtitle"_s, subtitle, true));
    line->addLayout(texts, 1);
    line->addWidget(beaconWidgets::text(
        row, u"beacon-reader-rssi"_s,
        reader.rssiDbm() ? QString::number(*reader.rssiDbm()) + u" dBm"_s : u"Signal unavailable"_s,
        true));
    if (!reader.position())
        return row;
    line->addWidget(beaconWidgets::icon(row, u"location_on"_s, CV::accent(this), 16));
    row->setClickable(true);
    const MapPosition point = *reader.position();
    const BeaconMapSighting sighting {
        .id = u"reader-"_s + reader.assetId().value_or(reader.name()),
        .number = 1,
        .readerName = reader.name(),
        .point = point,
        .time = reader.observedAt(),
        .visitStart = std::nullopt,
        .rssiDbm = reader.rssiDbm(),
        .scanCount = 1,
    };
    connect(row, &BeaconRow::clicked, this, [this, point, sighting] {
        if (m_inputs.onSelectSighting)
            m_inputs.onSelectSighting(sighting);
        else if (m_inputs.onFocusPoint)
            m_inputs.onFocusPoint(point);
    });
    return row;
}

void AssetBeaconDetails::rebuild()
{
    for (const auto &entry : std::as_const(m_histories)) {
        if (entry.second)
            m_column->removeWidget(entry.second);
    }
    beaconWidgets::clear(m_column);
    m_column->addWidget(beaconWidgets::heading(this, u"Bluetooth unit"_s, u"bluetooth"_s));
    const QList<TaggedTool> &tags = m_inputs.asset.bluetoothBeacons();
    QStringList kept;
    for (const TaggedTool &tag : tags) {
        if (tags.size() >= 2)
            m_column->addWidget(beaconWidgets::text(this, u"beacon-tag-name"_s, tag.name()));
        if (tag.readers().isEmpty())
            m_column->addWidget(
                beaconWidgets::text(this, u"beacon-no-sightings"_s, u"No sightings yet"_s, true));
        for (const ToolReader &reader : tag.readers())
            m_column->addWidget(readerRow(reader));
        m_column->addWidget(historyFor(tag));
        kept.append(tag.id());
    }
    for (auto entry = m_histories.begin(); entry != m_histories.end();) {
        if (kept.contains(entry.key())) {
            ++entry;
            continue;
        }
        delete entry->second;
        entry = m_histories.erase(entry);
    }
}
