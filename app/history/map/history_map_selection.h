#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "toolkit/map/lat_lng.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HistorySpeedingOverlay;

// Where the selection moves the map: the history map implements these;
// each does nothing until the map is ready.
struct HistoryMapCamera
{
    std::function<bool()> ready;
    // Centre on a point at a zoom; none keeps the zoom.
    std::function<void(const LatLng &point, std::optional<double> zoom)> moveTo;
    // Fit to the records the map shows.
    std::function<void()> fit;
    // Fit to the points of speeding stretches.
    std::function<void(const QList<LatLng> &points)> fitSpeeding;
};

// A place of the trips and stops report without a record, highlighted on
// the map.
struct HistoryHighlightedLocation
{
    QString label;
    LatLng point;
};

// The selection of the history screen and the operations that change it:
// a record, a trip, a speeding stretch or trip, a refuel, the replay
// listener, and the replay of a trip or an interval. Each decides what the
// replay does (pause, seek, range) and where the map camera goes. Plain, so
// that the screen's state owns one and tests drive it without widgets.
class HistoryMapSelection : public QObject
{
    Q_OBJECT
public:
    static const QString kNoSpeedingPosition;
    static const QString kTripWithoutReplay;
    static const QString kIntervalWithoutReplay;

    explicit HistoryMapSelection(QObject *parent = nullptr);
    ~HistoryMapSelection() override;

    void setCamera(HistoryMapCamera camera) { m_camera = std::move(camera); }
    // The screen's bottom message (replacing any shown) and its snack bar
    // that does not hide one already shown.
    void setMessages(std::function<void(const QString &)> historyMessage,
                     std::function<void(const QString &)> replayUnavailable);

    // A new load: everything is cleared and the new replay listened to
    // (none while loading). The controller is not owned.
    void setHistory(std::optional<AssetHistory> history, HistoryReplayController *controller);
    // A load started: nothing is selected and no replay is listened to.
    void clear() { setHistory(std::nullopt, nullptr); }
    const std::optional<AssetHistory> &history() const { return m_history; }
    HistoryReplayController *controller() const { return m_controller; }
    // The visible speeding overlay (none outside the speeding view); the
    // focused key survives it as long as a stretch has that key.
    void setSpeedingOverlay(std::shared_ptr<const HistorySpeedingOverlay> overlay);
    const std::shared_ptr<const HistorySpeedingOverlay> &speedingOverlay() const
    {
        return m_overlay;
    }

    const AssetHistoryRecord *selectedRecord() const { return m_record; }
    const std::optional<AssetHistoryTrip> &selectedTrip() const { return m_trip; }
    const std::optional<HistoryRefuelEvent> &selectedRefuel() const { return m_refuel; }
    const std::optional<QString> &focusedSpeedingKey() const { return m_focusedKey; }
    const std::optional<HistoryHighlightedLocation> &highlightedLocation() const
    {
        return m_highlighted;
    }
    bool follow() const { return m_follow; }

    // True without a selected trip, else when `time` lies in it.
    bool _inSelectedTrip(HistoryInstant time) const;

    void _select(const AssetHistoryRecord *record);
    void _selectTrip(const AssetHistoryTrip &trip);
    void _showSpeedingStretch(const QJsonObject &stretch);
    void _showSpeedingTrip(const QJsonObject &trip);
    void _showRefuel(const HistoryRefuelEvent &refuel);
    // A map tap on a speeding line: pause and focus it.
    void focusSpeeding(const QString &key);
    void _replayTrip(const AssetHistoryTrip &trip);
    // True when the range was taken (the screen then collapses the graph).
    bool _replayRange(const AssetHistoryWindow &window);
    void _showFullHistory();
    // The replay listener.
    void _replayChanged();

    // A filter chip turned on or off: pause, drop the highlighted location,
    // and the selected record when the new filters hide it (`index` may be
    // none while nothing is loaded).
    void filterToggled(const HistoryEventIndex *index, HistoryEventFilters filters);
    void setFollow(bool follow);
    // The cards' close buttons: no pause.
    void clearFocusedSpeeding();
    void clearRefuel();
    void clearRecord();
    void clearTrip();
    void setHighlightedLocation(std::optional<HistoryHighlightedLocation> location);

Q_SIGNALS:
    // Anything above changed.
    void changed();

private:
    void pause();
    bool cameraReady() const { return m_camera.ready && m_camera.ready(); }

    HistoryMapCamera m_camera;
    std::function<void(const QString &)> m_historyMessage;
    std::function<void(const QString &)> m_replayUnavailable;
    std::optional<AssetHistory> m_history;
    QPointer<HistoryReplayController> m_controller;
    QMetaObject::Connection m_listener;
    std::shared_ptr<const HistorySpeedingOverlay> m_overlay;

    const AssetHistoryRecord *m_record = nullptr;
    std::optional<AssetHistoryTrip> m_trip;
    std::optional<HistoryRefuelEvent> m_refuel;
    std::optional<QString> m_focusedKey;
    std::optional<HistoryHighlightedLocation> m_highlighted;
    bool m_follow = true;
};
