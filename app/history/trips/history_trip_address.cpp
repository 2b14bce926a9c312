/*
 * Shows a row with an address and, when none is recorded, looks it up once the row is in the
 * viewport. The rows share a scope that holds the current repository and the addresses found
 * through it, and that signals when the repository changes or the view moves. Control runs from
 * _syncLocation() through _scheduleVisibleLookup() and check() to the look-up coroutine, which
 * writes back with setAddress(). The answer may come after the row has changed or gone, so a
 * generation number and guarded pointers decide whether it still counts.
 */
#include "app/history/trips/history_trip_address.h"

#include "app/history/controls/history_replay_bar.h"
#include "app/history/trips_stops/history_trip_locations.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "app/platform_data/live_map_exception.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

const QString kLoading = u"Loading address…"_s;
const QString kUnavailable = u"Address unavailable"_s;

bool samePlace(const AssetActivityLocation &a, const AssetActivityLocation &b)
{
    return a.address == b.address && a.latitude == b.latitude && a.longitude == b.longitude;
}

// Empty both for a missing address and for one of spaces only, so either leads to a look-up.
QString recorded(const AssetActivityLocation &location)
{
    return location.address.value_or(QString()).trimmed();
}

// The 28 px circle a timeline's line runs through.
class TimelineMarker : public QWidget
{
public:
    explicit TimelineMarker(QString icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(rect());
        const QIcon icon = historyIcon(m_icon, palette().color(QPalette::WindowText), 20);
        // The 20 px icon is centred in the 28 px circle: (28 - 20) / 2 = 4.
        icon.paint(&painter, QRect(4, 4, 20, 20));
    }

private:
    QString m_icon;
};

} // namespace

// One look-up of one row, alive as long as the repository it asks.
struct HistoryTripAddressLookup
{
    // Arguments are taken by value, because the coroutine goes on after its caller has returned
    // and references to the caller's objects could dangle.
    static QCoro::Task<void> run(QPointer<HistoryTripAddressRow> row,
                                 std::shared_ptr<HistoryTripLocationRepository> repository,
                                 AssetActivityLocation location,
                                 QPointer<HistoryTripLocationScope> scope, int generation)
    {
        // The row pointer is tested before the row is read. A look-up started at generation 3 is
        // dropped once _syncLocation() has raised it to 4.
        const auto stillWanted = [&] {
            return row && scope && row->m_generation == generation
                && scope->isCurrent(repository.get());
        };
        if (!stillWanted())
            co_return;
        // Taken before the location is moved into resolve().
        const QString key = historyTripsStopsLocationKey(location);
        std::optional<QString> answer;
        std::optional<LiveMapException> failure;
        bool failed = false;
        try {
            answer = co_await repository->resolve(std::move(location));
        } catch (const LiveMapException &error) {
            // Failures are only noted here, so that stillWanted() is asked again before the row or
            // the scope is touched.
            failure = error;
        } catch (...) {
            failed = true;
        }
        if (!stillWanted())
            co_return;
        if (failure || failed) {
            row->setAddress(kUnavailable);
            if (failure)
                scope->reportError(*failure);
            co_return;
        }
        const QString trimmed = answer.value_or(QString()).trimmed();
        // An empty answer reads as unavailable but is neither reported as an error nor remembered,
        // so a row built later asks again.
        row->setAddress(trimmed.isEmpty() ? kUnavailable : trimmed);
        if (!trimmed.isEmpty())
            scope->reportResolved(repository.get(), key, trimmed);
    }
};

HistoryTripLocationScope::HistoryTripLocationScope(Hooks hooks, QWidget *viewport, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_viewport(viewport)
{ }

void HistoryTripLocationScope::setRepository(
    std::shared_ptr<HistoryTripLocationRepository> repository)
{
    if (repository == m_repository)
        return;
    m_repository = std::move(repository);
    // Cleared before the signal, since the rows call found() while handling it and would otherwise
    // show the former repository's addresses.
    m_found.clear();
    Q_EMIT repositoryChanged();
}

bool HistoryTripLocationScope::isCurrent(const HistoryTripLocationRepository *repository) const
{
    // Without an isCurrent hook no repository counts as current, and so no look-up starts.
    return repository && repository == m_repository.get() && m_hooks.isCurrent
        && m_hooks.isCurrent(repository);
}

void HistoryTripLocationScope::reportError(const LiveMapException &error) const
{
    if (m_hooks.onError)
        m_hooks.onError(error);
}

void HistoryTripLocationScope::reportResolved(const HistoryTripLocationRepository *repository,
                                              const QString &key, const QString &address)
{
    if (repository != m_repository.get())
        return;
    // Stored before the hook runs, so that whatever the hook sets off can already find the
    // address.
    m_found.insert(key, address);
    if (m_hooks.onResolved)
        m_hooks.onResolved(repository);
}

HistoryTripAddressRow::HistoryTripAddressRow(AssetActivityLocation location, Tile tile,
                                             HistoryTripLocationScope *scope, QWidget *parent)
    : QFrame(parent)
    , m_location(std::move(location))
    , m_tile(std::move(tile))
    , m_scope(scope)
{
    setObjectName(u"history-trip-address"_s);
    if (m_tile.selected) {
        // The rule names the row's class, so the labels inside don't get the background as well.
        setStyleSheet(u"HistoryTripAddressRow { background: rgba(127, 127, 127, 36);"
                      " border-radius: 8px; }"_s);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(m_tile.marker ? 16 : 8, m_tile.marker ? 12 : 6, 8, 6);
    row->setSpacing(10);
    if (m_tile.marker) {
        row->addWidget(new TimelineMarker(m_tile.icon), 0, Qt::AlignTop);
    } else {
        auto *icon = new QLabel;
        icon->setPixmap(
            historyIcon(m_tile.icon, palette().color(QPalette::WindowText), 20).pixmap(20));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // As the cards' tiles write theirs.
    auto *title = new QLabel(m_tile.title);
    title->setObjectName(u"history-trip-address-title"_s);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont semibold = title->font();
    semibold.setPointSizeF(13);
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    texts->addWidget(title);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(u"history-trip-address-lines"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    QFont small = m_subtitle->font();
    small.setPointSizeF(12);
    m_subtitle->setFont(small);
    QPalette muted = m_subtitle->palette();
    QColor colour = muted.color(QPalette::WindowText);
    colour.setAlphaF(0.66f);
    muted.setColor(QPalette::WindowText, colour);
    m_subtitle->setPalette(muted);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (m_tile.onTap) {
        setCursor(Qt::PointingHandCursor);
        auto *chevron = new QLabel;
        chevron->setPixmap(
            historyIcon(u"chevron_right"_s, palette().color(QPalette::WindowText), 20).pixmap(20));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    if (m_scope) {
        connect(m_scope, &HistoryTripLocationScope::repositoryChanged, this,
                &HistoryTripAddressRow::_syncLocation);
        connect(m_scope, &HistoryTripLocationScope::viewMoved, this,
                &HistoryTripAddressRow::_scheduleVisibleLookup);
    }
    // Comes last because it writes to m_subtitle through setAddress().
    _syncLocation();
}

HistoryTripAddressRow::~HistoryTripAddressRow()
{
    // A QPointer to the row is cleared only later, by the base classes' destructors; the new
    // generation makes pending look-ups stale from here on.
    ++m_generation;
}

void HistoryTripAddressRow::_syncLocation()
{
    const std::shared_ptr<HistoryTripLocationRepository> repository
        = m_scope ? m_scope->repository() : nullptr;
    // m_synced lets the first call through even when there is no repository, so the row always
    // gets a text.
    if (m_synced && repository == m_repository && samePlace(m_location, m_syncedLocation))
        return;
    m_synced = true;
    ++m_generation;
    m_repository = repository;
    m_syncedLocation = m_location;
    m_lookupStarted = false;
    if (const QString address = recorded(m_location); !address.isEmpty()) {
        setAddress(address);
        return;
    }
    if (!m_repository || !m_location.hasPosition()) {
        setAddress(kUnavailable);
        return;
    }
    // Found already through this repository: the list was built again.
    if (const QString found = m_scope->found(historyTripsStopsLocationKey(m_location));
        !found.isEmpty()) {
        // Counts as started, so that later scrolling or resizing doesn't ask for an address
        // already known.
        m_lookupStarted = true;
        setAddress(found);
        return;
    }
    setAddress(kLoading);
    _scheduleVisibleLookup();
}

void HistoryTripAddressRow::_scheduleVisibleLookup()
{
    if (m_lookupStarted || !m_repository || !m_location.hasPosition()
        || !recorded(m_location).isEmpty() || m_lookupScheduled)
        return;
    // Many moves before the event loop runs again lead to one check.
    m_lookupScheduled = true;
    QTimer::singleShot(0, this, &HistoryTripAddressRow::check);
}

void HistoryTripAddressRow::check()
{
    // Reset before the tests, so that a row still out of view can be scheduled by the next move.
    // The tests are repeated because things may have changed since scheduling.
    m_lookupScheduled = false;
    if (m_lookupStarted || !m_repository || !m_scope || !m_scope->isCurrent(m_repository.get())
        || !_inViewport())
        return;
    m_lookupStarted = true;
    HistoryTripAddressLookup::run(this, m_repository, m_location, m_scope, m_generation);
}

bool HistoryTripAddressRow::_inViewport() const
{
    QWidget *viewport = m_scope ? m_scope->viewport() : nullptr;
    if (!viewport || !isVisible() || !viewport->isVisible() || !viewport->isAncestorOf(this))
        return false;
    // mapTo() needs the viewport to be an ancestor, which was tested above. Partial overlap is
    // enough: in a viewport 600 px high, a row at y 590 counts and one at 600 doesn't.
    const QRect box(mapTo(viewport, QPoint(0, 0)), size());
    return box.intersects(viewport->rect());
}

void HistoryTripAddressRow::setAddress(const QString &address)
{
    m_address = address;
    m_subtitle->setText(m_tile.lines ? m_tile.lines(address).join(u'\n') : address);
}

void HistoryTripAddressRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside does nothing.
    if (m_tile.onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        m_tile.onTap();
    QFrame::mouseReleaseEvent(event);
}

void HistoryTripAddressRow::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The constructor's own attempt finds the row not yet visible if it is shown later, so showing
    // it tries again.
    _scheduleVisibleLookup();
}

void HistoryTripAddressRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _scheduleVisibleLookup();
}
