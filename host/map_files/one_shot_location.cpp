/*
 * Turns the signals of a position source into one awaited answer. locate() parks its caller on a
 * latch and ask() prompts the source; a usable fix, a source error, the time limit or destruction
 * then leads to finish(), which resolves the latch. A non-null m_pending means that a request is
 * running, and signals that come without one are ignored. Unusable fixes lead back to ask()
 * through the retry timer, within one deadline set at the start.
 */
#include "host/map_files/one_shot_location.h"

#include "toolkit/engine/method_channel.h"

#include <QGeoPositionInfo>

#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

PlatformException locationError(const char *code, const QString &message)
{
    return PlatformException(QString::fromLatin1(code), message);
}

PlatformException timedOut()
{
    return locationError("location_timeout",
                         QStringLiteral("Could not find your position. Try again."));
}

// Words for the errors that sourceFailed() does not treat specially; a denied access has its own
// message there.
QString failureText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("The location service closed the connection.");
    case QGeoPositionInfoSource::UnknownSourceError:
        return QStringLiteral("The location service reported an error.");
    default:
        return QStringLiteral("The location service failed.");
    }
}

} // namespace

LocationRequestDropped::LocationRequestDropped()
    : AppException(QStringLiteral("The location request was dropped."))
{ }

PositionSourceFactory OneShotLocation::systemSource()
{
    return [](QObject *parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
}

OneShotLocation::OneShotLocation(PositionSourceFactory sourceFactory,
                                 std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_sourceFactory(std::move(sourceFactory))
    , m_timeout(timeout)
{
    // Both timers fire once per start: the first ends the request, the second asks the source
    // again.
    m_timeoutTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this,
            [this] { finish(std::make_exception_ptr(timedOut())); });
    connect(&m_retryTimer, &QTimer::timeout, this, &OneShotLocation::ask);
}

OneShotLocation::~OneShotLocation()
{
    // Whoever still waits in locate() gets an exception here; otherwise the latch would stay
    // unresolved and the wait would not end.
    finish(std::make_exception_ptr(LocationRequestDropped()));
}

QCoro::Task<QVariantMap> OneShotLocation::locate()
{
    if (m_pending)
        throw locationError("location_busy", QStringLiteral("Finding your position…"));
    const auto pending = Latch<QVariantMap>::create();
    // Set before ask(), which does nothing without a pending request. ask() may also finish the
    // request at once and clear m_pending, so the wait below goes through the local pointer.
    m_pending = pending;
    m_deadline = Clock::now() + m_timeout;
    m_timeoutTimer.start(m_timeout);
    ask();

    // Nothing of this object is used after the wait, because the destructor may be what ended it.
    const QVariantMap position = co_await Latch<QVariantMap>::wait(pending);
    co_return position;
}

void OneShotLocation::ask()
{
    // A retry can come due after the deadline. It then does nothing, and the time limit's own
    // timer gives the answer.
    if (!m_pending || remaining().count() <= 0)
        return;
    // The source is made at the first request and kept for later ones, so its signals are
    // connected once. If the factory gave null, the next request tries again.
    if (!m_source && m_sourceFactory) {
        m_source = m_sourceFactory(this);
        if (m_source) {
            connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                    &OneShotLocation::positionUpdated);
            connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                    &OneShotLocation::sourceFailed);
        }
    }
    if (!m_source)
        return finish(std::make_exception_ptr(
            locationError("location_failed",
                          QStringLiteral("Location services are unavailable on this device."))));
    // The source gets what is left, not the full limit. With 20 s in all and an unusable fix after
    // 3 s, the retry comes at 3.5 s and asks for about 16,500 ms.
    m_source->requestUpdate(static_cast<int>(remaining().count()));
}

void OneShotLocation::positionUpdated(const QGeoPositionInfo &info)
{
    // A source may still deliver after the request has ended; such a fix is dropped and not kept
    // for the next request.
    if (!m_pending)
        return;
    if (!usable(info)) {
        m_retryTimer.start(kRetryPause);
        return;
    }
    const QGeoCoordinate coordinate = info.coordinate();
    finish(nullptr,
           {{QStringLiteral("latitude"), coordinate.latitude()},
            {QStringLiteral("longitude"), coordinate.longitude()},
            {QStringLiteral("accuracy"), info.attribute(QGeoPositionInfo::HorizontalAccuracy)}});
}

void OneShotLocation::sourceFailed(QGeoPositionInfoSource::Error error)
{
    if (!m_pending)
        return;
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        // The source had all the time left; the time limit answers.
        return;
    // A refused permission ends the request at once, as asking again would not change it.
    case QGeoPositionInfoSource::AccessError:
        return finish(std::make_exception_ptr(
            locationError("location_denied",
                          QStringLiteral("Turn on location services and allow Corvessen in your "
                                         "desktop's privacy settings to show your position."))));
    default:
        return finish(
            std::make_exception_ptr(locationError("location_failed", failureText(error))));
    }
}

// The single way out of a request. The first caller takes the latch, so a time limit, a fix or an
// error that comes later finds none and changes nothing.
void OneShotLocation::finish(std::exception_ptr error, QVariantMap value)
{
    m_timeoutTimer.stop();
    m_retryTimer.stop();
    // m_pending is cleared before the latch is resolved, so a resumed waiter can call locate()
    // again without "location_busy".
    const std::shared_ptr<Latch<QVariantMap>> pending = std::exchange(m_pending, nullptr);
    if (!pending)
        return;
    if (error)
        pending->fail(std::move(error));
    else
        pending->complete(std::move(value));
}

bool OneShotLocation::usable(const QGeoPositionInfo &info) const
{
    if (!info.isValid())
        return false;
    // An attribute that was not set reads as NaN, which the comparison with 0 alone would let
    // through.
    const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    if (std::isnan(accuracy) || accuracy < 0)
        return false;
    // The absolute value also refuses fixes stamped in the future by a wrong clock. A difference
    // of 59,999 ms passes and 60,000 ms does not.
    const qint64 ageMs = std::abs(info.timestamp().msecsTo(QDateTime::currentDateTimeUtc()));
    return ageMs < std::chrono::milliseconds(kMaxFixAge).count();
}

std::chrono::milliseconds OneShotLocation::remaining() const
{
    // Negative once the deadline has passed. The steady clock keeps the limit right when the
    // system time is changed during a request.
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
}
