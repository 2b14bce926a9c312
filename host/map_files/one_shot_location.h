#pragma once

#include "toolkit/foundation/app_exception.h"
#include "toolkit/foundation/latch.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

// Makes the position source, owned by `parent`; null when the system has none.
using PositionSourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;

// The request ended without an answer because its owner went away.
class LocationRequestDropped : public AppException
{
public:
    LocationRequestDropped();
};

// One position fix at a time, for "where am I" on the map. A fix must be
// fresh and carry its accuracy; a stale or vague one is asked for again while
// time remains, so only a source that stays silent runs into the time limit.
class OneShotLocation : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(20);
    // Fixes at least this far from now, either way, are stale.
    static constexpr std::chrono::seconds kMaxFixAge = std::chrono::seconds(60);
    // Pause before asking again after an unusable fix, so that a source that
    // keeps handing back the same old fix is not asked in a tight loop.
    static constexpr std::chrono::milliseconds kRetryPause = std::chrono::milliseconds(500);

    // The system's default source (QtPositioning's plug-ins).
    static PositionSourceFactory systemSource();

    explicit OneShotLocation(PositionSourceFactory sourceFactory = systemSource(),
                             std::chrono::milliseconds timeout = kDefaultTimeout,
                             QObject *parent = nullptr);
    // Ends a request under way with LocationRequestDropped.
    ~OneShotLocation() override;

    // {"latitude", "longitude", "accuracy"} in degrees and metres. Throws
    // PlatformException: "location_busy" while another request runs,
    // "location_denied", "location_timeout" or "location_failed".
    QCoro::Task<QVariantMap> locate();
    bool isPending() const { return m_pending != nullptr; }

private:
    void ask();
    void positionUpdated(const QGeoPositionInfo &info);
    void sourceFailed(QGeoPositionInfoSource::Error error);
    void finish(std::exception_ptr error, QVariantMap value = {});
    bool usable(const QGeoPositionInfo &info) const;
    std::chrono::milliseconds remaining() const;

    PositionSourceFactory m_sourceFactory;
    std::chrono::milliseconds m_timeout;
    QGeoPositionInfoSource *m_source = nullptr;
    std::shared_ptr<Latch<QVariantMap>> m_pending;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timeoutTimer;
    QTimer m_retryTimer;
};
