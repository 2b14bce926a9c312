/*
 * Turns one load of a tag's receiver readings into numbered map pins and list rows, and draws them
 * as one column of widgets. The loaded history is the only source: rebuild groups it into visits,
 * makes the pins of the current mode, and then builds rows that find their pin by id, so pins have
 * to be made before rows and from the same list. A click changes a small piece of kept state and
 * rebuilds the column. Where the live map's callbacks are given, the click is handed to them
 * instead, and the new selection comes back through setMapSelection.
 */
#include "app/bluetooth_tags/beacon_history.h"

#include "app/bluetooth_tags/beacon_signal.h"
#include "app/bluetooth_tags/beacon_texts.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Pins and rows compute this id separately, so both must pass the index within the full history.
// The trailing index keeps two readings of one receiver in the same millisecond apart. For a
// receiver "A" at index 3, a time of 1000 ms gives "scan-A-1000-3", and no time gives
// "scan-A-3-3".
QString scanRowId(const ToolReader &reading, qsizetype index)
{
    const QString receiver = reading.assetId() ? *reading.assetId() : reading.name();
    const qint64 time = reading.observedAt() ? reading.observedAt()->toMSecsSinceEpoch() : index;
    return u"scan-"_s + receiver + u'-' + QString::number(time) + u'-' + QString::number(index);
}

// The number disc before a row: amber when selected, cyan for the newest.
class PinDisc : public QWidget
{
public:
    PinDisc(int number, bool selected, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
        , m_selected(selected)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Selection is tested first, so a selected row number 1 is amber and not cyan.
        QColor fill = m_selected ? QColor(0xFF, 0xCF, 0x56)
            : m_number == 1      ? QColor(0x06, 0xB6, 0xD4)
                                 : QColor(0x94, 0xA3, 0xB8, 150);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(m_selected ? QColor(0x0F, 0x17, 0x2A) : Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_selected;
};

// The arguments are taken by value so that they live in the coroutine while the load is suspended,
// including whatever the load function has captured. A load that throws and a load function that
// is not set both end as an empty result, which the view shows as a failure.
QCoro::Task<> runLoad(QPointer<BeaconHistory> view,
                      std::function<QCoro::Task<BeaconHistoryLoad>()> load,
                      std::function<void(std::optional<BeaconHistoryLoad>)> apply)
{
    std::optional<BeaconHistoryLoad> result;
    try {
        if (load)
            result = co_await load();
    } catch (...) {
        result.reset();
    }
    // The view may have been destroyed during the wait. The apply function holds a bare pointer to
    // it, so this check has to come first.
    if (view)
        apply(std::move(result));
}

} // namespace

// The number is taken from the pins made so far and not from the visit's place in the list, so
// visits without a position leave no gap: if only the first and third of three visits have one,
// they become 1 and 2.
QList<BeaconMapSighting> beaconVisitPins(const QList<BeaconSightingSession> &visits)
{
    QList<BeaconMapSighting> pins;
    for (const BeaconSightingSession &visit : visits) {
        if (!visit.position)
            continue;
        // The strongest signal stands for the whole visit, and the latest reading's value fills in
        // when no strongest one is known. The rows use the same fallback, so a pin and its row
        // show the same figure.
        pins.append(BeaconMapSighting {
            .id = visit.id,
            .number = int(pins.size()) + 1,
            .readerName = visit.readerName,
            .point = *visit.position,
            .time = visit.latest.observedAt(),
            .visitStart = visit.earliest.observedAt(),
            .rssiDbm = visit.strongestRssi ? visit.strongestRssi : visit.latest.rssiDbm(),
            .scanCount = int(visit.sightings.size()),
        });
    }
    return pins;
}

// Two counts run side by side: the id uses the index in the full history, the number counts pins
// only. If the reading at index 0 has no position, the one at index 1 gets an id ending in "-1"
// and the number 1.
QList<BeaconMapSighting> beaconScanPins(const QList<ToolReader> &history)
{
    QList<BeaconMapSighting> pins;
    for (qsizetype at = 0; at < history.size(); ++at) {
        const ToolReader &reading = history[at];
        if (!reading.position())
            continue;
        pins.append(BeaconMapSighting {
            .id = scanRowId(reading, at),
            .number = int(pins.size()) + 1,
            .readerName = reading.name(),
            .point = *reading.position(),
            .time = reading.observedAt(),
            .visitStart = std::nullopt,
            .rssiDbm = reading.rssiDbm(),
            .scanCount = 1,
        });
    }
    return pins;
}

// The pins must come from the same mode and the same list as the rows. A row whose id is not among
// them is still listed, but without a pin, and so can't be selected.
QList<BeaconHistoryRow> beaconHistoryRows(bool grouped, const QList<BeaconSightingSession> &visits,
                                          const QList<ToolReader> &history,
                                          const QList<BeaconMapSighting> &pins,
                                          const QDateTime &now)
{
    const auto pinFor = [&](const QString &id) -> std::optional<BeaconMapSighting> {
        for (const BeaconMapSighting &pin : pins) {
            if (pin.id == id)
                return pin;
        }
        return std::nullopt;
    };
    QList<BeaconHistoryRow> rows;
    if (grouped) {
        for (const BeaconSightingSession &visit : visits) {
            // The row describes the visit with mixed sources: name and scans of the visit, best
            // bars, strongest signal, and the latest reading as its reader. The time text gets
            // both the latest and the earliest time, so that it can express a span.
            rows.append(BeaconHistoryRow {
                .id = visit.id,
                .bars = visit.bestBars,
                .reader = visit.latest,
                .name = visit.readerName,
                .rssiDbm = visit.strongestRssi ? visit.strongestRssi : visit.latest.rssiDbm(),
                .scans = visit.sightings,
                .timeText = beaconTexts::sightingTime(visit.latest.observedAt(),
                                                      visit.earliest.observedAt(), now),
                .pin = pinFor(visit.id),
            });
        }
        return rows;
    }
    for (qsizetype at = 0; at < history.size(); ++at) {
        const ToolReader &reading = history[at];
        const QString id = scanRowId(reading, at);
        // A single scan carries itself as its only entry in scans, which keeps the scan count and
        // the button for individual scans away from it.
        rows.append(BeaconHistoryRow {
            .id = id,
            .bars = reading.effectiveBars(),
            .reader = reading,
            .name = reading.name(),
            .rssiDbm = reading.rssiDbm(),
            .scans = {reading},
            .timeText = beaconTexts::sightingTime(reading.observedAt(), std::nullopt, now),
            .pin = pinFor(id),
        });
    }
    return rows;
}

// The first rebuild shows the progress bar, since neither a result nor a failure is there yet. The
// load is started once, here; later rebuilds work from the stored result.
BeaconHistory::BeaconHistory(BeaconHistoryInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"beacon-history"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    rebuild();
    runLoad(this, m_inputs.load, [this](std::optional<BeaconHistoryLoad> result) {
        // After this, either the failure flag or the result is set, never both. rebuild relies on
        // that when it reads the result without a further check.
        m_failed = !result;
        m_load = std::move(result);
        rebuild();
    });
}

BeaconHistory::~BeaconHistory() = default;

// Takes over the state without calling back, so the map's owner can call it from its own handlers
// without starting a loop. An unchanged state returns early, because a rebuild replaces the whole
// column.
void BeaconHistory::setMapSelection(const std::optional<QString> &selectedSightingId, bool showAll)
{
    if (m_inputs.selectedSightingId == selectedSightingId && m_inputs.showAll == showAll)
        return;
    m_inputs.selectedSightingId = selectedSightingId;
    m_inputs.showAll = showAll;
    rebuild();
}

void BeaconHistory::setExpanded(bool expanded)
{
    m_expanded = expanded;
    rebuild();
}

// With a selection callback the live map's selection counts and the own one is ignored. A clicked
// row is then highlighted only once setMapSelection has brought its id back.
std::optional<QString> BeaconHistory::activeSelectedId() const
{
    return m_inputs.onSelectSighting ? m_inputs.selectedSightingId : m_selectedId;
}

void BeaconHistory::setGrouped(bool grouped)
{
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    // The rebuild comes before the callback because it renews the pins that are sent. Five scans
    // in one visit are one pin when grouped, but up to five as single scans.
    rebuild();
    // The map's numbering follows the list.
    if (m_inputs.showAll && m_inputs.onShowAll)
        m_inputs.onShowAll(m_pins, true);
}

// Without a selection callback the view keeps the selection itself, moves the map to the point if
// it can, and redraws. Otherwise the decision is left to the live map, and there is no rebuild
// here.
void BeaconHistory::select(const BeaconMapSighting &pin)
{
    m_selectedId = pin.id;
    if (!m_inputs.onSelectSighting) {
        if (m_inputs.onFocusPoint)
            m_inputs.onFocusPoint(pin.point);
        rebuild();
        return;
    }
    // A copy, because the callback may lead back into setMapSelection, whose rebuild assigns the
    // member anew while the list is still in use.
    const QList<BeaconMapSighting> pins = m_pins;
    // The pins go out before the selection, so that the map already has the numbered set to which
    // the selected pin belongs.
    if (m_inputs.showAll && m_inputs.onShowAll)
        m_inputs.onShowAll(pins, true);
    m_inputs.onSelectSighting(pin);
}

// Clears the column and builds it again from the members, so whatever must survive a redraw (mode,
// expansion, selection, opened scans) is kept outside the widgets. The three outcomes are loading,
// failed and loaded, and the first two end early.
void BeaconHistory::rebuild()
{
    beaconWidgets::clear(m_column);
    if (!m_load && !m_failed) {
        m_column->addWidget(beaconWidgets::progress(this));
        return;
    }
    if (m_failed) {
        m_column->addWidget(beaconWidgets::text(this, u"beacon-history-failed"_s,
                                                u"Could not load sighting history"_s));
        return;
    }
    const QList<ToolReader> &history = m_load->history;
    const QList<BeaconSightingSession> visits = groupBeaconSightings(history);
    // Set before the early return for the collapsed list, so the map button and pins() are right
    // even while no rows are shown.
    m_pins = m_grouped ? beaconVisitPins(visits) : beaconScanPins(history);
    if (!m_load->expected.isEmpty()) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(beaconWidgets::icon(row, u"local_shipping"_s, CV::muted(this)));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(beaconWidgets::text(row, u"beacon-expected-title"_s, u"Expected on"_s));
        texts->addWidget(
            beaconWidgets::text(row, u"beacon-expected"_s, m_load->expected.join(u", "_s), true));
        line->addLayout(texts, 1);
        m_column->addWidget(row);
    }
    if (m_inputs.onShowAll && !history.isEmpty()) {
        // The count is that of the pins, not of the readings: 8 scans of which 5 have a position
        // give "(5)" in the single-scan mode. With no pins the button stays visible but disabled,
        // and its text says why.
        QString label = m_pins.isEmpty()
            ? u"No GPS fixes"_s
            : u"Show all on map ("_s + QString::number(m_pins.size()) + u')';
        if (m_inputs.showAll)
            label = u"Hide from map"_s;
        QPushButton *showAll
            = beaconWidgets::button(this, u"beacon-sightings-show-all"_s, label,
                                    m_inputs.showAll ? u"layers_clear"_s : u"route"_s);
        showAll->setEnabled(!m_pins.isEmpty());
        if (m_inputs.showAll)
            showAll->setStyleSheet(u"QPushButton { border: 1px solid palette(highlight); }"_s);
        // Only asks for the opposite state and doesn't store it. The button changes when
        // setMapSelection reports the new value.
        connect(showAll, &QPushButton::clicked, this, [this] {
            const QList<BeaconMapSighting> pins = m_pins;
            m_inputs.onShowAll(pins, !m_inputs.showAll);
        });
        m_column->addWidget(showAll, 0, Qt::AlignLeft);
    }
    auto *tile = new QToolButton(this);
    tile->setObjectName(u"beacon-recent-sightings-tile"_s);
    tile->setText(u"Recent sightings ("_s + QString::number(history.size()) + u')');
    tile->setCheckable(true);
    tile->setChecked(m_expanded);
    tile->setArrowType(m_expanded ? Qt::DownArrow : Qt::RightArrow);
    tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tile->setAutoRaise(true);
    connect(tile, &QToolButton::clicked, this, [this](bool on) { setExpanded(on); });
    m_column->addWidget(tile, 0, Qt::AlignLeft);
    // A collapsed list ends here, which saves making the rows until they are wanted.
    if (!m_expanded)
        return;
    if (history.isEmpty()) {
        m_column->addWidget(
            beaconWidgets::text(this, u"beacon-no-recent-sightings"_s, u"No recent sightings"_s));
        return;
    }
    // The choice of mode is offered only if grouping joined something. With 4 readings in 4 visits
    // both lists would have the same length, so no chips appear.
    if (visits.size() < history.size()) {
        auto *chips = new QHBoxLayout;
        const auto chip = [&](const QString &name, const QString &text, bool grouped) {
            QPushButton *button = beaconWidgets::button(this, name, text);
            button->setCheckable(true);
            button->setChecked(m_grouped == grouped);
            connect(button, &QPushButton::clicked, this, [this, grouped] { setGrouped(grouped); });
            chips->addWidget(button);
        };
        chip(u"beacon-sightings-grouped"_s, u"Visits ("_s + QString::number(visits.size()) + u')',
             true);
        chip(u"beacon-sightings-raw"_s, u"All scans ("_s + QString::number(history.size()) + u')',
             false);
        chips->addStretch(1);
        m_column->addLayout(chips);
    }
    // The current time is read once for the list, so that all rows are worded against the same
    // moment.
    const QList<BeaconHistoryRow> rows
        = beaconHistoryRows(m_grouped, visits, history, m_pins, QDateTime::currentDateTimeUtc());
    auto *list = new QVBoxLayout;
    list->setSpacing(6);
    for (const BeaconHistoryRow &row : rows)
        buildRow(list, row);
    m_column->addLayout(list);
}

void BeaconHistory::buildRow(QVBoxLayout *list, const BeaconHistoryRow &row)
{
    // An absent selection compares unequal to any id, so no row is highlighted then.
    const bool selected = activeSelectedId() == row.id;
    const bool expanded = m_expandedIds.contains(row.id);
    auto *card = new BeaconRow(this);
    card->setObjectName(u"beacon-sighting-"_s + row.id);
    card->setSelected(selected);
    // A click selects a place on the map, so a row without a pin doesn't react to one.
    card->setClickable(row.pin.has_value());
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 6, 8, 6);
    auto *line = new QHBoxLayout;
    if (row.pin)
        line->addWidget(new PinDisc(row.pin->number, selected, card));
    else
        line->addWidget(beaconWidgets::icon(card, u"location_off"_s, CV::muted(this)));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    QLabel *name = beaconWidgets::text(card, u"beacon-sighting-name"_s, row.name);
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    title->addWidget(name, 1);
    if (row.scans.size() > 1) {
        QLabel *pill = beaconWidgets::text(card, u"beacon-sighting-scans"_s,
                                           QString::number(row.scans.size()) + u" scans"_s, true);
        pill->setWordWrap(false);
        pill->setStyleSheet(
            u"QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 0 6px; }"_s);
        title->addWidget(pill, 0, Qt::AlignVCenter);
    }
    middle->addLayout(title);
    middle->addWidget(beaconWidgets::text(card, u"beacon-sighting-time"_s,
                                          row.timeText + (row.pin ? QString() : u" · No GPS fix"_s),
                                          true));
    line->addLayout(middle, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    auto *signal = new QHBoxLayout;
    // For a visit this joins two sources: whether the signal counts as recent comes from the
    // latest reading, while the bars are the best of the visit.
    signal->addWidget(new BeaconSignal(row.reader, !row.reader.recent(), false, row.bars, card));
    signal->addWidget(beaconWidgets::text(card, u"beacon-sighting-rssi"_s,
                                          beaconTexts::rssiText(row.rssiDbm), true));
    right->addLayout(signal);
    auto *quality = new QHBoxLayout;
    quality->addWidget(beaconWidgets::text(
        card, u"beacon-sighting-quality"_s,
        row.rssiDbm ? beaconTexts::signalQuality(*row.rssiDbm) : u"Signal unavailable"_s, true));
    if (row.pin)
        quality->addWidget(
            beaconWidgets::icon(card, selected ? u"place"_s : u"location_on"_s,
                                selected ? QColor(0xFF, 0xCF, 0x56) : CV::accent(this), 16));
    right->addLayout(quality);
    line->addLayout(right);
    column->addLayout(line);
    if (row.pin) {
        // The row belongs to a list that is gone once rebuild returns, so the click handler needs
        // its own copy of the pin. The point, time and id below are copied for the same reason.
        const BeaconMapSighting pin = *row.pin;
        connect(card, &BeaconRow::clicked, this, [this, pin] { select(pin); });
    }
    if (selected && row.pin) {
        auto *detail = new QWidget(card);
        detail->setObjectName(u"beacon-sighting-location-"_s + row.id);
        auto *detailColumn = new QVBoxLayout(detail);
        detailColumn->setContentsMargins(0, 4, 0, 0);
        auto *place = new QHBoxLayout;
        place->addWidget(beaconWidgets::icon(detail, u"place"_s, CV::accent(this), 16));
        const MapPosition point = row.pin->point;
        // The address view needs both a token and a factory. Without either one the coordinates
        // are shown with five decimals, about a metre in latitude, such as -33.86882.
        const QString token = m_inputs.mapToken.value_or(QString());
        if (!token.isEmpty() && m_inputs.addressView)
            place->addWidget(m_inputs.addressView(point, token, detail), 1);
        else
            place->addWidget(beaconWidgets::text(detail, u"beacon-sighting-coordinates"_s,
                                                 QString::number(point.latitude, 'f', 5) + u", "_s
                                                     + QString::number(point.longitude, 'f', 5)),
                             1);
        detailColumn->addLayout(place);
        auto *buttons = new QHBoxLayout;
        if (m_inputs.onDirections) {
            QPushButton *directions
                = beaconWidgets::button(detail, u"beacon-sighting-directions-"_s + row.id,
                                        u"Directions"_s, u"directions"_s);
            connect(directions, &QPushButton::clicked, this,
                    [this, point] { m_inputs.onDirections(point); });
            buttons->addWidget(directions);
        }
        if (m_inputs.onViewInHistory) {
            QPushButton *history = beaconWidgets::button(
                detail, u"beacon-sighting-history-"_s + row.id, u"View in history"_s, u"history"_s);
            const std::optional<QDateTime> time = row.pin->time;
            connect(history, &QPushButton::clicked, this,
                    [this, time] { m_inputs.onViewInHistory(time); });
            buttons->addWidget(history);
        }
        QPushButton *scansButton = nullptr;
        if (row.scans.size() > 1) {
            QPushButton *scans = beaconWidgets::button(
                detail, u"beacon-sighting-scans-"_s + row.id,
                expanded ? u"Hide individual scans"_s
                         : u"Show "_s + QString::number(row.scans.size()) + u" scans"_s);
            const QString id = row.id;
            connect(scans, &QPushButton::clicked, this, [this, id] {
                // remove tells whether the id was in the set, so this one test toggles it: a first
                // click finds nothing and inserts, a second one removes. Being kept by id, the
                // choice survives the rebuild that follows.
                if (!m_expandedIds.remove(id))
                    m_expandedIds.insert(id);
                rebuild();
            });
            scansButton = scans;
        }
        buttons->addStretch(1);
        detailColumn->addLayout(buttons);
        // On a line of its own, so that the panel does not grow sideways.
        if (scansButton) {
            auto *scansLine = new QHBoxLayout;
            scansLine->addWidget(scansButton);
            scansLine->addStretch(1);
            detailColumn->addLayout(scansLine);
        }
        column->addWidget(detail);
    }
    // This depends on the opened ids and not on the selection, so the scans of a row stay listed
    // after another row is selected. The button that hides them is part of the detail panel, and
    // so needs the row to be selected again.
    if (expanded && row.scans.size() > 1) {
        for (const ToolReader &scan : row.scans) {
            auto *scanLine = new QHBoxLayout;
            scanLine->addWidget(beaconWidgets::text(card, u"beacon-sighting-scan-time"_s,
                                                    beaconTexts::scanTime(scan.observedAt()), true),
                                1);
            scanLine->addWidget(beaconWidgets::text(card, u"beacon-sighting-scan-rssi"_s,
                                                    beaconTexts::rssiText(scan.rssiDbm()), true));
            column->addLayout(scanLine);
        }
    }
    list->addWidget(card);
}
