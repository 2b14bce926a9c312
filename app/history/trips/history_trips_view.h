#pragma once

#include "app/history/records/history_trip_stop_timeline.h"
#include "app/history/trips/history_operator_timeline.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class HistoryTripLocationRepository;
class HistoryTripLocationScope;
class LiveMapException;
class QLabel;
class QScrollArea;
class QVBoxLayout;
struct HistoryPanelInputs;

// The history screen's trips view: the server's trip summaries once they
// are ready (a calculated preview of the history's own trips until then),
// each with who drove it, its figures, a replay button and the timeline of
// its stops; the sign-ins placed between the trips at their times, and the
// stops between trips on cards of their own.
//
// The view owns the one repository its rows look addresses up through. It
// lives while the view is shown, the screen active and no look-up was
// refused for the session; a new history, window, asset, account or set of
// server trip places replaces it, and with it every looked-up address.
class HistoryTripsView : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryTripsView(QWidget *parent = nullptr);
    ~HistoryTripsView() override;

    void setInputs(const HistoryPanelInputs &inputs);

    bool _active() const;
    bool addressesShown() const { return m_addressesShown; }
    bool blocked() const { return m_blocked; }
    const HistoryTripLocationRepository *repository() const { return m_repository.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _syncLocations();
    void _disposeLocations();
    void _onLocationError(const LiveMapException &error);
    void _providerResolved(const HistoryTripLocationRepository *repository);
    void derive();
    QString selectionSignature() const;
    void rebuild();
    void viewMoved();
    QWidget *serverCard(const HistoryTripStopEntry &entry);
    QWidget *calculatedCard(const HistoryTripStopEntry &entry);
    QWidget *stopCard(const HistoryTripStopSegment &segment);
    QWidget *signInCard(const HistoryOperatorSignIn &signIn);
    QWidget *stopsSection(const HistoryTripStopEntry &entry, bool selected,
                          const std::optional<QString> &recordedInterval,
                          const QString &sectionKey);
    QWidget *stopTile(const HistoryTripStopSegment &segment, bool inTimeline, const QString &key);

    std::unique_ptr<HistoryPanelInputs> m_inputs;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_attribution = nullptr;
    HistoryTripLocationScope *m_scope = nullptr;
    std::shared_ptr<HistoryTripLocationRepository> m_repository;
    int m_generation = 0;
    bool m_addressesShown = false;
    bool m_blocked = false;
    QString m_signature;

    // What the list was derived from and built for.
    std::optional<HistoryTripStopTimeline> m_timeline;
    std::optional<HistoryOperatorTimeline> m_operators;
    QSet<const AssetHistoryRecord *> m_endpointRecords;
    QString m_builtFor;
    // The timelines the user opened or closed, by trip identity.
    QHash<QString, bool> m_expanded;
    bool m_viewMoveQueued = false;
};
