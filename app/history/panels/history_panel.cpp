/*
 * Hosts one history view at a time and swaps it as the chosen type changes. Calls to show are
 * routed by type: the larger views are kept and given new inputs while they stay on screen, and
 * the simple pages are built again when their history or selection changes. Views the panel makes
 * go through place, which deletes the one before. Widgets lent by the caller are tracked
 * separately and are hidden and handed back, never deleted by a swap.
 */
#include "app/history/panels/history_panel.h"

#include "app/config/environment_storage.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/data_list/history_data_list.h"
#include "app/history/graph/history_usage_graph.h"
#include "app/history/panels/history_gauges_view.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/history/panels/history_report_panel.h"
#include "app/history/trips/history_trips_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *textLabel(const QString &value, qreal points, QWidget *parent = nullptr)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    return label;
}

// Fades the text by lowering the alpha of the label's own colour, so it follows a light or dark
// palette. The colour is read once, at the call, and then belongs to this label.
void muted(QLabel *label)
{
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.66f);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

struct AssetField
{
    const char16_t *key;
    const char16_t *label;
};

// Keys of the asset's JSON with the captions they are shown under. assetDetails looks them up in
// this order and leaves out those with blank values, so a key that few assets carry costs no empty
// row.
constexpr AssetField kAssetFields[] = {
    {u"manufacturer", u"Manufacturer"},
    {u"make", u"Make"},
    {u"model", u"Model"},
    {u"registration", u"Registration"},
    {u"registration_number", u"Registration number"},
    {u"vin", u"VIN"},
    {u"imei", u"Tracker IMEI"},
    {u"asset_type_name", u"Asset type"},
    {u"site_name", u"Site"},
    {u"client_name", u"Client"},
};

// Trims before testing, so a value of spaces adds no row and "  Ford " is shown as "Ford".
void setIfNotBlank(HistoryFieldList &fields, const QString &label, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        fields.set(label, trimmed);
}

} // namespace

HistoryPanel::HistoryPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"history-panel-host"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

// Types with a lasting view are handled first and return, so they receive every change of inputs,
// such as a new replay time. What remains below is pages that are rebuilt as a whole.
void HistoryPanel::show(const HistoryPanelInputs &inputs)
{
    if (inputs.type == HistoryPanelType::usageGraph) {
        showUsageGraph(inputs);
        return;
    }
    if (inputs.type == HistoryPanelType::dataList) {
        showDataList(inputs);
        return;
    }
    if (inputs.type == HistoryPanelType::gauges) {
        showGauges(inputs);
        return;
    }
    if (inputs.type == HistoryPanelType::canbusLogs) {
        showCanLogs(inputs);
        return;
    }
    if (inputs.type == HistoryPanelType::trips) {
        showTrips(inputs);
        return;
    }
    if (inputs.type == HistoryPanelType::driverBehaviour
        || inputs.type == HistoryPanelType::speeding) {
        showReport(inputs);
        return;
    }
    // Two absent histories count as the same. The first half of the test ensures that when
    // m_history is set, inputs.history is too, so it can be dereferenced.
    const bool sameHistory = m_history.has_value() == inputs.history.has_value()
        && (!m_history || m_history->sameAs(*inputs.history));
    // An unchanged page is left alone, which keeps its scroll position and any selected text.
    // Trips and stops always go on, because their content widget can change while history and
    // selection stay the same; borrow does nothing if it is the same widget.
    if (m_type == inputs.type && sameHistory && m_record == inputs.selectedRecord
        && inputs.type != HistoryPanelType::tripsAndStops
        && inputs.type != HistoryPanelType::speeding)
        return;
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    switch (inputs.type) {
    case HistoryPanelType::assetDetails:
        place(assetDetails(inputs));
        return;
    case HistoryPanelType::dataPoint:
        place(dataPoint(inputs));
        return;
    case HistoryPanelType::tripsAndStops:
        if (!inputs.tripsAndStopsContent) {
            place(empty(u"No trips or stops for this period."_s));
            return;
        }
        borrow(inputs.tripsAndStopsContent);
        return;
    default:
        place(nullptr);
        return;
    }
}

void HistoryPanel::showUsageGraph(const HistoryPanelInputs &inputs)
{
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    if (!inputs.history) {
        place(empty(u"No numeric readings to graph in this range."_s));
        return;
    }
    // The graph is made again only when another view has taken its place. Its callbacks are handed
    // over here once; later calls update the expanded state, the history and the time, so the
    // callbacks must stay usable for as long as the graph is shown.
    if (!m_usageGraph || m_view != m_usageGraph) {
        auto *graph = new HistoryUsageGraph({inputs.selectRecord, inputs.replayRange});
        place(graph);
        m_usageGraph = graph;
    }
    m_usageGraph->setExpanded(inputs.graphExpanded, inputs.toggleGraphExpanded);
    m_usageGraph->show(*inputs.history, inputs.time);
}

void HistoryPanel::showDataList(const HistoryPanelInputs &inputs)
{
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    if (!inputs.history) {
        place(empty(u"No records match this search."_s));
        return;
    }
    // A list already on screen is reused, so an update does not replace the widget the user is
    // working in. The support directory is passed as a function and is looked up when the list
    // calls it.
    if (!m_dataList || m_view != m_dataList) {
        auto *list = new HistoryDataList(
            {.selectRecord = inputs.selectRecord,
             .accountNamespace = inputs.accountNamespace,
             .supportDirectory = [] { return environmentSupportDirectory(); }});
        place(list);
        m_dataList = list;
    }
    m_dataList->setExpanded(inputs.dataListExpanded, inputs.toggleDataListExpanded);
    m_dataList->show(*inputs.history, inputs.selectedRecord, inputs.filteredRecords);
}

void HistoryPanel::showGauges(const HistoryPanelInputs &inputs)
{
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    if (!m_gauges || m_view != m_gauges) {
        auto *gauges = new HistoryGaugesView;
        place(gauges);
        m_gauges = gauges;
    }
    m_gauges->show(inputs.history.value_or(AssetHistory(std::vector<AssetHistoryRecord>())),
                   inputs.asset.json(), inputs.history ? inputs.time : std::nullopt);
}

void HistoryPanel::showCanLogs(const HistoryPanelInputs &inputs)
{
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    if (!m_canLogs || m_view != m_canLogs) {
        auto *logs = new HistoryCanLogsView(inputs.selectRecord);
        place(logs);
        m_canLogs = logs;
    }
    // An absent history is passed as an empty one, so the log view itself shows its message that
    // the range has no CAN records.
    m_canLogs->show(inputs.history.value_or(AssetHistory(std::vector<AssetHistoryRecord>())));
}

void HistoryPanel::showTrips(const HistoryPanelInputs &inputs)
{
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    if (!m_trips || m_view != m_trips) {
        auto *trips = new HistoryTripsView;
        place(trips);
        m_trips = trips;
    }
    m_trips->setInputs(inputs);
}

void HistoryPanel::showReport(const HistoryPanelInputs &inputs)
{
    // Compared before m_type is overwritten. Driver behaviour and speeding share one widget class,
    // so the pointer alone cannot tell a switch between them, and each switch gets a new report.
    const bool sameType = m_type == inputs.type;
    m_type = inputs.type;
    m_history = inputs.history;
    m_record = inputs.selectedRecord;
    // This has to come before the limit row is added: place gives back any borrowed widget and
    // would hide the row again.
    if (!m_report || m_view != m_report || !sameType) {
        auto *report = new HistoryReportPanel;
        place(report);
        m_report = report;
    }
    // The speeding view's limit row stands above its report.
    QWidget *limit = inputs.speedingControls;
    // The row is inserted at index 0 to stand above the report placed before it. Recording it in
    // m_borrowed stops repeated calls from inserting it again and lets the next place hand it
    // back.
    if (inputs.type == HistoryPanelType::speeding && limit && m_borrowed != limit) {
        m_borrowed = limit;
        limit->setParent(this);
        m_layout->insertWidget(0, limit);
        limit->show();
    }
    m_report->setInputs(inputs);
}

// Shows a widget that belongs to the caller. Asking for the one already shown returns early, since
// place would hide it first. The explicit show at the end is needed because QWidget::setParent
// hides a widget when its parent changes.
void HistoryPanel::borrow(QWidget *view, Qt::Alignment alignment)
{
    if (m_borrowed == view)
        return;
    place(nullptr);
    m_borrowed = view;
    view->setParent(this);
    m_layout->addWidget(view, 0, alignment);
    view->show();
}

// The single point where views change. A borrowed widget is taken out of the layout and hidden,
// but it lives on with this panel as its parent. The panel's own view is deleted at once, so
// pointers to it are invalid afterwards. Passing null leaves the panel empty, which borrow uses to
// clear the way.
void HistoryPanel::place(QWidget *view)
{
    if (m_borrowed) {
        m_layout->removeWidget(m_borrowed);
        m_borrowed->hide();
        m_borrowed.clear();
    }
    delete m_view;
    m_view = view;
    if (view)
        m_layout->addWidget(view);
}

QWidget *HistoryPanel::assetDetails(const HistoryPanelInputs &inputs)
{
    HistoryFieldList asset;
    setIfNotBlank(asset, u"Reference"_s, inputs.asset.reference());
    setIfNotBlank(asset, u"Name"_s, inputs.asset.name());
    setIfNotBlank(asset, u"Serial number"_s, inputs.asset.serialNumber());
    for (const AssetField &field : kAssetFields) {
        setIfNotBlank(asset, QString::fromUtf16(field.label),
                      historyPanelText(inputs.asset.json().value(QStringView(field.key))));
    }
    HistoryFieldList selected;
    // Gives the reference below something to bind to when there is no history, so the count reads
    // 0 and the records need no copy.
    static const std::vector<AssetHistoryRecord> none;
    const std::vector<AssetHistoryRecord> &records
        = inputs.history ? inputs.history->records() : none;
    selected.set(u"Records"_s, QString::number(records.size()));
    selected.set(u"Trips"_s,
                 QString::number(inputs.history ? inputs.history->summaryTrips().size() : 0));
    // front and back are undefined on an empty vector. Taking them as From and To relies on the
    // records being in time order.
    if (!records.empty()) {
        selected.set(u"From"_s, historyPanelDateTime(records.front().time()));
        selected.set(u"To"_s, historyPanelDateTime(records.back().time()));
    }
    // The cards are made without a parent; list puts them in a layout, which gives them one.
    QList<QWidget *> children {heading(u"Asset details"_s), fieldCard(asset),
                               heading(u"Selected history"_s), fieldCard(selected)};
    if (inputs.selectedRecord) {
        children << heading(u"Selected location"_s)
                 << fieldCard(historyPanelRecordSummary(*inputs.selectedRecord));
    } else {
        children << hint(u"Select a record or use Replay to inspect a location."_s);
    }
    children << hint(u"Asset details describe the asset. Readings below and in the other tabs "
                     "come from the selected history range."_s);
    return list(children);
}

QWidget *HistoryPanel::dataPoint(const HistoryPanelInputs &inputs)
{
    const AssetHistoryRecord *record = inputs.selectedRecord;
    if (!record)
        return empty(u"Select a data row, a chart location, or a time on the replay timeline."_s);
    HistoryFieldList tracker;
    // The flattened list is held in a local variable so that it outlives the loop over its fields.
    const HistoryFieldList flat = historyPanelFlatten(record->properties());
    for (const auto &[label, value] : flat.fields())
        tracker.set(historyPanelHumanize(label), value);
    return list({heading(u"Selected data point"_s), fieldCard(historyPanelRecordSummary(*record)),
                 heading(u"Tracker fields"_s), fieldCard(tracker)});
}

// Equal stretches above and below keep the icon and message in the middle, and the scroll area
// keeps a long message reachable in a low panel.
QWidget *HistoryPanel::empty(const QString &message)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"history-panel-empty"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(
        historyIcon(u"info_outline"_s, scroll->palette().color(QPalette::WindowText), 30)
            .pixmap(30));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel *label = textLabel(message, 12);
    label->setAlignment(Qt::AlignCenter);
    muted(label);
    layout->addWidget(label);
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

// Takes over the given widgets: the layout makes them children of the column, and the scroll area
// then owns the column, so deleting the returned widget deletes them all.
QWidget *HistoryPanel::list(const QList<QWidget *> &children)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"history-panel-list"_s);
    scroll->setWidgetResizable(true);
    // Values wrap to the column instead of running past it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(10);
    for (QWidget *child : children)
        layout->addWidget(child);
    // Takes up the spare height, so a few short cards stay together at the top instead of
    // spreading out.
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

QWidget *HistoryPanel::heading(const QString &value)
{
    QLabel *label = textLabel(value, 16);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QWidget *HistoryPanel::hint(const QString &value)
{
    QLabel *label = textLabel(value, 12);
    muted(label);
    return label;
}

QWidget *HistoryPanel::fieldCard(const HistoryFieldList &fields)
{
    auto *card = new QFrame;
    card->setObjectName(u"history-field-card"_s);
    // The selector names this object, so the background and rounded corners apply to the card and
    // not to the labels inside it.
    card->setStyleSheet(u"#history-field-card { background: rgba(127, 127, 127, 30);"
                        " border-radius: 12px; }"_s);
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(12);
    // Captions and values share the width 4 to 6, so the columns of separate cards line up at the
    // same width. Both cells are aligned to the top, which keeps a caption beside the first line
    // of a value that wraps.
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 6);
    int row = 0;
    for (const auto &[label, value] : fields.fields()) {
        QLabel *name = textLabel(label, 12);
        muted(name);
        QLabel *shown = textLabel(value, 13);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(shown, row, 1, Qt::AlignTop);
        ++row;
    }
    return card;
}
