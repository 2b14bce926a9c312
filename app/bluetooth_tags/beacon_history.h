#pragma once

#include "app/bluetooth_tags/beacon_map_sighting.h"
#include "app/bluetooth_tags/beacon_replies.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

// A row of a tag's recent sightings: a visit, or a single scan.
struct BeaconHistoryRow
{
    // The visit id, or "scan-<receiver>-<time or index>-<index>".
    QString id;
    int bars = 0;
    ToolReader reader;
    QString name;
    std::optional<int> rssiDbm;
    QList<ToolReader> scans;
    QString timeText;
    // Rows without a place have none.
    std::optional<BeaconMapSighting> pin;
};

// The pins of the visits or of the single scans, numbered from 1 in list
// order over the items that have a place.
QList<BeaconMapSighting> beaconVisitPins(const QList<BeaconSightingSession> &visits);
QList<BeaconMapSighting> beaconScanPins(const QList<ToolReader> &history);
QList<BeaconHistoryRow> beaconHistoryRows(bool grouped, const QList<BeaconSightingSession> &visits,
                                          const QList<ToolReader> &history,
                                          const QList<BeaconMapSighting> &pins,
                                          const QDateTime &now);

// Makes the street-address view of a point with the map service's token.
using BeaconAddressView
    = std::function<QWidget *(const MapPosition &point, const QString &token, QWidget *parent)>;

struct BeaconHistoryInputs
{
    // Called once per view.
    std::function<QCoro::Task<BeaconHistoryLoad>()> load;
    std::optional<QString> mapToken;
    BeaconAddressView addressView;
    // The live map's selection and "show all"; followed when its callbacks
    // are given.
    std::optional<QString> selectedSightingId;
    bool showAll = false;
    // Selection without the live map's callbacks.
    std::function<void(const MapPosition &point)> onFocusPoint;
    std::function<void(const BeaconMapSighting &sighting)> onSelectSighting;
    std::function<void(const QList<BeaconMapSighting> &pins, bool showAll)> onShowAll;
    std::function<void(const MapPosition &point)> onDirections;
    std::function<void(const std::optional<QDateTime> &time)> onViewInHistory;
};

// A tag's recent sightings: who it is expected on, a button that puts them
// all on the live map, and a collapsible list of visits or single scans.
// Loads once; a selected row shows its place and offers directions and the
// Bluetooth location history.
class BeaconHistory : public QWidget
{
    Q_OBJECT

public:
    explicit BeaconHistory(BeaconHistoryInputs inputs, QWidget *parent = nullptr);
    ~BeaconHistory() override;

    // The live map's selection changed.
    void setMapSelection(const std::optional<QString> &selectedSightingId, bool showAll);

    bool loaded() const { return m_load.has_value() || m_failed; }
    bool grouped() const { return m_grouped; }
    // The pins of the current mode, as the last rebuild made them.
    const QList<BeaconMapSighting> &pins() const { return m_pins; }
    void setExpanded(bool expanded);

private:
    void rebuild();
    void buildRow(QVBoxLayout *list, const BeaconHistoryRow &row);
    void setGrouped(bool grouped);
    void select(const BeaconMapSighting &pin);
    std::optional<QString> activeSelectedId() const;

    BeaconHistoryInputs m_inputs;
    std::optional<BeaconHistoryLoad> m_load;
    bool m_failed = false;
    bool m_grouped = true;
    bool m_expanded = false;
    std::optional<QString> m_selectedId;
    QSet<QString> m_expandedIds;
    QList<BeaconMapSighting> m_pins;
    QVBoxLayout *m_column = nullptr;
};
