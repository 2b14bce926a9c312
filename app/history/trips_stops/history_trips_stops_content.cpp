/*
 * Keeps the newest source of the history screen, has its report made on a background worker and
 * hands the result to the panel together with the chosen unit, the filter and the looked-up
 * addresses. Every change takes the same way: setSource(), a finished makeReport(),
 * clearLocations(), an arrived address or a click in the panel changes a member here, then
 * refresh() writes the whole view from the members. A report counts only while its generation
 * number is still the newest, so a slow one can't replace a later one.
 */
#include "app/history/trips_stops/history_trips_stops_content.h"

#include "toolkit/foundation/background_task.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Null without an analysis and undefined when the analysis has no such key. Callers needn't tell
// them apart: toObject() makes an empty object of either, whose "state" matches nothing.
QJsonValue tripsSection(const std::optional<QJsonObject> &analysis)
{
    return analysis ? analysis->value(u"trips") : QJsonValue();
}

QLabel *smallLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

// The hooks are initialised before the look-ups, which copy three of them, so m_hooks has to stay
// declared above m_locations. The onChanged callback runs refresh(), which needs the widgets that
// the body makes.
HistoryTripsStopsContent::HistoryTripsStopsContent(QPointer<LiveMapApi> api, Hooks hooks,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_locations(std::move(api),
                  {.isActive = m_hooks.isActive,
                   .onAuthExpired = m_hooks.onAuthExpired,
                   .onChanged = [this] { refresh(); },
                   .options = m_hooks.locationOptions})
{
    setObjectName(u"history-trips-stops"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_notice = smallLabel(this);
    m_notice->setObjectName(u"history-trips-stops-notice"_s);
    column->addWidget(m_notice);
    m_retry = new QPushButton(u"Retry trip summaries"_s, this);
    m_retry->setObjectName(u"history-trips-stops-retry"_s);
    m_retry->setFlat(true);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_hooks.onRetry)
            m_hooks.onRetry();
    });
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_panel = new HistoryTripsStopsPanel(this);
    column->addWidget(m_panel, 1);
    m_attribution = smallLabel(this);
    m_attribution->setText(u"Search results © Mapbox"_s);
    column->addWidget(m_attribution);
}

// The order of the tests matters: a section that is "ready" but truncated still gets the "too many
// trips" text, and truncation also wins over a running load. A failed or absent analysis ends at
// the last text.
std::optional<QString> HistoryTripsStopsContent::notice(const std::optional<QJsonObject> &analysis,
                                                        bool analysisLoading)
{
    const QJsonObject section = tripsSection(analysis).toObject();
    const bool truncated = section.value(u"truncated").toBool(false);
    if (section.value(u"state") == u"ready"_s && !truncated)
        return std::nullopt;
    if (truncated)
        return u"This period has too many trips. Choose a shorter range for a complete report."_s;
    if (analysisLoading || section.value(u"state") == u"pending"_s)
        return u"Preparing trip summaries. Showing calculated trips from loaded history."_s;
    return u"Showing calculated trips from loaded history."_s;
}

QString HistoryTripsStopsContent::summaryLine(const std::optional<AssetHistory> &history,
                                              const std::optional<QJsonObject> &analysis)
{
    if (!history)
        return u"Location history"_s;
    qsizetype trips = qsizetype(history->summaryTrips().size());
    const QJsonObject section = tripsSection(analysis).toObject();
    if (section.value(u"state") == u"ready"_s) {
        const QJsonValue total = section.value(u"total_items");
        // toInteger() gives 0 for a number with a fraction, so a total of 12.5 fails the
        // comparison and the length of "items" is used instead, while 12 and a true 0 pass.
        if (total.isDouble() && total.toDouble() == double(total.toInteger()))
            trips = total.toInteger();
        else if (section.value(u"items").isArray())
            trips = section.value(u"items").toArray().size();
    }
    return u"%1 %2 · %3 locations"_s.arg(trips)
        .arg(trips == 1 ? u"trip"_s : u"trips"_s)
        .arg(history->positionedRecords().size());
}

void HistoryTripsStopsContent::setSource(HistoryTripsStopsSource source)
{
    m_source = std::move(source);
    const QJsonValue section = tripsSection(m_source.analysis);
    if (!m_source.history) {
        // Makes a report still in the works stale, so that it can't appear after the history has
        // gone.
        ++m_reportGeneration;
        m_report.reset();
        m_reportHistory.reset();
    } else if (!m_reportHistory || !m_reportHistory->sameAs(*m_source.history)
               || m_reportSection != section) {
        // Noted before the report is done: the same source set again while the worker runs then
        // starts no second one.
        m_reportHistory = m_source.history;
        m_reportSection = section;
        // No report of another history meanwhile, for the view nor for an
        // export.
        m_report.reset();
        makeReport(*m_source.history, section);
    }
    refresh();
}

// Weeks of reports make thousands of rows: the report is made off the UI
// thread.
QCoro::Task<> HistoryTripsStopsContent::makeReport(AssetHistory history, QJsonValue section)
{
    // Each start takes the next number. If report 4 is started while 3 is being made, 3 finds the
    // number changed after its wait and is dropped, whichever finishes first.
    const int generation = ++m_reportGeneration;
    const QPointer<HistoryTripsStopsContent> self(this);
    // The worker gets copies of the history and the section and touches no member of the widget,
    // which may change or be destroyed meanwhile.
    QCoro::Task<std::shared_ptr<const HistoryTripsStopsReport>> making
        = runInBackground(backgroundWorkers(), [history, section] {
              return std::make_shared<const HistoryTripsStopsReport>(
                  history, section.isObject() ? std::optional(section.toObject()) : std::nullopt);
          });
    std::shared_ptr<const HistoryTripsStopsReport> report;
    try {
        report = co_await std::move(making);
    } catch (const std::runtime_error &) {
        // Dropped with the pool at exit.
        co_return;
    }
    // The pointer is tested first, as reading the member needs a living widget.
    if (!self || generation != m_reportGeneration)
        co_return;
    m_report = std::move(report);
    refresh();
}

void HistoryTripsStopsContent::clearLocations()
{
    m_locations.clear();
    refresh();
}

void HistoryTripsStopsContent::refresh()
{
    const bool preparing = m_source.history && !m_report;
    const std::optional<QString> text = preparing
        ? std::optional(u"Preparing the trips and stops of this history…"_s)
        : notice(m_source.analysis, m_source.analysisLoading);
    m_notice->setVisible(text.has_value());
    m_notice->setText(text.value_or(QString()));
    // Needs both: complete summaries hide the button even if the failure flag is set.
    m_retry->setVisible(text.has_value() && m_source.analysisFailed);
    m_attribution->setVisible(!m_locations.resolved().isEmpty());
    const QPointer<HistoryTripsStopsContent> self(this);
    m_panel->setInputs({
        .report = m_report,
        .stopsOnly = m_stopsOnly,
        .kilometres = m_kilometres,
        .resolvedLocations = m_locations.resolved(),
        .locationsActive = m_locations.active(),
        .locationsGeneration = m_locations.generation(),
        .onStopsOnlyChanged =
            [self](bool on) {
                if (!self)
                    return;
                // The panel doesn't keep this choice itself; it learns it from the inputs that
                // refresh() sends back.
                self->m_stopsOnly = on;
                self->refresh();
            },
        .onKilometresChanged =
            [self](bool on) {
                if (!self)
                    return;
                self->m_kilometres = on;
                self->refresh();
            },
        .onSelectRow = m_hooks.onSelectRow,
        .onResolveLocation =
            [self](const AssetActivityLocation &location) {
                if (self)
                    self->m_locations.resolve(location);
            },
    });
    // Shown once it has its rows: it makes them as it shows.
    m_panel->setVisible(!preparing);
}
