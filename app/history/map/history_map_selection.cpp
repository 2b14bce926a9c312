/*
 * Holds what is selected on the history map (record, trip, refuel, focused speeding stretch,
 * highlighted location) and keeps the replay controller and the camera in step with it. User
 * actions pause the replay, change the state, signal the change and move the camera last, if it is
 * ready. In the other direction, a change in the controller replaces the record and may pull the
 * camera along. Setting a history comes first: it connects the controller and drops whatever was
 * selected before.
 */
#include "app/history/map/history_map_selection.h"

#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_speeding.h"

namespace {

constexpr double kRecordZoom = 17;

// Joins a missing record and one without a position into a single empty result, so callers test
// only the point.
std::optional<LatLng> pointOf(const AssetHistoryRecord *record)
{
    if (!record || !record->hasPosition())
        return std::nullopt;
    return LatLng {*record->latitude(), *record->longitude()};
}

} // namespace

const QString HistoryMapSelection::kNoSpeedingPosition
    = QStringLiteral("No GPS position is available for this speeding event.");
const QString HistoryMapSelection::kTripWithoutReplay
    = QStringLiteral("This trip has no replay duration in the loaded history.");
const QString HistoryMapSelection::kIntervalWithoutReplay
    = QStringLiteral("This interval has no replay duration in the loaded history.");

HistoryMapSelection::HistoryMapSelection(QObject *parent)
    : QObject(parent)
{ }

HistoryMapSelection::~HistoryMapSelection() = default;

void HistoryMapSelection::setMessages(std::function<void(const QString &)> historyMessage,
                                      std::function<void(const QString &)> replayUnavailable)
{
    m_historyMessage = std::move(historyMessage);
    m_replayUnavailable = std::move(replayUnavailable);
}

void HistoryMapSelection::setHistory(std::optional<AssetHistory> history,
                                     HistoryReplayController *controller)
{
    // Cut before anything is replaced, so that the previous controller can no longer change this
    // selection.
    disconnect(m_listener);
    m_history = std::move(history);
    m_controller = controller;
    if (controller)
        m_listener = connect(controller, &HistoryReplayController::changed, this,
                             &HistoryMapSelection::_replayChanged);
    // A bare pointer, so it must not outlast the history it was chosen from. The follow setting is
    // not touched and carries over to the next history.
    m_record = nullptr;
    m_trip.reset();
    m_refuel.reset();
    m_focusedKey.reset();
    m_highlighted.reset();
    m_overlay.reset();
    Q_EMIT changed();
}

void HistoryMapSelection::setSpeedingOverlay(std::shared_ptr<const HistorySpeedingOverlay> overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = std::move(overlay);
    Q_EMIT changed();
}

bool HistoryMapSelection::_inSelectedTrip(HistoryInstant time) const
{
    // Both ends count as inside, and without a trip every time does.
    return !m_trip || (time >= m_trip->startTime() && time <= m_trip->endTime());
}

void HistoryMapSelection::pause()
{
    if (m_controller)
        m_controller->pause();
}

void HistoryMapSelection::_select(const AssetHistoryRecord *record)
{
    if (!record)
        return;
    pause();
    // A record outside the selected trip ends that trip, while one inside keeps it.
    if (!_inSelectedTrip(record->time()))
        m_trip.reset();
    if (m_controller) {
        const auto start = m_controller->rangeStart();
        const auto end = m_controller->rangeEnd();
        // The range goes before the seek when the record lies outside it, so the seek is not made
        // against a range that excludes its target.
        if (start && end && (record->time() < *start || record->time() > *end))
            m_controller->clearRange();
        m_controller->seek(record->time());
    }
    // Set after the seek: a change the controller signals during it runs _replayChanged, which
    // writes the controller's own record here.
    m_record = record;
    m_refuel.reset();
    m_highlighted.reset();
    Q_EMIT changed();
    if (const auto point = pointOf(record); point && cameraReady())
        m_camera.moveTo(*point, kRecordZoom);
}

void HistoryMapSelection::_selectTrip(const AssetHistoryTrip &trip)
{
    pause();
    // Clearing first means that a range found afterwards can only be this trip's, which is how
    // _replayTrip tells whether there is something to play.
    if (m_controller)
        m_controller->clearRange();
    // Set before the controller is touched again, so that _replayChanged checks followed positions
    // against the new trip.
    m_trip = trip;
    m_highlighted.reset();
    const bool ranged = m_controller
        && m_controller->setRange(trip.startTime(), trip.endTime(),
                                  QStringLiteral("Selected trip"));
    // A trip that gives no range still moves the replay to its start.
    if (!ranged && m_controller)
        m_controller->seek(trip.startTime());
    Q_EMIT changed();
    if (cameraReady())
        m_camera.fit();
}

void HistoryMapSelection::_showSpeedingStretch(const QJsonObject &stretch)
{
    const HistorySpeedingStretch *found = m_overlay ? m_overlay->stretchFor(stretch) : nullptr;
    if (!found)
        return;
    pause();
    m_focusedKey = found->key;
    m_refuel.reset();
    Q_EMIT changed();
    // The stretch is focused and signalled even without points; only the camera move gives way to
    // a message.
    if (found->points.empty()) {
        if (m_historyMessage)
            m_historyMessage(kNoSpeedingPosition);
        return;
    }
    if (cameraReady())
        m_camera.fitSpeeding(QList<LatLng>(found->points.cbegin(), found->points.cend()));
}

void HistoryMapSelection::_showSpeedingTrip(const QJsonObject &trip)
{
    if (!m_overlay)
        return;
    const std::vector<const HistorySpeedingStretch *> stretches = m_overlay->forTrip(trip);
    if (stretches.empty())
        return;
    pause();
    const HistorySpeedingStretch *worst = stretches.front();
    for (const HistorySpeedingStretch *stretch : stretches) {
        // A missing peak counts as 0, and only a greater one replaces the choice, so the first of
        // equals stays. Peaks of none, 12, 30 and 30 choose the third.
        if (stretch->peakOver.value_or(0) > worst->peakOver.value_or(0))
            worst = stretch;
    }
    m_focusedKey = worst->key;
    m_refuel.reset();
    Q_EMIT changed();
    // The camera takes in every stretch of the trip, not just the focused one.
    QList<LatLng> points;
    for (const HistorySpeedingStretch *stretch : stretches)
        points.append(QList<LatLng>(stretch->points.cbegin(), stretch->points.cend()));
    if (!points.isEmpty() && cameraReady())
        m_camera.fitSpeeding(points);
}

void HistoryMapSelection::_showRefuel(const HistoryRefuelEvent &refuel)
{
    pause();
    m_refuel = refuel;
    // The counterpart of the two methods above, which drop the refuel when they focus a stretch.
    m_focusedKey.reset();
    Q_EMIT changed();
}

void HistoryMapSelection::focusSpeeding(const QString &key)
{
    pause();
    m_focusedKey = key;
    Q_EMIT changed();
}

void HistoryMapSelection::_replayTrip(const AssetHistoryTrip &trip)
{
    _selectTrip(trip);
    // Reads the outcome of _selectTrip from the controller. The trip stays selected even when it
    // can't be replayed.
    if (!m_controller || !m_controller->rangeStart()) {
        if (m_replayUnavailable)
            m_replayUnavailable(kTripWithoutReplay);
        return;
    }
    m_controller->play();
}

bool HistoryMapSelection::_replayRange(const AssetHistoryWindow &window)
{
    pause();
    const bool ranged = m_controller
        && m_controller->setRange(window.start(), window.end(),
                                  QStringLiteral("Selected interval"));
    // A refused interval returns before the trip is cleared, so the selected trip survives the
    // failure. Past this point the controller is known to exist.
    if (!ranged) {
        if (m_replayUnavailable)
            m_replayUnavailable(kIntervalWithoutReplay);
        return false;
    }
    m_trip.reset();
    Q_EMIT changed();
    m_controller->play();
    return true;
}

void HistoryMapSelection::_showFullHistory()
{
    m_trip.reset();
    m_highlighted.reset();
    Q_EMIT changed();
    if (m_controller)
        m_controller->clearRange();
    if (cameraReady())
        m_camera.fit();
}

void HistoryMapSelection::_replayChanged()
{
    if (!m_controller)
        return;
    // Two records are read: the controller's current one becomes the selection, while the camera
    // follows the position record, which may be a different one.
    const AssetHistoryRecord *positionRecord = m_controller->positionRecord();
    m_record = m_controller->record();
    m_refuel.reset();
    m_highlighted.reset();
    Q_EMIT changed();
    const auto point = pointOf(positionRecord);
    // No zoom is passed, unlike in _select, and positions outside the selected trip don't move the
    // camera.
    if (m_follow && point && cameraReady() && _inSelectedTrip(positionRecord->time()))
        m_camera.moveTo(*point, std::nullopt);
}

void HistoryMapSelection::filterToggled(const HistoryEventIndex *index, HistoryEventFilters filters)
{
    pause();
    m_highlighted.reset();
    // With no filters active nothing is hidden. With filters but no index, no match can be shown,
    // so the record is dropped.
    const bool hidden
        = m_record && !filters.isEmpty() && !(index && index->matches(*m_record, filters));
    if (hidden)
        m_record = nullptr;
    Q_EMIT changed();
}

void HistoryMapSelection::setFollow(bool follow)
{
    if (follow == m_follow)
        return;
    // Turning this on moves nothing by itself; the camera follows from the next replay change.
    m_follow = follow;
    Q_EMIT changed();
}

void HistoryMapSelection::clearFocusedSpeeding()
{
    // Like the clearing methods below, signals only when there was something to clear.
    if (!m_focusedKey)
        return;
    m_focusedKey.reset();
    Q_EMIT changed();
}

void HistoryMapSelection::clearRefuel()
{
    if (!m_refuel)
        return;
    m_refuel.reset();
    Q_EMIT changed();
}

void HistoryMapSelection::clearRecord()
{
    if (!m_record)
        return;
    // The controller is not told, so its next change selects a record again.
    m_record = nullptr;
    Q_EMIT changed();
}

void HistoryMapSelection::clearTrip()
{
    if (!m_trip)
        return;
    // Leaves the controller's range and the camera alone, unlike _showFullHistory.
    m_trip.reset();
    Q_EMIT changed();
}

void HistoryMapSelection::setHighlightedLocation(std::optional<HistoryHighlightedLocation> location)
{
    m_highlighted = std::move(location);
    // Signals for an empty location too, so that the old pin can go; only a present one moves the
    // camera.
    Q_EMIT changed();
    if (m_highlighted && cameraReady())
        m_camera.moveTo(m_highlighted->point, kRecordZoom);
}
