/*
 * Shows a history's gauges and its CAN log in two independent widgets, each refreshed through its
 * own show call. The gauges view has a timeline built on a background worker and draws it at the
 * latest time asked for, with a generation number deciding which finished build may be used. The
 * log view turns the CAN records into searchable text up front, filters them into a list of record
 * indexes, and makes cards from those indexes. Opened cards are remembered by record index, so
 * they stay open through a new search but not through a new history.
 */
#include "app/history/panels/history_gauges_view.h"

#include "app/gauges/compact_gauges_panel.h"
#include "app/history/controls/history_disclosure.h"
#include "app/history/controls/history_lazy_list.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/panels/history_panel_formats.h"
#include "app/widgets/cv.h"
#include "toolkit/foundation/background_task.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a reading that contains
// markup would be rendered instead of shown as it came.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *centred(const QString &text, QWidget *parent)
{
    QLabel *label = wrapped(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Accepts a map either as a JSON object or as a string holding one. Text that does not parse, and
// any other type, gives an empty object, so callers can look up keys without checking first.
QJsonObject decodedMap(const QJsonValue &value)
{
    if (value.isString())
        return QJsonDocument::fromJson(value.toString().toUtf8()).object();
    return value.toObject();
}

// Finds the closest record by binary search, which relies on the records being in time order. Null
// means there are no records. A tie goes to the earlier one: between records at 10:00 and 10:10,
// 10:05 gives 10:00 and 10:06 gives 10:10. The pointer refers into the history's own records and
// must not outlive them.
const AssetHistoryRecord *nearestRecord(const AssetHistory &history, HistoryInstant time)
{
    const std::vector<AssetHistoryRecord> &records = history.records();
    if (records.empty())
        return nullptr;
    const auto later = std::lower_bound(
        records.begin(), records.end(), time,
        [](const AssetHistoryRecord &record, HistoryInstant at) { return record.time() < at; });
    if (later == records.begin())
        return &*later;
    const auto earlier = std::prev(later);
    if (later == records.end() || time - earlier->time() <= later->time() - time)
        return &*earlier;
    return &*later;
}

} // namespace

// Recurses through objects and arrays, so nested values are searchable too: {"a": [1, true]}
// becomes {a: [1, true]}. Numbers use the shortest form that reads back the same, so 12.0 gives
// 12. Null and undefined both read as null.
QString historyCanRecordText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList entries;
        for (auto it = object.begin(); it != object.end(); ++it)
            entries << it.key() + u": "_s + historyCanRecordText(it.value());
        return u'{' + entries.join(u", "_s) + u'}';
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << historyCanRecordText(item);
        return u'[' + items.join(u", "_s) + u']';
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return u"null"_s;
    }
}

// The order in which pages are added fixes their numbers: 0 for no readings, 1 for the gauges, 2
// for the wait. The other methods switch pages by these numbers, so a new page belongs at the end.
HistoryGaugesView::HistoryGaugesView(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedLayout(this))
{
    setObjectName(u"history-gauges"_s);
    QLabel *none = centred(u"No historical readings in this range."_s, this);
    none->setObjectName(u"history-gauges-empty"_s);
    m_pages->addWidget(none);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    QLabel *heading = wrapped(u"Historical gauges"_s, content);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    column->addWidget(heading);
    m_readingsAt = wrapped(QString(), content);
    m_readingsAt->setObjectName(u"history-gauges-time"_s);
    column->addWidget(m_readingsAt);
    m_gauges = new CompactGaugesPanel(content);
    column->addWidget(m_gauges);
    m_none = centred(u"No gauge readings at or before this time."_s, content);
    column->addWidget(m_none);
    column->addWidget(wrapped(u"Speed and engine gauges follow the asset’s activity at the replay "
                              "time. Fuel, voltage and totals stay available while parked. Held "
                              "readings keep their original timestamp."_s,
                              content));
    column->addStretch(1);
    // The content gets its layout before it is handed to the scroll area; QScrollArea requires
    // that order for the widget to become visible.
    scroll->setWidget(content);
    m_pages->addWidget(scroll);
    QLabel *preparing = centred(u"Reading the gauges of this history…"_s, this);
    preparing->setObjectName(u"history-gauges-preparing"_s);
    m_pages->addWidget(preparing);
}

void HistoryGaugesView::show(const AssetHistory &history, const QJsonObject &asset,
                             std::optional<HistoryInstant> time)
{
    // Stored before any return, because a build still running reads it when it finishes and so
    // opens at the newest time, not at the one that started it.
    m_time = time;
    if (!time) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // The analogue inputs are the one part of the asset that the timeline merges, so a change
    // elsewhere in the asset does not call for a new build.
    const QJsonValue inputs = asset.value("analogue_inputs"_L1);
    if (m_timeline && m_timeline->history().sameAs(history)
        && m_timeline->asset().value("analogue_inputs"_L1) == inputs) {
        // Back to the timeline shown before a new one came and went.
        if (std::exchange(m_preparing, std::nullopt))
            ++m_generation;
        display(*time);
        return;
    }
    // The same build is already under way. Starting another would throw away its work, and it will
    // pick up the time stored above.
    if (m_preparing && m_preparing->first.sameAs(history) && m_preparing->second == inputs)
        return;
    m_preparing.emplace(history, inputs);
    m_pages->setCurrentIndex(2);
    prepare(history, asset);
}

// Every reading of the history is merged once for the checkpoints: a week
// of reports takes seconds, which the UI thread does not wait for.
QCoro::Task<> HistoryGaugesView::prepare(AssetHistory history, QJsonObject asset)
{
    // Raising the generation makes this the build that counts; an earlier one still running finds
    // a different number when it returns. The parameters are copies because the coroutine goes on
    // after show has returned and the caller's references may have ended.
    const int generation = ++m_generation;
    const QPointer<HistoryGaugesView> self(this);
    QCoro::Task<std::shared_ptr<HistoryGaugeTimeline>> making
        = runInBackground(backgroundWorkers(), [history, asset] {
              return std::make_shared<HistoryGaugeTimeline>(history, asset);
          });
    std::shared_ptr<HistoryGaugeTimeline> timeline;
    try {
        timeline = co_await std::move(making);
    } catch (const std::runtime_error &) {
        // Dropped with the pool at exit.
        co_return;
    }
    // The view can be destroyed during the wait, so self is tested before any member is read. An
    // older generation means the build was replaced, or show went back to the existing timeline,
    // and its result is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_preparing.reset();
    m_timeline = std::move(timeline);
    // The time may have been cleared while the build ran; the new timeline is then kept for the
    // next call and the empty page stays.
    if (m_time)
        display(*m_time);
}

// Needs a finished timeline. The gauges and the message for no values exclude each other, and both
// live on page 1, so a moment before the first reading still shows its time.
void HistoryGaugesView::display(HistoryInstant time)
{
    const QList<GaugeValue> values = m_timeline->stateAt(time).visible(GaugeLayout(), time);
    m_readingsAt->setText(u"Readings at "_s + historyPanelDateTime(time)
                          + u". Move the replay timeline to inspect a different time."_s);
    m_gauges->setInputs(values, time, GaugeLayout());
    m_gauges->setVisible(!values.isEmpty());
    m_none->setVisible(values.isEmpty());
    m_pages->setCurrentIndex(1);
}

// Joins the parts in a fixed order: value 13.2, measure V and a fault give "13.2 V · Fault". A
// missing value keeps its measure, as in "No reading V".
HistoryCanFieldText HistoryCanFieldText::of(const QJsonObject &field)
{
    HistoryCanFieldText text;
    text.value = historyPanelText(field.value("value"_L1));
    if (text.value.isEmpty())
        text.value = u"No reading"_s;
    const QString measure = historyPanelText(field.value("measure"_L1));
    if (!measure.isEmpty())
        text.value += u' ' + measure;
    // Only a JSON true counts as a fault; a number or a string in its place reads as false.
    text.fault = field.value("is_fault"_L1).toBool();
    if (text.fault)
        text.value += u" · Fault"_s;
    return text;
}

HistoryCanLogsView::HistoryCanLogsView(std::function<void(const AssetHistoryRecord *)> selectRecord,
                                       QWidget *parent)
    : QWidget(parent)
    , m_selectRecord(std::move(selectRecord))
{
    setObjectName(u"history-can-logs"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"history-can-search"_s);
    m_search->setPlaceholderText(u"Search CANBUS logs"_s);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &HistoryCanLogsView::filter);
    column->addWidget(m_search);
    m_list = new HistoryLazyList(this);
    m_list->setObjectName(u"history-can-list"_s);
    m_list->setSpacing(6);
    column->addWidget(m_list, 1);
    m_empty = centred(QString(), this);
    m_empty->setObjectName(u"history-can-empty"_s);
    column->addWidget(m_empty, 1);
}

// The same history returns early, which keeps the opened cards and the list as they are. The
// search text is not cleared for a new history, so it filters the new records at once.
void HistoryCanLogsView::show(const AssetHistory &history)
{
    if (m_history && m_history->sameAs(history))
        return;
    m_history = history;
    // These are indexes into the previous history's records and would open unrelated cards in the
    // new one.
    m_opened.clear();
    m_searchable.clear();
    m_searchable.reserve(history.canRecords().size());
    for (const AssetHistoryCanRecord &record : history.canRecords())
        m_searchable.push_back(historyCanRecordText(record.raw()).toLower());
    filter();
}

void HistoryCanLogsView::filter()
{
    // Typing can trigger this before the first show, when there is nothing to filter.
    if (!m_history)
        return;
    const QString needle = m_search->text().trimmed().toLower();
    m_matches.clear();
    for (std::size_t i = 0; i < m_searchable.size(); ++i) {
        if (needle.isEmpty() || m_searchable[i].contains(needle))
            m_matches.push_back(i);
    }
    // The callback reads m_matches when a row is made, not when it is set. The vector and the item
    // count therefore have to change together, or a row number could point past the end or at
    // another record.
    m_list->setItems(int(m_matches.size()),
                     [this](int index) { return card(m_matches[std::size_t(index)]); });
    const bool none = m_matches.empty();
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    m_empty->setText(m_history->canRecords().empty() ? u"No CANBUS records in this range."_s
                                                     : u"No CANBUS records match this search."_s);
}

// A record's card: its time and description, opening to its fields.
QWidget *HistoryCanLogsView::card(std::size_t index)
{
    // The index is the record's place in the history, not its row in the list; the caller has
    // already translated it through m_matches.
    const AssetHistoryCanRecord &record = m_history->canRecords()[index];
    auto *frame = new QFrame;
    frame->setObjectName(u"history-can-record"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 6, 8, 6);
    auto *top = new QHBoxLayout;
    const QString description = historyPanelText(
        decodedMap(record.raw().value("can_data_decoded"_L1)).value("description"_L1));
    QLabel *title = wrapped(historyPanelDateTime(record.time()), frame);
    title->setObjectName(u"history-can-title"_s);
    QLabel *subtitle = wrapped(description.isEmpty()
                                   ? QString::number(record.fields().size()) + u" decoded fields"_s
                                   : description,
                               frame);
    subtitle->setObjectName(u"history-can-subtitle"_s);
    auto *titles = new QVBoxLayout;
    titles->addWidget(title);
    titles->addWidget(subtitle);
    top->addLayout(titles, 1);
    // A card can be made again after a search, so its opened state comes from m_opened and not
    // from an earlier widget. An opened record gets its fields straight away, the others on the
    // first toggle.
    const bool opened = m_opened.contains(index);
    auto *toggle = new HistoryDisclosure(u"history-can-expand"_s, opened, frame);
    top->addWidget(toggle, 0, Qt::AlignTop);
    column->addLayout(top);
    QPointer<QWidget> details;
    if (opened) {
        details = fields(record);
        column->addWidget(details);
    }
    // The frame is the connection's context, so the handler ends with the card whose column it
    // fills. It is mutable because it keeps the details it makes: closing hides them, and opening
    // again shows the same widget.
    connect(toggle, &QToolButton::toggled, frame, [this, index, column, details](bool on) mutable {
        if (on)
            m_opened.insert(index);
        else
            m_opened.erase(index);
        if (on && !details) {
            details = fields(m_history->canRecords()[index]);
            column->addWidget(details);
        }
        if (details)
            details->setVisible(on);
    });
    return frame;
}

// Made when a record is first opened, so a long log costs one row per
// record in view.
QWidget *HistoryCanLogsView::fields(const AssetHistoryCanRecord &record)
{
    auto *box = new QWidget;
    box->setObjectName(u"history-can-fields"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    if (record.fields().isEmpty())
        column->addWidget(wrapped(u"This message has no decoded fields."_s, box));
    // Colours by style sheet: the page's own sets every label's.
    const QString muted = u"color: %1;"_s.arg(CV::muted(this).name(QColor::HexArgb));
    for (auto it = record.fields().begin(); it != record.fields().end(); ++it) {
        auto *line = new QHBoxLayout;
        QLabel *name = wrapped(it.key(), box);
        QFont font = name->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        name->setFont(font);
        name->setStyleSheet(muted);
        const HistoryCanFieldText text = HistoryCanFieldText::of(it.value().toObject());
        QLabel *value = wrapped(text.value, box);
        value->setObjectName(u"history-can-field-value"_s);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (text.fault)
            value->setStyleSheet(u"color: #b9770e;"_s);
        line->addWidget(name, 2);
        line->addWidget(value, 3);
        column->addLayout(line);
    }
    // Without location records there is nothing to jump to, so the button is left out.
    if (!m_history->records().empty()) {
        auto *jump = new QPushButton(historyIcon(u"place"_s, CV::ink(this), 18),
                                     u"Show nearest location"_s, box);
        jump->setObjectName(u"history-can-nearest"_s);
        // The time is copied so that the click handler does not hold a reference to the record.
        // The nearest location is looked up at the click, in the history shown then.
        const HistoryInstant time = record.time();
        connect(jump, &QPushButton::clicked, this, [this, time] {
            if (!m_history || !m_selectRecord)
                return;
            if (const AssetHistoryRecord *nearest = nearestRecord(*m_history, time))
                m_selectRecord(nearest);
        });
        column->addWidget(jump, 0, Qt::AlignLeft);
    }
    return box;
}
