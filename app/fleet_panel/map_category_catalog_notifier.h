#pragma once

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "toolkit/foundation/latch.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The names of the account's asset categories for the live map, loaded once
// per platform session and shared by everyone who asks while a load runs.
// It never reports a failure: a failed load leaves it empty until a forced
// load or another session tries again. A changed session empties it and
// loads anew;
// invalidate() and dispose() make a running load change nothing.
class MapCategoryCatalogNotifier : public QObject
{
    Q_OBJECT

public:
    // The api is not owned.
    explicit MapCategoryCatalogNotifier(LiveMapApi &api, QObject *parent = nullptr);

    // Completes when the load it started or joined has ended; never fails.
    QCoro::Task<void> load(bool force = false);
    void invalidate();
    void dispose();

    const MapCategoryCatalog &categories() const { return m_categories; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runLoad(quint64 generation, bool force);
    bool isCurrent(quint64 generation) const;

    QPointer<LiveMapApi> m_api;
    MapCategoryCatalog m_categories;
    std::shared_ptr<Latch<>> m_running;
    quint64 m_generation = 0;
    bool m_attempted = false;
    std::optional<QString> m_pinnedSession;
    bool m_disposed = false;
};
