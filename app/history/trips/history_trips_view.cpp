/*
 * Shows the trips, stops and operator sign-ins of a history as one scrolling list of cards. New
 * inputs arrive through setInputs, which compares them with the last ones and then drops the
 * address look-ups, derives the timeline or builds the list again only where the difference calls
 * for it. A rebuild makes the widgets anew from the stored inputs and the derived data, so opened
 * timelines and the scroll position are kept outside the cards. Addresses are looked up through
 * one repository that exists only while the view is active, and a generation counter cuts off an
 * earlier one.
 */
#include "app/history/trips/history_trips_view.h"

#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/panels/history_panel.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/history/records/gauge_time.h"
#include "app/history/trips/history_trip_address.h"
#include "app/history/trips/history_trip_cards.h"
#include "app/history/trips_stops/history_trip_locations.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text is forced because titles and lines come from data: QLabel would otherwise guess the
// format and could render markup found in them.
QLabel *text(const QString &value, qreal points, bool muted = false)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    if (muted) {
        QPalette palette = label->palette();
        QColor colour = palette.color(QPalette::WindowText);
        colour.setAlphaF(0.66f);
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

QLabel *hint(const QString &value)
{
    return text(value, 12, true);
}

QPushButton *outlined(const QString &icon, const QString &label, const QString &key)
{
    auto *button = new QPushButton(historyThemedIcon(icon, 18), label);
    button->setObjectName(key);
    return button;
}

// A tile of a card: icon, semibold title, lines below, and a chevron when
// it can be tapped.
class Tile : public QFrame
{
public:
    // An empty onTap makes the tile passive: no chevron, no hand cursor and no reaction to a
    // release. The lines share one label, which is left out when there are none, so that it takes
    // up no spacing.
    Tile(const QString &key, const QString &icon, const QString &title, const QStringList &lines,
         std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(key);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        auto *leading = new QLabel;
        leading->setPixmap(historyIcon(icon, palette().color(QPalette::WindowText), 20).pixmap(20));
        row->addWidget(leading, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(5);
        QLabel *heading = text(title, 13);
        heading->setObjectName(u"history-trip-tile-title"_s);
        QFont semibold = heading->font();
        semibold.setWeight(QFont::DemiBold);
        heading->setFont(semibold);
        texts->addWidget(heading);
        if (!lines.isEmpty()) {
            QLabel *below = text(lines.join(u'\n'), 12, true);
            below->setObjectName(u"history-trip-tile-lines"_s);
            texts->addWidget(below);
        }
        row->addLayout(texts, 1);
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
            auto *chevron = new QLabel;
            chevron->setPixmap(
                historyIcon(u"chevron_right"_s, palette().color(QPalette::WindowText), 20)
                    .pixmap(20));
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_onTap();
        // The base class still works on this tile after the tap has run. The tap may have rebuilt
        // the whole list, so the old tiles must outlive the call; rebuild sees to that by
        // deferring their deletion.
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// A card's surface, tinted while its trip is selected.
QFrame *surface(const QString &key, bool selected)
{
    auto *card = new QFrame;
    card->setObjectName(key);
    card->setProperty("selected", selected);
    card->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(
        key, selected ? u"rgba(127, 127, 127, 70)"_s : u"rgba(127, 127, 127, 30)"_s));
    return card;
}

// One step of a trip's timeline, with the line through its marker joining
// the steps above and below.
class TimelineNode : public QWidget
{
public:
    TimelineNode(QWidget *child, bool first, bool last)
        : m_first(first)
        , m_last(last)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.3f);
        // The first step draws from 26 down and the last from the top to 26. In a node 80 high
        // that gives 26 to 80 for the first, 0 to 26 for the last and 0 to 80 for those between; a
        // step that is both first and last would draw nothing.
        painter.fillRect(
            QRectF(29, m_first ? 26 : 0, 2, (m_last ? 26 : height()) - (m_first ? 26 : 0)), colour);
    }

private:
    bool m_first;
    bool m_last;
};

// Built from the summary's own fields, so the same trip gets the same name in the next rebuild and
// an opened timeline stays open. A missing field leaves an empty part: id 7 of type movement
// without times gives server-trip-7-movement--.
QString serverIdentity(const QJsonObject &summary)
{
    const auto part = [&](const char16_t *key) {
        return historyText(summary.value(QStringView(key))).value_or(QString());
    };
    return u"server-trip-"_s + part(u"id") + u'-' + part(u"type") + u'-' + part(u"start") + u'-'
        + part(u"end");
}

// Type and both times tell derived trips apart. When the end time moves, the trip gets another
// name, and a choice remembered in m_expanded no longer applies to it.
QString calculatedIdentity(const AssetHistoryTrip &trip)
{
    const QString type = trip.type() == AssetHistoryTripType::movement ? u"movement"_s
        : trip.type() == AssetHistoryTripType::ignition                ? u"ignition"_s
                                                                       : u"combined"_s;
    return u"calculated-trip-"_s + type + u'-' + historyInstantText(trip.startTime()) + u'-'
        + historyInstantText(trip.endTime());
}

// Has to keep the same inclusive bounds as the test behind the cards' selected flag. If the two
// differed, the signature could stay unchanged while a card's selection changes, and the list
// would not be rebuilt.
bool recordWithin(const AssetHistoryRecord *record, HistoryInstant start, HistoryInstant end)
{
    return record && record->time() >= start && record->time() <= end;
}

} // namespace

HistoryTripsView::HistoryTripsView(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(u"history-trips"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(u"history-trips-list"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    m_attribution = hint(u"Addresses © Mapbox"_s);
    m_attribution->setObjectName(u"history-trips-attribution"_s);
    m_attribution->hide();
    column->addWidget(m_attribution);
    // The scope takes the viewport, so the scroll area has to exist before it. Its first hook
    // answers false while the view is hidden, blocked or without inputs, so a repository stops
    // being current then even if it is still the same object.
    m_scope = new HistoryTripLocationScope(
        {.isCurrent =
             [this](const HistoryTripLocationRepository *repository) {
                 return _active() && repository == m_repository.get();
             },
         .onError = [this](const LiveMapException &error) { _onLocationError(error); },
         .onResolved
         = [this](
               const HistoryTripLocationRepository *repository) { _providerResolved(repository); }},
        m_scroll->viewport(), this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HistoryTripsView::viewMoved);
}

HistoryTripsView::~HistoryTripsView()
{
    // Runs while the scope and the attribution label still exist; as children of this widget they
    // go only in the base destructor. The generation also moves on, so a repository still held by
    // a row is told that it is no longer wanted.
    _disposeLocations();
}

bool HistoryTripsView::_active() const
{
    return m_inputs && m_inputs->analysis.active && m_inputs->analysis.api && isVisible()
        && !m_blocked;
}

void HistoryTripsView::setInputs(const HistoryPanelInputs &inputs)
{
    const QString signature = historyTripLocationSignature(inputs.analysis.analysis);
    // This points into m_inputs, so the comparisons below must be made before m_inputs is
    // replaced.
    const HistoryPanelInputs *old = m_inputs.get();
    const bool sameAsset = old && old->asset.id() == inputs.asset.id();
    const bool sameApi = old && old->analysis.api == inputs.analysis.api;
    // A block set after a refusal is lifted only by another asset or another api. The first call
    // lands here too, as there is nothing to compare with.
    if (!sameAsset || !sameApi)
        m_blocked = false;
    // Reads old without a check, so it may be called only where old is known to exist; both uses
    // below test that first.
    const auto sameWindow = [&] {
        const auto &a = old->analysis.window;
        const auto &b = inputs.analysis.window;
        return a.has_value() == b.has_value()
            && (!a || (a->start() == b->start() && a->end() == b->end()));
    };
    const bool sameHistory = old && old->history.has_value() == inputs.history.has_value()
        && (!old->history || old->history->sameAs(*inputs.history));
    // Look-ups survive new inputs only if history, places, asset, api and window are unchanged.
    // The analysis may still differ in other fields, for example in its message: the signature
    // stays equal, the repository is kept, and the list is derived and built again around it.
    const bool keep
        = sameHistory && signature == m_signature && sameAsset && sameApi && sameWindow();
    const bool rederive = !old || !sameHistory || !sameWindow()
        || old->analysis.analysis != inputs.analysis.analysis;
    const bool restate = old
        && (old->analysis.analysisLoading != inputs.analysis.analysisLoading
            || old->analysis.analysisError != inputs.analysis.analysisError);
    m_inputs = std::make_unique<HistoryPanelInputs>(inputs);
    // Disposal comes before _syncLocations, which makes a repository only if there is none;
    // without it the old one would go on serving changed inputs.
    if (!keep)
        _disposeLocations();
    m_signature = signature;
    if (rederive)
        derive();
    // The repository is put in place before the list is built, so new rows get a scope that
    // already holds it.
    _syncLocations();
    const QString builtFor = selectionSignature();
    if (builtFor != m_builtFor || rederive || restate)
        rebuild();
}

void HistoryTripsView::derive()
{
    // Cleared before the early return, so a view that lost its history keeps no entries or record
    // pointers of the earlier one.
    m_timeline.reset();
    m_operators.reset();
    m_endpointRecords.clear();
    m_builtFor.clear();
    if (!m_inputs->history)
        return;
    const AssetHistory &history = *m_inputs->history;
    const QJsonObject section = historyTripsSection(m_inputs->analysis.analysis);
    m_timeline.emplace(history, section);
    // This empty range is a placeholder that stays in use when there is neither a window nor a
    // record. The fall-back below takes the first and the last record as the bounds, which relies
    // on the records being in time order.
    AssetHistoryWindow window = AssetHistoryWindow::range(HistoryInstant {}, HistoryInstant {});
    if (m_inputs->analysis.window)
        window = *m_inputs->analysis.window;
    else if (!history.records().empty())
        window = AssetHistoryWindow::range(history.records().front().time(),
                                           history.records().back().time());
    // Works on the entries of m_timeline, so the timeline must be derived first; the rows it
    // yields index into that same list in rebuild.
    m_operators.emplace(m_timeline->groupedEntries(), history, window);
    for (const HistoryTripStopEntry &entry : m_timeline->groupedEntries()) {
        if (entry.isStop())
            continue;
        // These are the records whose own start or finish tile lights up in a timeline. Either can
        // be missing, and a null must stay out of the set, since selectionSignature looks up a
        // selection that may be null.
        for (const AssetHistoryRecord *record :
             {historyTripStartRecord(entry, history), historyTripFinishRecord(entry, history)}) {
            if (record)
                m_endpointRecords.insert(record);
        }
    }
}

// Which cards, stops and ends the selected record lights up: the list is
// built again only when that changes, not on every replay step.
QString HistoryTripsView::selectionSignature() const
{
    if (!m_timeline)
        return u"none"_s;
    const AssetHistoryRecord *selected = m_inputs->selectedRecord;
    QString signature;
    // Adds one digit per selectable thing in list order. A derived trip that holds the selected
    // record, with two stops of which the second holds it too, gives 101. The closing number is 0
    // unless the record is a trip's start or finish, so the result is 1010, and replaying on
    // inside that stop changes nothing.
    for (const HistoryTripStopEntry &entry : m_timeline->groupedEntries()) {
        if (entry.trip)
            signature += recordWithin(selected, entry.trip->startTime(), entry.trip->endTime())
                ? u'1'
                : u'0';
        if (entry.summary) {
            const auto start = historyParseTime(entry.summary->value(u"start"));
            const auto end = historyParseTime(entry.summary->value(u"end"));
            signature += start && end && recordWithin(selected, *start, *end) ? u'1' : u'0';
        }
        QList<HistoryTripStopSegment> segments = entry.segments;
        if (entry.standalone)
            segments.append(*entry.standalone);
        for (const HistoryTripStopSegment &segment : segments)
            signature += HistoryStopTileText::selects(segment, selected) ? u'1' : u'0';
    }
    // The pointer itself goes in, because the start and the finish of one trip share the trip's
    // digit and could otherwise look alike.
    signature
        += QString::number(quintptr(m_endpointRecords.contains(selected) ? selected : nullptr), 16);
    return signature;
}

void HistoryTripsView::rebuild()
{
    m_builtFor = selectionSignature();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setSpacing(10);
    const HistoryAnalysisInputs &analysis = m_inputs->analysis;
    const QJsonObject section = historyTripsSection(analysis.analysis);
    const bool ready = section.value(u"state").toString() == u"ready";
    const bool loading
        = analysis.analysisLoading || section.value(u"state").toString() == u"pending";
    if (!m_inputs->history) {
        QLabel *none = hint(u"No trips in this range."_s);
        none->setObjectName(u"history-trips-empty"_s);
        list->addWidget(none);
    } else {
        const AssetHistory &history = *m_inputs->history;
        QLabel *heading = text(historyTripsHeading(section, history), 16);
        heading->setObjectName(u"history-trips-heading"_s);
        QFont semibold = heading->font();
        semibold.setWeight(QFont::DemiBold);
        heading->setFont(semibold);
        list->addWidget(heading);
        list->addWidget(hint(u"Select a trip to show only its route and prepare replay from its "
                             "start. Operators are identified at trip start."_s));
        if (loading) {
            auto *progress = new QProgressBar;
            progress->setObjectName(u"history-trips-progress"_s);
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setFixedHeight(3);
            list->addWidget(progress);
        }
        if (const std::optional<QString> notReady
            = historyTripsNotReadyHint(section, loading, analysis.analysisError)) {
            QLabel *shown = hint(*notReady);
            shown->setObjectName(u"history-trips-hint"_s);
            list->addWidget(shown);
        }
        if (analysis.analysisError) {
            QPushButton *retry
                = outlined(u"refresh"_s, u"Retry trip summaries"_s, u"history-trips-retry"_s);
            // Reads the callback at click time, so it is the latest one even if the inputs changed
            // since the button was made. An empty std::function must not be called, as it throws.
            connect(retry, &QPushButton::clicked, this, [this] {
                if (m_inputs->analysis.retryAnalysis)
                    m_inputs->analysis.retryAnalysis();
            });
            list->addWidget(retry, 0, Qt::AlignLeft);
        }
        if (section.value(u"ignition_unreliable").toBool())
            list->addWidget(hint(u"Ignition is unreliable for this tracker. Movement trips are "
                                 "assessed by the server."_s));
        // Once ready, the server's list alone decides whether there are trips, even if the history
        // derived some. Stops and sign-ins can still follow below this note.
        const bool none = ready ? historyPanelMaps(section.value(u"items")).isEmpty()
                                : history.summaryTrips().empty();
        if (none) {
            QLabel *empty = hint(u"No trips in this range."_s);
            empty->setObjectName(u"history-trips-empty"_s);
            empty->setAlignment(Qt::AlignCenter);
            list->addWidget(empty);
        }
        const QList<HistoryTripStopEntry> &entries = m_timeline->groupedEntries();
        // The operator rows give the order of the list: a signIn of 0 or more names a sign-in
        // card, a negative one means that entry is an index into groupedEntries. This holds only
        // while m_operators was built from the very timeline used here, which derive ensures.
        for (const HistoryOperatorTimeline::Row &row : m_operators->rows()) {
            if (row.signIn >= 0) {
                list->addWidget(signInCard(m_operators->signIn(row.signIn)));
                continue;
            }
            const HistoryTripStopEntry &entry = entries[row.entry];
            if (entry.summary)
                list->addWidget(serverCard(entry));
            else if (entry.trip)
                list->addWidget(calculatedCard(entry));
            else if (entry.standalone)
                list->addWidget(stopCard(*entry.standalone));
        }
        if (ready && section.value(u"truncated").toBool()) {
            QLabel *truncated = hint(u"Only part of this trip summary is shown. Choose a shorter "
                                     "range to review every trip."_s);
            truncated->setObjectName(u"history-trips-truncated"_s);
            list->addWidget(truncated);
        }
    }
    list->addStretch(1);
    // The old list goes once the event loop turns: a tap on one of its
    // rows may be what rebuilt it.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // takeWidget has to come before this: setWidget destroys at once a widget that is still set.
    m_scroll->setWidget(content);
    // The new list keeps the place the old one was scrolled to, once it is
    // laid out and the scroll bar reaches that far.
    content->layout()->activate();
    content->resize(m_scroll->viewport()->width(), content->sizeHint().height());
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_attribution->setVisible(m_addressesShown);
    viewMoved();
}

QWidget *HistoryTripsView::serverCard(const HistoryTripStopEntry &entry)
{
    const QJsonObject &summary = *entry.summary;
    const int number = entry.tripNumber;
    const HistoryTripCardText card = HistoryTripCardText::server(
        summary, number, *m_inputs->history, m_inputs->selectedRecord,
        m_operators->operatorFor(number), m_operators->relationFor(number));
    const QString identity = serverIdentity(summary);
    QFrame *frame = surface(identity, card.selected);
    auto *column = new QVBoxLayout(frame);
    const QString id = historyText(summary.value(u"id")).value_or(QString::number(number));
    // Stays empty without a matched trip, which makes the tile passive; the replay button is left
    // out by the same test.
    std::function<void()> tap;
    if (card.trip) {
        tap = [this, trip = *card.trip] {
            if (m_inputs->analysis.selectTrip)
                m_inputs->analysis.selectTrip(trip);
        };
    }
    column->addWidget(
        new Tile(u"history-server-trip-"_s + id, u"route"_s, card.title, card.lines, tap));
    if (card.trip) {
        QPushButton *replay = outlined(u"play_arrow"_s, u"Replay this trip"_s,
                                       u"history-trip-replay-"_s + QString::number(number));
        connect(replay, &QPushButton::clicked, this, [this, trip = *card.trip] {
            if (m_inputs->analysis.replayTrip)
                m_inputs->analysis.replayTrip(trip);
        });
        column->addWidget(replay, 0, Qt::AlignLeft);
    }
    column->addWidget(stopsSection(entry, card.selected, std::nullopt, u"stops-"_s + identity));
    return frame;
}

QWidget *HistoryTripsView::calculatedCard(const HistoryTripStopEntry &entry)
{
    const AssetHistoryTrip &trip = *entry.trip;
    const int number = entry.tripNumber;
    const HistoryTripCardText card = HistoryTripCardText::calculated(
        trip, number, *m_inputs->history, m_inputs->selectedRecord,
        m_operators->operatorFor(number), m_operators->relationFor(number));
    const QString identity = calculatedIdentity(trip);
    QFrame *frame = surface(identity, card.selected);
    auto *column = new QVBoxLayout(frame);
    // The closures below copy the trip, not the reference: derive can reset m_timeline while the
    // old card still waits for its deletion.
    column->addWidget(new Tile(u"history-trip-"_s + QString::number(number), u"route"_s, card.title,
                               card.lines, [this, trip] {
                                   if (m_inputs->analysis.selectTrip)
                                       m_inputs->analysis.selectTrip(trip);
                               }));
    QPushButton *replay = outlined(u"play_arrow"_s, u"Replay this trip"_s,
                                   u"history-trip-replay-"_s + QString::number(number));
    connect(replay, &QPushButton::clicked, this, [this, trip] {
        if (m_inputs->analysis.replayTrip)
            m_inputs->analysis.replayTrip(trip);
    });
    column->addWidget(replay, 0, Qt::AlignLeft);
    column->addWidget(
        stopsSection(entry, card.selected, card.recordedInterval, u"stops-"_s + identity));
    return frame;
}

QWidget *HistoryTripsView::stopCard(const HistoryTripStopSegment &segment)
{
    QFrame *frame = surface(u"history-stop-card-"_s + QString::number(segment.stopIndex()) + u'-'
                                + QString::number(segment.partIndex()),
                            false);
    auto *column = new QVBoxLayout(frame);
    QString key = u"history-stop-"_s + QString::number(segment.stopIndex());
    // Only later parts carry a suffix: stop 3 is history-stop-3 for part 0 and
    // history-stop-3-part-1 for part 1.
    if (segment.partIndex() != 0)
        key += u"-part-"_s + QString::number(segment.partIndex());
    column->addWidget(stopTile(segment, false, key));
    return frame;
}

QWidget *HistoryTripsView::stopTile(const HistoryTripStopSegment &segment, bool inTimeline,
                                    const QString &key)
{
    const AssetHistoryRecord *selected = m_inputs->selectedRecord;
    // The empty address serves only to get title, selection and record; these lines are thrown
    // away. The row calls tile.lines with the address of the moment, which runs the same function
    // again. That closure keeps the bare record pointer and reads its time, so the record has to
    // live as long as the row.
    const HistoryStopTileText shown = HistoryStopTileText::of(segment, inTimeline, selected, {});
    HistoryTripAddressRow::Tile tile;
    tile.icon = u"local_parking"_s;
    tile.marker = inTimeline;
    tile.title = shown.title;
    tile.selected = shown.selected;
    tile.lines = [segment, inTimeline, selected](const QString &address) {
        return HistoryStopTileText::of(segment, inTimeline, selected, address).lines;
    };
    if (const AssetHistoryRecord *record = shown.record) {
        tile.onTap = [this, record] {
            if (m_inputs->selectRecord)
                m_inputs->selectRecord(record);
        };
    }
    auto *row = new HistoryTripAddressRow(historyStopLocation(segment), std::move(tile), m_scope);
    row->setObjectName(key);
    return row;
}

QWidget *HistoryTripsView::stopsSection(const HistoryTripStopEntry &entry, bool selected,
                                        const std::optional<QString> &recordedInterval,
                                        const QString &sectionKey)
{
    const int number = entry.tripNumber;
    const QString n = QString::number(number);
    auto *section = new QWidget;
    section->setObjectName(u"history-trip-stops-"_s + n);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    const QScreen *shownOn = screen();
    const bool large
        = shownOn && std::min(shownOn->size().width(), shownOn->size().height()) >= 600;
    // A choice made by hand wins over the default, and its key is made of the trip's identity, so
    // it outlasts rebuilds. By default only the selected trip opens, and only if the screen's
    // shorter side reaches 600: 1920 by 1080 does, 390 by 844 does not.
    const bool expanded
        = m_expanded.contains(sectionKey) ? m_expanded.value(sectionKey) : selected && large;
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *toggle = new Tile(
        u"history-trip-stops-toggle-"_s + n, u"timeline"_s, u"Trip timeline"_s,
        {historyTripStopsSummary(entry.segments)}, [this, sectionKey, content, section, n] {
            // isHidden tells the state set on the content itself, whereas isVisible would be false
            // too while a parent is hidden.
            const bool open = content->isHidden();
            m_expanded.insert(sectionKey, open);
            content->setVisible(open);
            // The tile cannot capture its own pointer, which is not set until the constructor has
            // returned, so it is found by name.
            if (auto *header = section->findChild<QWidget *>(u"history-trip-stops-toggle-"_s + n))
                header->setAccessibleDescription(open ? u"Expanded"_s : u"Collapsed"_s);
            // Opening or closing moves the rows below without any scrolling, so they have to check
            // again whether they are in view.
            viewMoved();
        });
    toggle->setAccessibleDescription(expanded ? u"Expanded"_s : u"Collapsed"_s);
    column->addWidget(toggle);
    if (recordedInterval)
        contentColumn->addWidget(
            hint(u"Timeline uses the recorded interval "_s + *recordedInterval));
    const AssetHistory &history = *m_inputs->history;
    const AssetHistoryRecord *selectedRecord = m_inputs->selectedRecord;
    const auto endpoint = [&](const QString &key, const QString &label,
                              std::optional<HistoryInstant> time, AssetActivityLocation location,
                              const AssetHistoryRecord *record, const QString &icon, bool first) {
        HistoryTripAddressRow::Tile tile;
        tile.icon = icon;
        tile.marker = true;
        tile.title = label + u" · "_s + (time ? historyPanelClock(*time) : u"Time unavailable"_s);
        tile.lines = [](const QString &address) { return QStringList {address}; };
        tile.selected = record && record == selectedRecord;
        if (record) {
            tile.onTap = [this, record] {
                if (m_inputs->selectRecord)
                    m_inputs->selectRecord(record);
            };
        }
        auto *row = new HistoryTripAddressRow(std::move(location), std::move(tile), m_scope);
        row->setObjectName(key);
        contentColumn->addWidget(new TimelineNode(row, first, !first));
    };
    const std::optional<HistoryInstant> start = entry.trip
        ? std::optional(entry.trip->startTime())
        : historyParseTime(entry.summary ? entry.summary->value(u"start") : QJsonValue());
    const std::optional<HistoryInstant> end = entry.trip
        ? std::optional(entry.trip->endTime())
        : historyParseTime(entry.summary ? entry.summary->value(u"end") : QJsonValue());
    endpoint(u"history-trip-"_s + n + u"-start"_s, u"Trip started"_s, start,
             historyTripStartLocation(entry, history), historyTripStartRecord(entry, history),
             u"trip_origin"_s, true);
    for (const HistoryTripStopSegment &segment : entry.segments) {
        contentColumn->addWidget(new TimelineNode(
            stopTile(segment, true,
                     u"history-trip-"_s + n + u"-stop-"_s + QString::number(segment.stopIndex())),
            false, false));
    }
    // A derived trip without a closing record has not been seen to end, so the last row is named
    // as a recorded place, not as a finish. A summary without a derived trip is taken as finished.
    const bool open = entry.trip && !entry.trip->closingRecord();
    endpoint(u"history-trip-"_s + n + u"-finish"_s,
             open ? u"Last recorded location"_s : u"Trip finished"_s, end,
             historyTripFinishLocation(entry, history), historyTripFinishRecord(entry, history),
             u"flag"_s, false);
    content->setVisible(expanded);
    column->addWidget(content);
    return section;
}

QWidget *HistoryTripsView::signInCard(const HistoryOperatorSignIn &signIn)
{
    const AssetHistoryOperatorEvent &event = signIn.event;
    QFrame *frame = surface(
        u"history-operator-card-"_s + QString::number(qHash(event.identity()), 16), false);
    auto *column = new QVBoxLayout(frame);
    QStringList lines;
    if (event.time)
        lines << historyPanelDateTime(*event.time);
    if (const std::optional<QString> status = HistoryOperatorTimeline::prestartStatus(event))
        lines << *status;
    if (signIn.carriedIn)
        lines << u"Signed in before this range"_s;
    lines << signIn.appliesTo();
    column->addWidget(new Tile(u"history-operator-"_s + event.identity(),
                               event.source == u"prestart" ? u"fact_check"_s : u"person_outline"_s,
                               HistoryOperatorTimeline::sourceLabel(event) + u" · "_s + event.name,
                               lines, {}));
    if (const std::optional<QString> prestart = event.prestartId) {
        auto *answers
            = new QPushButton(historyThemedIcon(u"fact_check"_s, 18), u"View pre-start answers"_s);
        answers->setObjectName(u"history-prestart-answers-"_s + *prestart);
        answers->setFlat(true);
        // Copies the id, as signIn belongs to m_operators, which derive can reset before the card
        // is gone.
        connect(answers, &QPushButton::clicked, this, [this, id = *prestart] {
            if (m_inputs->analysis.openPrestartAnswers)
                m_inputs->analysis.openPrestartAnswers(id);
        });
        column->addWidget(answers, 0, Qt::AlignLeft);
    }
    return frame;
}

void HistoryTripsView::_syncLocations()
{
    if (!_active()) {
        _disposeLocations();
        return;
    }
    if (m_repository)
        return;
    // The repository gets a test that holds only for its own generation. Made at 4, it is refused
    // for good once _disposeLocations has moved on to 5, even if the view is active again with a
    // new repository. The guarded pointer covers a repository that outlives the view.
    const int generation = m_generation;
    const QPointer<HistoryTripsView> self(this);
    m_repository = std::make_shared<HistoryTripLocationRepository>(
        *m_inputs->analysis.api,
        [self, generation] { return self && self->_active() && self->m_generation == generation; },
        m_inputs->analysis.locationOptions);
    m_scope->setRepository(m_repository);
}

void HistoryTripsView::_disposeLocations()
{
    ++m_generation;
    // Rows can hold shares of the repository, so dropping this pointer alone need not end it;
    // dispose tells it outright.
    if (m_repository)
        m_repository->dispose();
    m_repository.reset();
    m_addressesShown = false;
    m_attribution->setVisible(false);
    m_scope->setRepository(nullptr);
}

void HistoryTripsView::_onLocationError(const LiveMapException &error)
{
    // Also drops the failures that follow a refusal: the first one sets m_blocked, and the view
    // then counts as inactive, so the caller hears of it once.
    if (!_active())
        return;
    // An expired session, 401 or 403 concerns the access itself, not one address, so look-ups stop
    // until setInputs brings another asset or api. Any other status, such as 500, is only passed
    // on and the repository stays.
    if (error.sessionExpired() || error.statusCode() == 401 || error.statusCode() == 403) {
        m_blocked = true;
        _disposeLocations();
    }
    if (m_inputs->analysis.onLocationError)
        m_inputs->analysis.onLocationError(error);
}

void HistoryTripsView::_providerResolved(const HistoryTripLocationRepository *repository)
{
    if (!_active() || repository != m_repository.get() || m_addressesShown)
        return;
    m_addressesShown = true;
    m_attribution->setVisible(true);
}

// Rows check whether they came into view once the event loop turned: the
// list is laid out by then.
void HistoryTripsView::viewMoved()
{
    if (std::exchange(m_viewMoveQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a move caused by a row's answer to it queues another check
        // instead of being lost.
        m_viewMoveQueued = false;
        Q_EMIT m_scope->viewMoved();
    });
}

void HistoryTripsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // isVisible already holds here, so the repository dropped on hiding can be made anew.
    if (m_inputs)
        _syncLocations();
    viewMoved();
}

void HistoryTripsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _disposeLocations();
}

void HistoryTripsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller view can uncover rows though the scroll value stays the same.
    viewMoved();
}
