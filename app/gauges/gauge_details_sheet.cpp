/*
 * Builds the details sheet of a gauge reading and keeps it in step with the gauge view that opened
 * it. A follower opens one sheet, stores the newest readings handed to it and, on the next pass of
 * the event loop, looks up the shown gauge by key and gives the sheet a new snapshot. The sheet
 * widget then clears its column and lays it out again from that snapshot alone. A gauge that
 * disappears, or a follower that is destroyed, turns the snapshot's `live` off, which changes the
 * wording of the rows.
 */
#include "app/gauges/gauge_details_sheet.h"

#include "app/gauges/gauge_reading_look.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString states(const GaugeDetailSnapshot &snapshot)
{
    QStringList all;
    if (!snapshot.live)
        all.append(u"Updates paused"_s);
    all += gaugeReadingStates(snapshot.value, snapshot.now);
    return all.join(u" · ");
}

QLabel *plainLabel(const QString &text, const CVTextStyle &style, QWidget *parent)
{
    QLabel *label = style.label(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QList<std::pair<QString, QString>> gaugeDetailRows(const GaugeDetailSnapshot &snapshot,
                                                   GaugeDetailsStyle style)
{
    const GaugeValue &value = snapshot.value;
    const bool meter = value.source == GaugeSource::meter;
    QString state = states(snapshot);
    const bool hasStates = !state.isEmpty();
    if (!hasStates)
        state = value.recordTime ? u"Current reading"_s : u"Reading time unavailable"_s;
    QList<std::pair<QString, QString>> rows;
    // A compact sheet for a meter drops the state row while there is nothing to report. Pausing
    // counts as a state, so the same sheet gains the row as soon as `live` turns false.
    if (style == GaugeDetailsStyle::tiles || !meter || hasStates)
        rows.append({u"Reading state"_s, state});
    if (value.recordTime)
        rows.append({u"Reading age"_s,
                     gaugeAge(*value.recordTime, snapshot.now)
                         + (snapshot.live ? QString() : u" at last update"_s)});
    if (style == GaugeDetailsStyle::tiles) {
        const auto time = [](const std::optional<HistoryInstant> &at) {
            return at ? gaugeNumericTimestamp(*at) : u"Time unavailable"_s;
        };
        rows.append({u"Recorded"_s, time(value.recordTime)});
        rows.append({u"Received"_s, time(value.receiveTime)});
    } else {
        if (value.recordTime)
            rows.append({u"Reading time"_s, gaugeNamedTimestamp(*value.recordTime)});
        else if (!meter)
            rows.append({u"Reading time"_s, u"Reading time unavailable"_s});
        // The compact sheet shows the receive time just where it adds something: recorded 10:00
        // and received 10:00 give one row, while received 10:02 gives a second one. Without a
        // record time the receive time is shown too.
        if (value.receiveTime && (!value.recordTime || *value.receiveTime != *value.recordTime))
            rows.append({u"Received"_s, gaugeNamedTimestamp(*value.receiveTime)});
    }
    if (value.reason)
        rows.append({u"Reading issue"_s, *value.reason});
    rows.append({u"Source"_s, gaugeSourceLabel(value.source, true)});
    return rows;
}

GaugeDetailsView::GaugeDetailsView(GaugeDetailSnapshot snapshot, GaugeDetailsStyle style,
                                   QWidget *parent)
    : QWidget(parent)
    , m_snapshot(std::move(snapshot))
    , m_style(style)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(22, 0, 22, 12);
    m_column->setSpacing(0);
    rebuild();
}

void GaugeDetailsView::setSnapshot(GaugeDetailSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    rebuild();
}

void GaugeDetailsView::rebuild()
{
    // takeAt() hands over the layout item but not its widget, so both are released here.
    // deleteLater() keeps an old widget alive until control is back in the event loop, so a signal
    // it is still sending can finish.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item->layout();
        delete item;
    }
    const GaugeValue &value = m_snapshot.value;
    const QString prefix
        = m_style == GaugeDetailsStyle::tiles ? u"gauge-details-"_s : u"compact-gauge-details-"_s;
    setObjectName(prefix + value.key);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    CVTextStyle title = CV::heading(this);
    title.size = 22;
    headerRow->addWidget(plainLabel(value.label, title, header), 1);
    auto *close = new CVIconButton(u"close"_s, u"Close gauge details"_s, QSize(36, 36), 20, header);
    close->setColour(CV::ink(this));
    connect(close, &CVIconButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    headerRow->addWidget(close);
    m_column->addWidget(header);
    m_column->addSpacing(12);
    CVTextStyle reading = CV::body(this);
    reading.weight = 600;
    reading.size = value.hasReading() ? 26 : 15;
    const bool warning = value.warning();
    // A missing reading wins over a warning: the text is then muted and set at 15 instead of 26,
    // whatever warning() says.
    reading.colour = !value.hasReading() ? CV::muted(this)
        : warning ? (m_style == GaugeDetailsStyle::tiles ? gaugeWarningColour(this)
                                                         : QColor::fromRgb(kCompactWarning))
                  : CV::ink(this);
    QLabel *shown = plainLabel(gaugeValueWithUnit(m_style == GaugeDetailsStyle::tiles
                                                      ? gaugeSeparatedValue(value)
                                                      : gaugeDisplayValue(value),
                                                  value),
                               reading, this);
    shown->setObjectName(u"gauge-details-value"_s);
    m_column->addWidget(shown);
    if (!m_snapshot.live) {
        m_column->addSpacing(14);
        m_column->addWidget(
            plainLabel(u"Live updates are unavailable. The last received value is shown."_s,
                       CV::small(this), this));
    }
    m_column->addSpacing(20);
    for (const auto &[label, text] : gaugeDetailRows(m_snapshot, m_style)) {
        m_column->addWidget(plainLabel(label, CV::small(this), this));
        m_column->addSpacing(3);
        QLabel *field = plainLabel(text, CV::body(this), this);
        field->setObjectName(u"gauge-detail-field"_s);
        m_column->addWidget(field);
        m_column->addSpacing(12);
    }
}

GaugeDetailsFollower::GaugeDetailsFollower(QWidget *view, GaugeDetailsStyle style)
    : QObject(view)
    , m_view(view)
    , m_style(style)
{ }

GaugeDetailsFollower::~GaugeDetailsFollower()
{
    // The sheet outlives the view: it stays open, frozen, until closed.
    if (m_sheet) {
        // The timer's callback runs after this object is gone, so it takes copies of the sheet
        // pointer and the snapshot and touches no member. With the sheet as its context, it is
        // dropped if the sheet is deleted first.
        GaugeDetailSnapshot frozen = m_sheet->snapshot();
        frozen.live = false;
        QPointer<GaugeDetailsView> sheet = m_sheet;
        QTimer::singleShot(0, sheet.data(), [sheet, frozen] {
            if (sheet)
                sheet->setSnapshot(frozen);
        });
    }
}

void GaugeDetailsFollower::show(const GaugeValue &value, HistoryInstant now)
{
    if (m_open || !m_view)
        return;
    // Set before the sheet is built, so a second tap finds it true and returns; it is cleared when
    // the sheet's task completes.
    m_open = true;
    m_values.clear();
    QPointer<GaugeDetailsFollower> self(this);
    const GaugeDetailSnapshot snapshot {value, now, true};
    const GaugeDetailsStyle style = m_style;
    QCoro::Task<QVariant> shown = showMapGlassSheet(
        m_view,
        [self, snapshot, style](QWidget *parent) {
            auto *view = new GaugeDetailsView(snapshot, style, parent);
            // The sheet is built even when the follower has gone by then; it is merely not
            // followed.
            if (self)
                self->m_sheet = view;
            return view;
        },
        {}, 0.85);
    QCoro::connect(std::move(shown), this, [this](const QVariant &) {
        m_open = false;
        m_sheet = nullptr;
    });
}

void GaugeDetailsFollower::follow(const QList<GaugeValue> &values, HistoryInstant now)
{
    m_values = values;
    m_now = now;
    // The newest readings are stored even with no sheet open, but a refresh is queued just once:
    // three calls before the event loop turns leave one refresh, which sees the third call's list.
    if (!m_open || m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &GaugeDetailsFollower::refresh);
}

void GaugeDetailsFollower::refresh()
{
    // Cleared before the early return; left set, it would make follow() skip every later refresh.
    m_refreshPending = false;
    if (!m_view || !m_sheet)
        return;
    GaugeDetailSnapshot snapshot = m_sheet->snapshot();
    const auto found
        = std::find_if(m_values.cbegin(), m_values.cend(), [&snapshot](const GaugeValue &value) {
              return value.key == snapshot.value.key;
          });
    snapshot.now = m_now;
    // A gauge missing from the new list keeps its last value and is marked paused; it turns live
    // again if its key comes back in a later list.
    snapshot.live = found != m_values.cend();
    if (snapshot.live)
        snapshot.value = *found;
    m_sheet->setSnapshot(std::move(snapshot));
}
