/*
 * Shows the rows of a report in a lazily filled list, as table lines when there is room and as
 * cards when there isn't, and asks for the missing addresses of the rows in view. setInputs()
 * compares the new inputs with the old and either rebuilds the list or just rewrites the address
 * labels. rebuild() flattens the rows into entries, from which item() makes a widget by its index.
 * Look-ups are put off to the event loop and gathered into one pass; their answers come back as
 * new inputs from the owner, as do changes of filter and unit.
 */
#include "app/history/trips_stops/history_trips_stops_panel.h"

#include "app/history/controls/history_disclosure.h"
#include "app/history/controls/history_lazy_list.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/records/gauge_time.h"
#include "app/widgets/cv.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTableWidth = 760;
constexpr double kMilesPerKm = 0.621371;
// Stretch factors of the six table cells, in the order activity, location, start, end, duration,
// distance. They add up to 81, so the location gets 26/81, about a third of the shared width. A
// seventh cell would read past the end.
constexpr int kColumns[] = {14, 26, 10, 10, 11, 10};
// showAddresses() finds the label to rewrite by this name, so table lines and cards must both set
// it.
const QString kPlacesName = u"history-trips-stops-places"_s;

// Floors to whole milliseconds, so an instant before 1970 also rounds to the earlier one. Clock
// texts and day headings both come from here and therefore agree on the computer's time zone.
QDateTime local(HistoryInstant instant)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime);
}

QString clock(HistoryInstant instant)
{
    return local(instant).toString(u"HH:mm:ss"_s);
}

// Plain text keeps Qt from reading markup into an address that happens to contain it.
QLabel *label(const QString &text, QWidget *parent = nullptr)
{
    auto *shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    return shown;
}

QLabel *small(const QString &text)
{
    QLabel *shown = label(text);
    QFont font = shown->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    shown->setFont(font);
    QPalette palette = shown->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.7f);
    palette.setColor(QPalette::WindowText, colour);
    shown->setPalette(palette);
    return shown;
}

QString iconName(HistoryTripsStopsKind kind)
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return u"route"_s;
    case HistoryTripsStopsKind::drive:
        return u"directions_car"_s;
    case HistoryTripsStopsKind::stop:
        return u"pause_circle"_s;
    case HistoryTripsStopsKind::parked:
        return u"local_parking"_s;
    }
    return {};
}

// The pixmap is drawn once per kind and shared by the rows. The hash makes a null pixmap on first
// access, which is the sign to draw. The text colour is baked in, so rebuild() empties the hash.
QLabel *icon(HistoryTripsStopsKind kind, QHash<int, QPixmap> &drawn)
{
    auto *shown = new QLabel;
    QPixmap &pixmap = drawn[int(kind)];
    if (pixmap.isNull())
        pixmap = historyIcon(iconName(kind), shown->palette().color(QPalette::WindowText), 18)
                     .pixmap(18);
    shown->setPixmap(pixmap);
    return shown;
}

// An unknown distance is a dash, but a known zero is "0.00 km". Rows hold kilometres and are
// converted here alone: 10 km shows as "6.21 mi".
QString distanceText(const HistoryTripsStopsRow &row, bool kilometres)
{
    if (!row.distanceKm)
        return u"—"_s;
    const double value = kilometres ? *row.distanceKm : *row.distanceKm * kMilesPerKm;
    return QString::number(value, 'f', 2) + (kilometres ? u" km"_s : u" mi"_s);
}

// A row that calls back when clicked, only when it may be selected.
class ClickableRow : public QFrame
{
public:
    // An empty function leaves the row inert, with the normal cursor. The card header starts that
    // way, since its click needs a toggle that is made later.
    explicit ClickableRow(std::function<void()> onClick)
        : m_onClick(std::move(onClick))
    {
        if (m_onClick)
            setCursor(Qt::PointingHandCursor);
    }

    void setOnClick(std::function<void()> onClick)
    {
        m_onClick = std::move(onClick);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Counts as a click when the left button is let go inside the row; dragging off it before
        // release cancels.
        const bool clicked
            = m_onClick && event->button() == Qt::LeftButton && rect().contains(event->pos());
        QFrame::mouseReleaseEvent(event);
        // Last, and from a copy: what it runs may make the list again,
        // without this row.
        if (clicked) {
            const std::function<void()> onClick = m_onClick;
            onClick();
        }
    }

private:
    std::function<void()> m_onClick;
};

// Header and table lines share these margins and this spacing. Together with the same stretch
// factors this keeps their columns in line, though each is a layout of its own.
QHBoxLayout *columns(QWidget *host)
{
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);
    return layout;
}

void addCells(QHBoxLayout *layout, const QList<QWidget *> &cells)
{
    for (int i = 0; i < cells.size(); ++i)
        layout->addWidget(cells[i], kColumns[i], Qt::AlignVCenter);
}

} // namespace

HistoryTripsStopsPanel::HistoryTripsStopsPanel(QWidget *parent)
    : QWidget(parent)
    , m_list(new HistoryLazyList(this))
{
    setObjectName(u"history-trips-stops-panel"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(u"history-trips-stops-list"_s);
    layout->addWidget(m_list);
    connect(m_list, &HistoryLazyList::viewChanged, this, [this] { scheduleLookups(); });
}

// Both limits must hold. At text scale 1.0 a width of 760 gives the table and 759 the cards; at
// scale 1.5 even a wide panel shows cards, because 20/14 is about 1.43.
bool HistoryTripsStopsPanel::tableModeFor(int width, double textScale)
{
    return width >= kTableWidth && textScale <= 20.0 / 14.0;
}

// Negative durations count as zero and fractions of a second are cut off. The hours aren't wrapped
// into days: 3,725.9 seconds give "1h 02m 05s" and 90,000 seconds "25h 00m 00s".
QString HistoryTripsStopsPanel::durationText(std::chrono::microseconds duration)
{
    const long long seconds = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return u"%1h %2m %3s"_s.arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString HistoryTripsStopsPanel::placeText(const AssetActivityLocation &location,
                                          const QHash<QString, QString> &resolved)
{
    const QString shown = historyTripsStopsAddress(location, resolved);
    return shown.isEmpty() ? u"Location unavailable"_s : shown;
}

// The controls come first even without rows, so that the filter can still be switched off. Two
// rows of one day and one of the next give, as a table, controls, header, day, row 0, row 1, day,
// row 2. A row entry holds an index into the same rows, so both lists must be replaced together.
QList<HistoryTripsStopsEntry>
HistoryTripsStopsPanel::entries(const QList<HistoryTripsStopsRow> &rows, bool table)
{
    using Kind = HistoryTripsStopsEntry::Kind;
    QList<HistoryTripsStopsEntry> list {{Kind::controls}};
    if (table && !rows.isEmpty())
        list.append({Kind::header});
    std::optional<QDate> day;
    for (int i = 0; i < rows.size(); ++i) {
        // A row belongs to the day on which it starts, even if it ends after midnight. Only the
        // row before is compared, so the headings rely on rows sorted by time.
        const QDate rowDay = local(rows[i].start).date();
        if (!day || *day != rowDay) {
            list.append({Kind::day, rowDay});
            day = rowDay;
        }
        list.append({Kind::row, {}, i});
    }
    if (rows.isEmpty())
        list.append({Kind::empty});
    return list;
}

void HistoryTripsStopsPanel::setInputs(HistoryTripsStopsPanelInputs inputs)
{
    // A new generation of addresses, or look-ups switched off, forgets what was asked for, so that
    // those places may be asked for again.
    if (inputs.locationsGeneration != m_inputs.locationsGeneration || !inputs.locationsActive)
        m_requested.clear();
    // Compared before the inputs are moved in. The unit counts because distances are written into
    // the row widgets as text. m_built makes the first call build the list even when its inputs
    // equal the defaults. Callbacks aren't compared, which is why the widgets read them from
    // m_inputs at the click.
    const bool sameList = m_built && m_inputs.report == inputs.report
        && m_inputs.stopsOnly == inputs.stopsOnly && m_inputs.kilometres == inputs.kilometres;
    const bool sameAddresses = m_inputs.resolvedLocations == inputs.resolvedLocations;
    // Open cards are remembered by row position, so another report starts with all of them closed.
    if (m_inputs.report != inputs.report)
        m_expanded.clear();
    m_inputs = std::move(inputs);
    // rebuild() schedules the look-ups itself and makes the labels with the new addresses, so
    // nothing below is needed after it.
    if (!sameList) {
        rebuild();
        return;
    }
    // An address that arrived changes its rows, not the list.
    if (!sameAddresses)
        showAddresses();
    scheduleLookups();
}

void HistoryTripsStopsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit between table and cards. Without a report
    // there are no rows to lay out anew, and the rebuild for the first report measures the width
    // itself.
    if (tableModeFor(width(), CV::textScale(font())) != m_table && m_inputs.report)
        rebuild();
    scheduleLookups();
}

// Rows come into view again when the view is shown again.
void HistoryTripsStopsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleLookups();
}

void HistoryTripsStopsPanel::rebuild()
{

    // The mode, rows and entries must be set in this order and before setItems(): the entries
    // depend on the mode, and item() reads all three whenever the list asks for a widget.
    m_table = tableModeFor(width(), CV::textScale(font()));
    m_rows = m_inputs.report ? m_inputs.report->rowsFor(m_inputs.stopsOnly)
                             : QList<HistoryTripsStopsRow>();
    m_entries = entries(m_rows, m_table);
    m_icons.clear();
    m_built = true;
    m_list->setSpacing(m_table ? 0 : 8);
    m_list->setItems(int(m_entries.size()), [this](int index) { return item(index); });
    scheduleLookups();
}

// The index counts entries, including controls and headings; entry.row counts rows. With the
// controls, a header and one day heading in front, item 3 is row 0.
QWidget *HistoryTripsStopsPanel::item(int index)
{
    const HistoryTripsStopsEntry &entry = m_entries[index];
    switch (entry.kind) {
    case HistoryTripsStopsEntry::Kind::controls:
        return controls();
    case HistoryTripsStopsEntry::Kind::header:
        return tableHeader();
    case HistoryTripsStopsEntry::Kind::day:
        return dayHeading(entry.day);
    case HistoryTripsStopsEntry::Kind::row: {
        const HistoryTripsStopsRow &row = m_rows[entry.row];
        return m_table ? tableRow(row, entry.row) : card(row, entry.row);
    }
    case HistoryTripsStopsEntry::Kind::empty: {
        QLabel *none
            = label(m_inputs.stopsOnly ? u"No stops or parking between trips in this range."_s
                                       : u"No trips in this range."_s);
        none->setObjectName(u"history-trips-stops-empty"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 0);
        return none;
    }
    }
    return nullptr;
}

// The date is written the Australian English way whatever the system's language. The object name
// carries the ISO form, which doesn't depend on a locale.
QWidget *HistoryTripsStopsPanel::dayHeading(const QDate &day)
{
    const QLocale locale(QLocale::English, QLocale::Australia);
    QLabel *heading = label(locale.toString(day, QLocale::LongFormat));
    heading->setObjectName(u"history-trips-stops-day-"_s
                           + QDateTime(day, QTime(0, 0)).toString(Qt::ISODate));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setContentsMargins(0, 12, 0, 4);
    return heading;
}

QWidget *HistoryTripsStopsPanel::controls()
{
    auto *block = new QWidget;
    // One sheet for the four tiles: each sheet of its own is parsed on its own.
    block->setStyleSheet(u"#history-trips-stops-figure { background: rgba(127, 127, 127, 30);"
                         " border-radius: 10px; }"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 8);
    auto *tiles = new QHBoxLayout;
    // The figures are those of the whole report, so "Stops only" doesn't change them. Without a
    // report they read 0 and "0h 00m 00s".
    const HistoryTripsStopsReport *report = m_inputs.report.get();
    const auto figure = [&](const QString &name, const QString &value) {
        auto *tile = new QFrame;
        tile->setObjectName(u"history-trips-stops-figure"_s);
        auto *inside = new QVBoxLayout(tile);
        inside->addWidget(small(name));
        QLabel *shown = label(value);
        QFont font = shown->font();
        font.setWeight(QFont::DemiBold);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        shown->setFont(font);
        inside->addWidget(shown);
        tiles->addWidget(tile, 1);
    };
    figure(u"Stopping locations"_s, QString::number(report ? report->stopCount() : 0));
    figure(u"Stopped (engine on)"_s,
           durationText(report ? report->stoppedEngineOn() : std::chrono::microseconds {}));
    figure(u"Parked (engine off)"_s,
           durationText(report ? report->stoppedEngineOff() : std::chrono::microseconds {}));
    figure(u"Total stopped"_s,
           durationText(report ? report->totalStopped() : std::chrono::microseconds {}));
    column->addLayout(tiles);

    auto *chips = new QHBoxLayout;
    const auto chip = [&](const QString &text, const QString &key, bool checked) {
        auto *button = new QPushButton(text);
        button->setObjectName(key);
        button->setCheckable(true);
        button->setChecked(checked);
        chips->addWidget(button);
        return button;
    };
    QPushButton *stops = chip(u"Stops only"_s, u"history-trips-stops-only"_s, m_inputs.stopsOnly);
    // The button has already flipped when clicked arrives, so the argument is the new state. The
    // owner stores it and sends it back through setInputs(), which then rebuilds the list with the
    // other rows.
    connect(stops, &QPushButton::clicked, this, [this](bool on) {
        if (m_inputs.onStopsOnlyChanged)
            m_inputs.onStopsOnlyChanged(on);
    });
    chips->addStretch(1);
    QPushButton *km = chip(u"km"_s, u"history-trips-stops-km"_s, m_inputs.kilometres);
    km->setToolTip(u"Kilometres"_s);
    QPushButton *mi = chip(u"mi"_s, u"history-trips-stops-mi"_s, !m_inputs.kilometres);
    mi->setToolTip(u"Miles"_s);
    connect(km, &QPushButton::clicked, this, [this] {
        if (m_inputs.onKilometresChanged)
            m_inputs.onKilometresChanged(true);
    });
    connect(mi, &QPushButton::clicked, this, [this] {
        if (m_inputs.onKilometresChanged)
            m_inputs.onKilometresChanged(false);
    });
    column->addLayout(chips);
    return block;
}

QWidget *HistoryTripsStopsPanel::tableHeader()
{
    auto *header = new QFrame;
    header->setObjectName(u"history-trips-stops-table-header"_s);
    header->setStyleSheet(
        u"#history-trips-stops-table-header { border-bottom: 1px solid rgba(127, 127, 127, 90); }"_s);
    QList<QWidget *> cells;
    // The names must keep the order in which tableRow() passes its cells.
    for (const QString &name :
         {u"Activity"_s, u"Location"_s, u"Start"_s, u"End"_s, u"Duration"_s, u"Distance"_s}) {
        QLabel *cell = label(name);
        QFont font = cell->font();
        font.setWeight(QFont::DemiBold);
        cell->setFont(font);
        cells << cell;
    }
    addCells(columns(header), cells);
    return header;
}

// One line per place. The label goes in front only if there are several, as in "Start: …" above
// "Finish: …"; a lone place shows just its address. A drive without places gets a dash, because
// the missing place is normal there, while other kinds say that it is unavailable.
QString HistoryTripsStopsPanel::locationsText(const HistoryTripsStopsRow &row,
                                              bool withLabels) const
{
    if (row.locations.isEmpty())
        return row.kind == HistoryTripsStopsKind::drive ? u"—"_s : u"Location unavailable"_s;
    QStringList lines;
    for (const AssetActivityLocation &location : row.locations) {
        const QString text = placeText(location, m_inputs.resolvedLocations);
        lines << (withLabels && row.locations.size() > 1 ? location.label + u": "_s + text : text);
    }
    return lines.join(u'\n');
}

QWidget *HistoryTripsStopsPanel::tableRow(const HistoryTripsStopsRow &row, int position)
{
    std::function<void()> tap;
    if (row.selectable()) {
        // The row is captured by value, as m_rows may be replaced while the widget still exists. A
        // row that can't be selected leaves the function empty.
        tap = [this, row] {
            if (m_inputs.onSelectRow)
                m_inputs.onSelectRow(row);
        };
    }
    auto *line = new ClickableRow(std::move(tap));
    line->setObjectName(u"history-trips-stops-row-"_s + QString::number(position));
    auto *kind = new QWidget;
    auto *kindColumn = new QVBoxLayout(kind);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->addWidget(icon(row.kind, m_icons));
    kindColumn->addWidget(label(row.label()));
    QLabel *places = label(locationsText(row, true));
    places->setObjectName(kPlacesName);
    addCells(columns(line),
             {kind, places, label(clock(row.start)), label(clock(row.end)),
              label(durationText(row.duration())), label(distanceText(row, m_inputs.kilometres))});
    return line;
}

QWidget *HistoryTripsStopsPanel::card(const HistoryTripsStopsRow &row, int position)
{
    auto *frame = new QFrame;
    frame->setObjectName(u"history-trips-stops-card-"_s + historyTripsStopsKindName(row.kind) + u'-'
                         + historyInstantText(row.start));
    frame->setStyleSheet(
        u"QFrame#%1 { background: rgba(127, 127, 127, 30); border-radius: 10px; }"_s.arg(
            frame->objectName()));
    auto *column = new QVBoxLayout(frame);
    // The whole header opens and closes the card, as its arrow does.
    auto *header = new ClickableRow({});
    auto *top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(icon(row.kind, m_icons));
    auto *titles = new QVBoxLayout;
    QLabel *title = label(row.label());
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titles->addWidget(title);
    QString subtitle
        = clock(row.start) + u" – "_s + clock(row.end) + u'\n' + durationText(row.duration());
    if (row.distanceKm)
        subtitle += u" · "_s + distanceText(row, m_inputs.kilometres);
    titles->addWidget(small(subtitle));
    top->addLayout(titles, 1);
    // The state is read back from the panel because a rebuild, for a change of unit say, makes new
    // cards; an open one would otherwise close.
    const bool expanded = m_expanded.contains(position);
    auto *toggle = new HistoryDisclosure(u"history-trips-stops-expand"_s, expanded);
    top->addWidget(toggle, 0, Qt::AlignTop);
    // Goes through the toggle instead of changing the details directly, so a click on the header
    // and one on the arrow end in the same handler below.
    header->setOnClick([toggle] { toggle->toggle(); });
    column->addWidget(header);

    auto *details = new QWidget;
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 4, 0, 0);
    QLabel *places = label(locationsText(row, true));
    places->setObjectName(kPlacesName);
    detailsColumn->addWidget(places);
    if (row.selectable()) {
        auto *show = new QPushButton(u"Show on map"_s);
        show->setObjectName(u"history-trips-stops-show"_s);
        connect(show, &QPushButton::clicked, this, [this, row] {
            if (m_inputs.onSelectRow)
                m_inputs.onSelectRow(row);
        });
        detailsColumn->addWidget(show, 0, Qt::AlignLeft);
    }
    details->setVisible(expanded);
    column->addWidget(details);
    // Opening a card brings its places into view for the first time, and lookUpVisible() passes
    // over closed cards, hence the new look-up pass.
    connect(toggle, &QToolButton::toggled, this, [this, details, position](bool on) {
        if (on)
            m_expanded.insert(position);
        else
            m_expanded.remove(position);
        details->setVisible(on);
        scheduleLookups();
    });
    return frame;
}

// Scrolling, resizing and new inputs can call this many times in a row; the flag turns them into
// one pass, run from the event loop after the current change is complete. While look-ups are
// inactive nothing is scheduled, and the setInputs() call that activates them comes here again.
void HistoryTripsStopsPanel::scheduleLookups()
{
    if (m_lookupScheduled || !m_inputs.locationsActive)
        return;
    m_lookupScheduled = true;
    QTimer::singleShot(0, this, [this] { lookUpVisible(); });
}

// Goes through the widgets that exist now; those made later read the new addresses from m_inputs
// anyway. The list's indexes fit m_entries here because setInputs() calls this only when the list
// stays as it is.
void HistoryTripsStopsPanel::showAddresses()
{
    for (const int index : m_list->madeItems()) {
        const HistoryTripsStopsEntry &entry = m_entries[index];
        if (entry.kind != HistoryTripsStopsEntry::Kind::row)
            continue;
        if (auto *places = m_list->itemWidget(index)->findChild<QLabel *>(kPlacesName))
            places->setText(locationsText(m_rows[entry.row], true));
    }
}

void HistoryTripsStopsPanel::lookUpVisible()
{
    // Cleared before anything else, so that a change made by a callback below can schedule the
    // next pass.
    m_lookupScheduled = false;
    // Tested again, as the inputs may have changed or the panel been hidden since the pass was
    // scheduled. A hidden panel loses nothing: showEvent() schedules another.
    if (!m_inputs.locationsActive || !m_inputs.onResolveLocation || !isVisible())
        return;
    const QRect view = m_list->viewport()->rect();
    // Copied: a callback may hand new inputs and rebuild the rows.
    QList<AssetActivityLocation> wanted;
    for (const int index : m_list->madeItems()) {
        const HistoryTripsStopsEntry &entry = m_entries[index];
        // Table lines always show their places, cards only when open.
        if (entry.kind != HistoryTripsStopsEntry::Kind::row
            || (!m_table && !m_expanded.contains(entry.row)))
            continue;
        // Touching an edge is not being in view.
        if (!m_list->itemRect(index).intersects(view))
            continue;
        for (const AssetActivityLocation &location : m_rows[entry.row].locations) {
            // A place without a position can't be looked up, and one with a recorded address needs
            // no look-up; an address of blanks counts as none.
            if (!location.hasPosition()
                || !location.address.value_or(QString()).trimmed().isEmpty())
                continue;
            const QString key = historyTripsStopsLocationKey(location);
            // Requests are noted per row: a place that a trip and the following stop share is
            // asked for once by each. A look-up that brought no address isn't repeated on every
            // scroll, since its key stays noted until setInputs() clears the set.
            if (m_inputs.resolvedLocations.contains(key) || m_requested[entry.row].contains(key))
                continue;
            m_requested[entry.row].insert(key);
            wanted.append(location);
        }
    }
    // Copied for the same reason as the places: setInputs() may replace m_inputs, and with it this
    // function, while the loop is running.
    const auto resolve = m_inputs.onResolveLocation;
    for (const AssetActivityLocation &location : wanted)
        resolve(location);
}
