/*
 * Builds the speeding and driver behaviour reports as a scrolling column of cards, hints and
 * buttons from the JSON analysis the screen hands in. New inputs are stored each time, but the
 * widgets are rebuilt only when something they show has changed. A rebuild picks the section for
 * the chosen type and then shows an error, a finished report, an unavailable notice or a waiting
 * state. Button and row handlers look their callbacks up in the stored inputs when clicked, so
 * they use the latest ones even if no rebuild took place. Which trips are opened is remembered
 * outside the widgets and so outlives a rebuild.
 */
#include "app/history/panels/history_report_panel.h"

#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/history_screen_controller.h"
#include "app/history/panels/history_panel.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/history/records/gauge_time.h"
#include "app/map_tools/map_tools_json.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Used for a band whose colour is missing or is not six hex digits.
const QColor kDefaultBand(0xFFDC3545);

QLabel *wrappedLabel(const QString &value, qreal points)
{
    auto *label = new QLabel(value);
    // Report texts come from data, so they are shown literally; automatic detection could treat
    // some of them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    return label;
}

QPushButton *iconOutlinedButton(const QString &icon, const QString &label, const QString &key)
{
    auto *button = new QPushButton(historyThemedIcon(icon, 18), label);
    button->setObjectName(key);
    return button;
}

QWidget *card(QWidget *content)
{
    auto *frame = new QFrame;
    frame->setObjectName(u"history-report-card"_s);
    // The selector names the frame, which keeps the background and rounded corners from being
    // applied to the widgets inside the card.
    frame->setStyleSheet(u"#history-report-card { background: rgba(127, 127, 127, 30);"
                         " border-radius: 12px; }"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 6, 8, 6);
    column->addWidget(content);
    return frame;
}

QWidget *progress()
{
    auto *bar = new QProgressBar;
    bar->setObjectName(u"history-report-progress"_s);
    // An equal minimum and maximum of 0 puts the bar in its busy state, as no percentage is known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

QColor bandColour(const QJsonValue &value)
{
    // Accepts "#ff8800" and "ff8800"; a name such as "red" or the short form "#fff" falls back to
    // the default. The pattern is static so it is compiled once, not for each band.
    static const QRegularExpression hex(u"^#?[0-9a-fA-F]{6}$"_s);
    const QString text = historyPanelText(value);
    return hex.match(text).hasMatch() ? mapColour(QJsonValue(text)) : kDefaultBand;
}

// A legend item: a square of the band's colour and its name, announced as
// one.
QWidget *band(const QString &name, const QJsonValue &colour)
{
    auto *item = new QWidget;
    item->setObjectName(u"history-speeding-band"_s);
    item->setAccessibleName(u"Speeding severity: "_s + name);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *swatch = new QLabel;
    swatch->setFixedSize(10, 10);
    // name() writes the colour as #RRGGBB, a form the style sheet can read.
    swatch->setStyleSheet(u"background: %1;"_s.arg(bandColour(colour).name()));
    row->addWidget(swatch, 0, Qt::AlignVCenter);
    QLabel *label = wrappedLabel(name, 12);
    QPalette palette = label->palette();
    QColor muted = palette.color(QPalette::WindowText);
    // The label's own text colour is faded to 66% instead of using a fixed grey, so the legend
    // follows the palette in use.
    muted.setAlphaF(0.66f);
    palette.setColor(QPalette::WindowText, muted);
    label->setPalette(palette);
    row->addWidget(label, 1);
    return item;
}

// A row that calls back when clicked.
class TapRow : public QFrame
{
public:
    explicit TapRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        // The hand cursor appears only when there is something to call, so a row without a
        // callback does not look clickable.
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must happen inside the row, so pressing and then dragging away cancels the
        // tap. The callback may lead to a rebuild that drops this row; deletion is deferred there,
        // which keeps the row alive for the base class call that follows.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Finds the record an event belongs to. An exact id match wins; when the id is absent or not in
// the loaded history, the record nearest to the event's time is used instead. Null means that the
// time could not be read or that the nearest lookup found nothing. The pointer refers to one of
// the history's records and does not own it.
const AssetHistoryRecord *linkedRecord(const AssetHistory &history, const QJsonObject &event)
{
    if (const std::optional<QString> id = historyText(event.value(u"record_id"))) {
        for (const AssetHistoryRecord &record : history.records()) {
            if (record.id() == *id)
                return &record;
        }
    }
    const std::optional<HistoryInstant> time = historyParseTime(event.value(u"record_time"));
    return time ? HistoryScreenController::nearestRecord(history, *time) : nullptr;
}

} // namespace

HistoryReportPanel::HistoryReportPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"history-report"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

// Destroying the stored HistoryPanelInputs needs its complete type, which the include of
// history_panel.h provides here.
HistoryReportPanel::~HistoryReportPanel() = default;

// Accepts two shapes: an analysis that nests the report under its name, as in {"speeding":
// {"state": "ready"}}, and one that is itself the report, recognised by its own "state" key.
// Anything else gives an empty object, which rebuild() treats as a report still awaited.
QJsonObject HistoryReportPanel::section(const std::optional<QJsonObject> &analysis,
                                        const QString &name)
{
    if (!analysis)
        return {};
    const QJsonValue own = analysis->value(name);
    if (own.isObject())
        return own.toObject();
    return analysis->contains(u"state") ? *analysis : QJsonObject();
}

// Gives the legend's band names in display order. The "band_order" list decides when it is an
// array, even an empty one; otherwise the colour map's keys are used, in key order. Blank names
// and names without a colour entry are dropped: order ["low", "high"] with a colour only for
// "high" gives just "high".
QStringList HistoryReportPanel::speedingBands(const QJsonObject &section)
{
    const QJsonObject colours = section.value(u"band_colours").toObject();
    const QJsonValue order = section.value(u"band_order");
    QJsonArray candidates;
    if (order.isArray())
        candidates = order.toArray();
    else
        candidates = QJsonArray::fromStringList(colours.keys());
    QStringList bands;
    for (const QJsonValue &candidate : candidates) {
        if (candidate.isString() && !candidate.toString().trimmed().isEmpty()
            && colours.contains(candidate.toString()))
            bands << candidate.toString();
    }
    return bands;
}

void HistoryReportPanel::setInputs(const HistoryPanelInputs &inputs)
{
    const HistoryPanelInputs *old = m_inputs.get();
    // Compares only what the widgets are built from, and must run before m_inputs is replaced
    // because old points into it. The has_value comparison has to precede sameAs: once both sides
    // agree, a present old history guarantees that the new one can be dereferenced. A field that
    // starts to affect the display must be added here, or its changes will not appear.
    const bool same = old && old->type == inputs.type
        && old->history.has_value() == inputs.history.has_value()
        && (!old->history || old->history->sameAs(*inputs.history))
        && old->analysis.analysis == inputs.analysis.analysis
        && old->analysis.analysisLoading == inputs.analysis.analysisLoading
        && old->analysis.analysisError == inputs.analysis.analysisError
        && old->analysis.speedingOnly == inputs.analysis.speedingOnly;
    // Stored even when nothing visible changed, since the callbacks may be new ones and the
    // handlers read them from here.
    m_inputs = std::make_unique<HistoryPanelInputs>(inputs);
    if (!same)
        rebuild();
}

void HistoryReportPanel::rebuild()
{
    const HistoryAnalysisInputs &analysis = m_inputs->analysis;
    const bool speeding = m_inputs->type == HistoryPanelType::speeding;
    const QJsonObject shown
        = section(analysis.analysis, speeding ? u"speeding"_s : u"driver_behaviour"_s);
    const QString title = speeding ? u"Speeding"_s : u"Driver behaviour"_s;
    QList<QWidget *> children;
    const QString state = shown.value(u"state").toString();
    // An error takes precedence over any report that is also present.
    if (analysis.analysisError) {
        children << HistoryPanel::heading(title) << HistoryPanel::hint(*analysis.analysisError);
        QPushButton *retry
            = iconOutlinedButton(u"refresh"_s, u"Retry report"_s, u"history-report-retry"_s);
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_inputs->analysis.retryAnalysis)
                m_inputs->analysis.retryAnalysis();
        });
        // The loading flag is not consulted here, so a report that is already there stays on
        // screen while a newer one loads. An empty section or the state "pending" goes to
        // waiting() instead.
        children << retry;
    } else if (!shown.isEmpty() && state != u"pending") {
        if (state == u"ready") {
            children = speeding ? speedingReport(shown) : driverReport(shown);
        } else {
            // Every state other than "ready" and "pending" lands here, including a missing one,
            // and shows the report's own message if it has one.
            const QString message = historyPanelText(shown.value(u"message"));
            children << HistoryPanel::heading(title)
                     << HistoryPanel::empty(message.isEmpty()
                                                ? u"This report is unavailable for the selected "
                                                  "asset or range."_s
                                                : message);
        }
    } else {
        children << waiting(shown);
    }
    int scrolled = 0;
    // The list is held as a plain widget, so the cast finds out whether it scrolls; with no list
    // yet, the position stays 0.
    if (auto *old = qobject_cast<QScrollArea *>(m_list.data()))
        scrolled = old->verticalScrollBar()->value();
    // The old list goes once the event loop turns: one of its buttons may
    // be what asked for the new one.
    if (m_list) {
        // Taken out of the layout and hidden at once, so the old list does not take up space
        // beside the new one until it is deleted.
        m_layout->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = HistoryPanel::list(children);
    m_layout->addWidget(m_list);
    if (auto *shownList = qobject_cast<QScrollArea *>(m_list.data()))
        shownList->verticalScrollBar()->setValue(scrolled);
}

// Covers three cases: a load in progress, a report the server marks as pending, and no report at
// all. The message sent with the report wins over the built-in texts.
QList<QWidget *> HistoryReportPanel::waiting(const QJsonObject &shown)
{
    const HistoryAnalysisInputs &analysis = m_inputs->analysis;
    const bool loading = analysis.analysisLoading;
    QList<QWidget *> children {HistoryPanel::heading(
        m_inputs->type == HistoryPanelType::speeding ? u"Speeding"_s : u"Driver behaviour"_s)};
    // Pending without loading shows both the progress bar and the refresh button, because the
    // server is still working but no request is running here.
    if (loading || shown.value(u"state").toString() == u"pending")
        children << progress();
    QString message = historyPanelText(shown.value(u"message"));
    if (message.isEmpty())
        message = loading ? u"Loading report for the selected range…"_s
                          : u"This report is not available yet."_s;
    QWidget *hint = HistoryPanel::hint(message);
    hint->setObjectName(u"history-report-hint"_s);
    children << hint;
    // Hidden during a load, so a second request cannot be started from this button while one is
    // running.
    if (!loading) {
        QPushButton *refresh
            = iconOutlinedButton(u"refresh"_s, u"Refresh report"_s, u"history-report-refresh"_s);
        connect(refresh, &QPushButton::clicked, this, [this] {
            if (m_inputs->analysis.retryAnalysis)
                m_inputs->analysis.retryAnalysis();
        });
        children << refresh;
    }
    return children;
}

// Lists the report from top to bottom: status, figures, filter button, legend, trips and closing
// notes. The order in which children are appended is the order on screen, and optional parts are
// left out when their data is blank.
QList<QWidget *> HistoryReportPanel::speedingReport(const QJsonObject &shown)
{
    QList<QWidget *> children {HistoryPanel::heading(u"Speeding"_s)};
    if (const QString status = historyPanelText(shown.value(u"status_label")); !status.isEmpty())
        children << HistoryPanel::hint(status);
    HistoryFieldList fields;
    fields.set(u"Limit"_s, historyPanelNumber(shown.value(u"limit_kmh")) + u" km/h"_s);
    if (const QString rule = historyPanelText(shown.value(u"rule_name")); !rule.isEmpty())
        fields.set(u"Rule"_s, rule);
    if (const QString source = historyPanelText(shown.value(u"limit_source")); !source.isEmpty())
        fields.set(u"Limit source"_s, historyPanelHumanize(source));
    // Only an absent or null tolerance hides the row; a tolerance of 0 is a real setting and reads
    // "0 km/h".
    const QJsonValue tolerance = shown.value(u"dead_band_kmh");
    if (!tolerance.isUndefined() && !tolerance.isNull())
        fields.set(u"Tolerance"_s, historyPanelNumber(tolerance) + u" km/h"_s);
    const QJsonObject summary = shown.value(u"summary").toObject();
    fields.set(u"Trips assessed"_s, historyPanelText(summary.value(u"trips_total")));
    fields.set(u"Speeding trips"_s, historyPanelText(summary.value(u"speeding_trips")));
    fields.set(u"Time over limit"_s, historyPanelSeconds(summary.value(u"time_over_s")));
    fields.set(u"Maximum speed"_s, historyPanelNumber(summary.value(u"peak_speed")) + u" km/h"_s);
    fields.set(u"Maximum over limit"_s,
               historyPanelNumber(summary.value(u"peak_over")) + u" km/h"_s);
    // Likewise, 0 is shown as "0%", while a missing share leaves the row out.
    const QJsonValue share = summary.value(u"speeding_pct");
    if (!share.isUndefined() && !share.isNull())
        fields.set(u"Trips with speeding"_s, historyPanelNumber(share) + u"%"_s);
    children << HistoryPanel::fieldCard(fields);
    if (shown.value(u"ignition_unreliable").toBool())
        children << HistoryPanel::hint(u"Ignition is unreliable for this tracker. The report uses "
                                       "the server’s movement-based trip assessment."_s);
    // The button names what the next click does, not the current state. The flag belongs to the
    // screen: a click only calls back, and the label changes once setInputs() arrives with the new
    // value.
    const bool only = m_inputs->analysis.speedingOnly;
    QPushButton *toggle = iconOutlinedButton(only ? u"layers"_s : u"filter_alt"_s,
                                             only ? u"Show everything"_s : u"Show only speeding"_s,
                                             u"history-speeding-only-toggle"_s);
    connect(toggle, &QPushButton::clicked, this, [this] {
        if (m_inputs->analysis.toggleSpeedingOnly)
            m_inputs->analysis.toggleSpeedingOnly();
    });
    // The row and its stretch keep the button at its natural width instead of letting it fill the
    // column.
    auto *toggleRow = new QWidget;
    auto *toggleLayout = new QHBoxLayout(toggleRow);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->addWidget(toggle);
    toggleLayout->addStretch(1);
    children << toggleRow;
    if (const QStringList bands = speedingBands(shown); !bands.isEmpty()) {
        auto *legend = new QWidget;
        legend->setObjectName(u"history-speeding-legend"_s);
        auto *wrap = new CVWrapLayout(16, 8, legend);
        // speedingBands() returns only names found in this map, so each lookup below has an entry;
        // an entry that is not a usable colour gets the default.
        const QJsonObject colours = shown.value(u"band_colours").toObject();
        for (const QString &name : bands)
            wrap->addWidget(band(name, colours.value(name)));
        children << legend;
    }
    children << HistoryPanel::heading(u"Trip assessment"_s);
    const QList<QJsonObject> trips = historyPanelMaps(shown.value(u"trips"));
    if (trips.isEmpty())
        children << HistoryPanel::hint(u"No trips to assess in this range."_s);
    // The index is passed along for the trip's number in its title.
    for (int i = 0; i < trips.size(); ++i)
        children << speedingTrip(trips[i], i);
    if (shown.value(u"truncated").toBool())
        children << HistoryPanel::hint(u"This report reached its record limit. Choose a shorter "
                                       "range to review every trip."_s);
    children << HistoryPanel::hint(
        u"Speed limits and assessments use the same configured rules as the web report."_s);
    return children;
}

// Builds one collapsible trip: a checkable header with title and totals, above details that list
// the stretches and end with a button for the map.
QWidget *HistoryReportPanel::speedingTrip(const QJsonObject &trip, int position)
{
    const QList<QJsonObject> stretches = historyPanelMaps(trip.value(u"stretches"));
    const bool outside = trip.value(u"trip_type").toString() == u"outside_trips";
    // Type, start and end together identify the trip across rebuilds. The list position would not
    // do, since a changed range can move a trip to another row. Two trips equal in all three
    // values share one opened state.
    const QString identity = QStringList {historyText(trip.value(u"trip_type")).value_or(QString()),
                                          historyText(trip.value(u"start")).value_or(QString()),
                                          historyText(trip.value(u"end")).value_or(QString())}
                                 .join(u':');
    auto *content = new QWidget;
    content->setObjectName(u"history-speeding-trip-card:"_s + identity);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QToolButton;
    header->setObjectName(u"history-speeding-trip-toggle"_s);
    header->setCheckable(true);
    header->setAutoRaise(true);
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setStyleSheet(u"QToolButton { text-align: left; }"_s);
    // The number is the place in the whole list, counting entries outside a trip: with such an
    // entry second, the titles run "Trip 1", "Outside a recorded trip", "Trip 3".
    const QString title
        = (outside ? u"Outside a recorded trip"_s : u"Trip "_s + QString::number(position + 1))
        + u" · "_s + historyPanelRange(trip.value(u"start"), trip.value(u"end"));
    const QString subtitle = historyPanelNumber(trip.value(u"distance_km")) + u" km · "_s
        + historyPanelSeconds(trip.value(u"duration_s"));
    const bool expanded = m_expanded.contains(u"history-speeding-trip:"_s + identity);
    header->setText(title + u'\n' + subtitle);
    // Set before the toggled signal is connected, so restoring the opened state does not run the
    // handler.
    header->setChecked(expanded);
    header->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    column->addWidget(header);
    auto *details = new QWidget;
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(8, 0, 0, 0);
    if (stretches.isEmpty())
        detailsColumn->addWidget(
            HistoryPanel::hint(u"No speeding stretches recorded for this trip."_s));
    for (const QJsonObject &stretch : stretches)
        detailsColumn->addWidget(speedingStretch(stretch));
    // Without stretches there is nothing to draw as speeding, so the button selects the record
    // nearest to the trip's start instead. It is left out if the start cannot be read, no history
    // is loaded or no record is found.
    if (stretches.isEmpty()) {
        const std::optional<HistoryInstant> start = historyParseTime(trip.value(u"start"));
        const AssetHistoryRecord *record = start && m_inputs->history
            ? HistoryScreenController::nearestRecord(*m_inputs->history, *start)
            : nullptr;
        if (record) {
            QPushButton *show = iconOutlinedButton(u"place"_s, u"Show trip start"_s,
                                                   u"history-speeding-trip-start"_s);
            show->setFlat(true);
            connect(show, &QPushButton::clicked, this, [this, record] {
                if (m_inputs->selectRecord)
                    m_inputs->selectRecord(record);
            });
            detailsColumn->addWidget(show, 0, Qt::AlignLeft);
        }
    } else {
        QPushButton *show = iconOutlinedButton(u"route"_s, u"Show speeding on map"_s,
                                               u"history-speeding-trip-show"_s);
        show->setFlat(true);
        // The trip is captured by value because the reference points into a list that is gone once
        // the report has been built.
        connect(show, &QPushButton::clicked, this, [this, trip] {
            if (m_inputs->analysis.showSpeedingTrip)
                m_inputs->analysis.showSpeedingTrip(trip);
        });
        detailsColumn->addWidget(show, 0, Qt::AlignLeft);
    }
    details->setVisible(expanded);
    column->addWidget(details);
    const QString key = u"history-speeding-trip:"_s + identity;
    // Toggling updates the set and this card's own widgets directly. No rebuild is needed, and the
    // next one finds the key in m_expanded and opens the trip again.
    connect(header, &QToolButton::toggled, this, [this, header, details, key](bool on) {
        if (on)
            m_expanded.insert(key);
        else
            m_expanded.remove(key);
        header->setArrowType(on ? Qt::UpArrow : Qt::DownArrow);
        details->setVisible(on);
    });
    return card(content);
}

QWidget *HistoryReportPanel::speedingStretch(const QJsonObject &stretch)
{
    const QJsonObject event {{u"record_time"_s, stretch.value(u"start")},
                             {u"record_id"_s, stretch.value(u"peak_record_id")}};
    const QString name = historyPanelText(stretch.value(u"band"));
    // The coloured label is added only for a named band; without a name the tile has just its two
    // lines of text.
    QWidget *detail = name.isEmpty() ? nullptr : band(name, stretch.value(u"colour"));
    return eventTile(event, historyPanelRange(stretch.value(u"start"), stretch.value(u"end")),
                     u"Peak "_s + historyPanelNumber(stretch.value(u"peak_speed")) + u" km/h · "_s
                         + historyPanelNumber(stretch.value(u"peak_over")) + u" km/h over"_s,
                     detail, [this, stretch] {
                         if (m_inputs->analysis.showSpeedingStretch)
                             m_inputs->analysis.showSpeedingStretch(stretch);
                     });
}

// Builds a clickable row for a speeding stretch or a driver event. A callback passed in takes
// precedence; without one, the row selects the record linked to the event, and with neither it is
// plain text without a location icon. The row takes over detail, which may be null.
QWidget *HistoryReportPanel::eventTile(const QJsonObject &event, const QString &title,
                                       const QString &subtitle, QWidget *detail,
                                       std::function<void()> onTap)
{
    const AssetHistoryRecord *record
        = m_inputs->history ? linkedRecord(*m_inputs->history, event) : nullptr;
    if (!onTap && record) {
        onTap = [this, record] {
            if (m_inputs->selectRecord)
                m_inputs->selectRecord(record);
        };
    }
    // Must be read before the callback is moved into the row, after which onTap can no longer be
    // relied on to tell.
    const bool linked = onTap != nullptr;
    auto *row = new TapRow(std::move(onTap));
    row->setObjectName(u"history-report-event"_s);
    row->setProperty("linked", linked);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *heading = wrappedLabel(title, 13);
    QFont semibold = heading->font();
    semibold.setWeight(QFont::DemiBold);
    heading->setFont(semibold);
    texts->addWidget(heading);
    texts->addWidget(HistoryPanel::hint(subtitle));
    if (detail) {
        texts->addSpacing(4);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    if (linked) {
        auto *icon = new QLabel;
        icon->setObjectName(u"history-report-event-location"_s);
        // Drawn in the row's text colour so that the icon matches the palette.
        icon->setPixmap(
            historyIcon(u"place"_s, row->palette().color(QPalette::WindowText), 18).pixmap(18));
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    return row;
}

// Lists the overall score first, then a card for each driver, a summary by event code and the
// single events.
QList<QWidget *> HistoryReportPanel::driverReport(const QJsonObject &shown)
{
    QList<QWidget *> children {HistoryPanel::heading(u"Driver behaviour"_s)};
    HistoryFieldList summary;
    summary.set(u"Score"_s, historyPanelNumber(shown.value(u"score")));
    summary.set(u"Events"_s, historyPanelText(shown.value(u"total_events")));
    summary.set(u"Days assessed"_s, historyPanelText(shown.value(u"days")));
    children << HistoryPanel::fieldCard(summary)
             << HistoryPanel::hint(u"Scores are weighted events per day. Lower scores mean fewer "
                                   "or less severe recorded events."_s);
    // A missing or malformed driver list yields no entries, so the loop adds no cards.
    for (const QJsonObject &driver : historyPanelMaps(shown.value(u"drivers"))) {
        HistoryFieldList fields;
        fields.set(u"Driver"_s, historyPanelText(driver.value(u"name")));
        fields.set(u"Score"_s, historyPanelNumber(driver.value(u"score")));
        fields.set(u"Events"_s, historyPanelText(driver.value(u"total_events")));
        children << HistoryPanel::fieldCard(fields);
    }
    // The heading appears only when there are codes to list, whereas the events section further
    // down keeps its heading and says when it is empty.
    if (const QList<QJsonObject> codes = historyPanelMaps(shown.value(u"codes"));
        !codes.isEmpty()) {
        children << HistoryPanel::heading(u"Event summary"_s);
        for (const QJsonObject &code : codes) {
            HistoryFieldList fields;
            fields.set(u"Event"_s, historyPanelText(code.value(u"label")));
            fields.set(u"Count"_s, historyPanelText(code.value(u"count")));
            fields.set(u"Weight"_s, historyPanelText(code.value(u"weight")));
            children << HistoryPanel::fieldCard(fields);
        }
    }
    children << HistoryPanel::heading(u"Events"_s);
    const QList<QJsonObject> events = historyPanelMaps(shown.value(u"events"));
    if (events.isEmpty())
        children << HistoryPanel::hint(u"No driver behaviour events in this range."_s);
    for (const QJsonObject &event : events) {
        // A time that can be read is shown in local form; otherwise the event's "timestamp" text
        // is shown as it came.
        const std::optional<HistoryInstant> time = historyParseTime(event.value(u"record_time"));
        QString subtitle
            = time ? historyPanelDateTime(*time) : historyPanelText(event.value(u"timestamp"));
        const QJsonValue speed = event.value(u"speed");
        // A recorded speed of 0 is kept, so an event at standstill still reads "0 km/h".
        if (!speed.isUndefined() && !speed.isNull())
            subtitle += u" · "_s + historyPanelNumber(speed) + u" km/h"_s;
        // The empty callback lets eventTile() link the row to the event's own record, by id or
        // else by time.
        children << eventTile(event, historyPanelText(event.value(u"label")), subtitle, nullptr,
                              {});
    }
    if (shown.value(u"truncated").toBool())
        children << HistoryPanel::hint(u"This report reached its event limit. Choose a shorter "
                                       "range to review all events."_s);
    return children;
}
