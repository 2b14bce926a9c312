/*
 * Draws the alert statistics page as a scrolled column of cards, built afresh from the feed's
 * state whenever that changes. Filter boxes and buttons call into the feed, the feed emits
 * changed(), and rebuild() replaces the page and restores the scroll position. Widgets on the page
 * do not outlive a rebuild, so opened sections and chart selections are kept in members and fed
 * into the new widgets. The date dialog and the timeline buttons remember the feed's generation
 * and do nothing once it has moved on.
 */
#include "app/native_hub/screens/native_statistics_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/native_hub/screens/native_hub_theme.h"
#include "app/native_hub/screens/native_statistics_texts.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace NativeStatisticsTexts;

namespace {

constexpr int kStatisticsMaxWidth = 1200;
// Indexed by the report's weekday numbers, which must run from 0 for Mon to 6 for Sun.
const char *const kWeekdayNames[] {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QLabel *muted(const QWidget *context, const QString &text)
{
    CVTextStyle style = CV::small(context);
    style.size = 13;
    style.colour = CV::muted(context);
    return nativeHubPlainLabel(style, text);
}

QString zeroPadded(int value)
{
    // Pads to two decimal digits, so 7 becomes 07 and 23 stays as it is.
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// A row of a list: the text (and its line below) at the left, a count at
// the right.
QWidget *countRow(const QWidget *context, const QString &title, const QString &below, int count)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->addWidget(nativeHubPlainLabel(CV::body(context), title));
    // Rows without a second line pass an empty text and get no blank label.
    if (!below.isEmpty())
        texts->addWidget(nativeHubPlainLabel(CV::small(context), below));
    // The stretch goes to the texts, which pushes the count to the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(nativeHubPlainLabel(CV::body(context), QString::number(count)));
    return row;
}

QWidget *column(const QList<QWidget *> &children)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Adding a child to the layout makes box its parent, so callers may pass widgets created
    // without one and need not delete them.
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// The picker of a custom range: calendar days from 1970 to today.
class RangeDialog : public QDialog
{
public:
    // The dialog limits each date by itself, but not the order of the two or the days between
    // them; setCustomRange() checks those after the dialog is accepted.
    RangeDialog(QDate from, QDate to, QDate today, const QString &help, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(u"Custom dates"_s);
        setObjectName(u"stats-range-dialog"_s);
        auto *layout = new QVBoxLayout(this);
        auto *fields = new QHBoxLayout;
        for (QDateEdit **field : {&m_from, &m_to}) {
            *field = new QDateEdit(this);
            (*field)->setCalendarPopup(true);
            (*field)->setDisplayFormat(u"yyyy-MM-dd"_s);
            (*field)->setDateRange(QDate(1970, 1, 1), today);
            fields->addWidget(*field);
        }
        // The limits are already in place here, so QDateEdit brings an initial date outside them
        // into the range.
        m_from->setDate(from);
        m_to->setDate(to);
        layout->addLayout(fields);
        layout->addWidget(nativeHubPlainLabel(CV::small(this), help, this));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    QDate from() const { return m_from->date(); }
    QDate to() const { return m_to->date(); }

private:
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

// One filter box as data: key becomes the box's object name, options pair the key handed to
// changed with the text shown, and value is the option key to preselect.
struct Choice
{
    const char *key;
    QString label;
    QString value;
    QList<std::pair<QString, QString>> options;
    std::function<void(const QString &)> changed;
};

} // namespace

NativeStatisticsScreen::NativeStatisticsScreen(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"native-statistics"_s);
    setAutoFillBackground(true);
    m_feed = new NativeStatisticsFeed(m_inputs.feed, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *appBar = new MacosAppBar(u"Alert statistics"_s, this);
    appBar->setBackgroundColour(CV::headerColour(this));
    appBar->setForegroundColour(QColor(Qt::white));
    m_refresh = new CVIconButton(u"refresh"_s, u"Refresh statistics"_s, QSize(36, 36), 20);
    m_refresh->setObjectName(u"stats-refresh"_s);
    m_refresh->setColour(QColor(Qt::white));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_feed->reload(); });
    appBar->setActions({m_refresh});
    layout->addWidget(appBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"native-statistics-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    // The signals are connected before start(), since load() emits changed() before it first waits
    // and that call must already reach rebuild().
    connect(m_feed, &NativeStatisticsFeed::changed, this, &NativeStatisticsScreen::rebuild);
    connect(m_feed, &NativeStatisticsFeed::closeRequested, this, &NativeStatisticsScreen::close);
    // This first pass gives the page its filters even when start() finds the feed inactive and
    // merely asks to close.
    rebuild();
    m_feed->start();
}

NativeStatisticsScreen::~NativeStatisticsScreen()
{
    if (m_rangeDialog)
        m_rangeDialog->deleteLater();
}

void NativeStatisticsScreen::close()
{
    // m_left lets onClose run once however often a close is requested. The timeline buttons test
    // it too, so they cannot navigate after the screen has left.
    if (m_left)
        return;
    m_left = true;
    // Rejecting the dialog runs its finished handler, which sees a result other than Accepted and
    // sets no range.
    if (m_rangeDialog)
        m_rangeDialog->reject();
    if (m_inputs.onClose)
        m_inputs.onClose();
}

QString NativeStatisticsScreen::stamp(const QDateTime &time) const
{
    // The qualified name is needed because this method hides the free function of the same name.
    // The feed gathers the labels of its loaded pages in one map, so times from later pages are
    // looked up the same way as those of the first.
    return NativeStatisticsTexts::stamp(m_feed->timeLabels(), time);
}

// Takes over the children: they are stacked under a heading in a column that is handed to the
// returned card.
QWidget *NativeStatisticsScreen::section(const QString &title, const QList<QWidget *> &children)
{
    QList<QWidget *> all {nativeHubPlainLabel(CV::heading(this), title)};
    all.append(children);
    return new CVCard(column(all));
}

QWidget *NativeStatisticsScreen::failureCard(const QString &message, std::function<void()> retry)
{
    // The card serves a failed full load as well as a failed further page; the retry passed in
    // decides whether reload() or loadMore() runs.
    auto *again = new CVButton(u"Try again"_s, std::move(retry));
    again->setQuiet(true);
    again->setObjectName(u"stats-try-again"_s);
    // With the feed inactive a load would return at once, so the button is disabled rather than
    // left without effect.
    again->setEnabled(m_feed->isActive());
    again->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QWidget *card = section(u"Statistics unavailable"_s,
                            {nativeHubPlainLabel(CV::body(this), message), again});
    card->setObjectName(u"stats-failure"_s);
    return card;
}

QWidget *NativeStatisticsScreen::expandable(const QString &key, const QString &title,
                                            QWidget *content)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool expanded = m_expanded.contains(key);
    auto *toggle = new CVButton(title, [this, key] {
        // remove() reports whether the key was present. An open section is thus closed by the
        // removal itself, and a closed one is opened by the insert.
        if (!m_expanded.remove(key))
            m_expanded.insert(key);
        // This replaces the very button whose click is being handled. It works because rebuild()
        // leaves the old page to deleteLater(), so the click returns to an object that still
        // exists.
        rebuild();
    });
    toggle->setQuiet(true);
    toggle->setIconName(expanded ? u"expand_less"_s : u"expand_more"_s);
    toggle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(toggle);
    // The parent is set before the visibility, because showing a widget without a parent would
    // open it as a window of its own. The content is built for a closed section too and is then
    // merely hidden.
    content->setParent(box);
    content->setVisible(expanded);
    layout->addWidget(content);
    return box;
}

QWidget *NativeStatisticsScreen::filters()
{
    const NativeStatisticsFeed &feed = *m_feed;
    const bool custom = feed.range() == u"custom"_s;
    // One table drives the four boxes. With a custom range in force its option shows the chosen
    // days, such as "2024-03-01 – 2024-03-30", in place of "Custom dates".
    const QList<Choice> choices {
        {"stats-scope",
         u"Assets"_s,
         feed.scope(),
         {{u"asset"_s, u"This asset"_s}, {u"all"_s, u"All permitted assets"_s}},
         [this](const QString &key) { m_feed->setScope(key); }},
        {"stats-range",
         u"Date range"_s,
         feed.range(),
         {{u"24h"_s, u"Last 24 hours"_s},
          {u"7d"_s, u"Last 7 days"_s},
          {u"30d"_s, u"Last 30 days"_s},
          {u"90d"_s, u"Last 90 days"_s},
          {u"custom"_s,
           custom ? feed.from().value_or(QString()) + u" – "_s + feed.to().value_or(QString())
                  : u"Custom dates"_s}},
         [this](const QString &key) { rangeChosen(key); }},
        {"stats-clock",
         u"Group events by"_s,
         feed.clock(),
         {{u"occurrence"_s, u"Occurrence time"_s},
          {u"recorded"_s, u"Recorded time"_s},
          {u"submitted"_s, u"Provider accepted"_s}},
         [this](const QString &key) { m_feed->setClock(key); }},
        {"stats-repeat-gap",
         u"Repeat gap"_s,
         QString::number(feed.repeatGapMinutes()),
         {{u"15"_s, u"15 minutes"_s}, {u"30"_s, u"30 minutes"_s}, {u"60"_s, u"60 minutes"_s}},
         [this](const QString &key) { m_feed->setRepeatGap(key.toInt()); }},
    };
    auto *row = new QWidget;
    auto *wrap = new CVWrapLayout(12, 8, row);
    for (const Choice &choice : choices) {
        auto *field = new QWidget(row);
        auto *fieldLayout = new QVBoxLayout(field);
        fieldLayout->setContentsMargins(0, 0, 0, 0);
        fieldLayout->setSpacing(2);
        fieldLayout->addWidget(nativeHubPlainLabel(CV::small(this), choice.label, field));
        auto *box = new QComboBox(field);
        box->setObjectName(QString::fromLatin1(choice.key));
        for (const auto &[key, text] : choice.options) {
            // The key travels as item data, apart from the visible text, and comes back in the
            // handler below. If no key equals the current value, the box stays on its first item.
            box->addItem(text, key);
            if (key == choice.value)
                box->setCurrentIndex(box->count() - 1);
        }
        box->setEnabled(feed.isActive());
        box->setFixedWidth(300);
        // activated fires on a user's choice and not on setCurrentIndex(), so filling the boxes
        // starts no load. It also fires when the current item is picked again, which lets "Custom
        // dates" reopen its dialog. The handler copies changed because the choices list ends with
        // this function.
        connect(box, &QComboBox::activated, this, [box, changed = choice.changed](int index) {
            changed(box->itemData(index).toString());
        });
        fieldLayout->addWidget(box);
        wrap->addWidget(field);
    }
    // Until a report has supplied a timezone, the text falls back to naming the profile timezone.
    QList<QWidget *> children {
        nativeHubPlainLabel(CV::small(this), feed.inputs().clientLabel), row,
        nativeHubPlainLabel(CV::small(this),
                            u"Charts and labelled times use "_s
                                + feed.timezone().value_or(u"your profile timezone"_s)
                                + u". Any fallback timestamp is explicitly marked UTC."_s)};
    if (feed.clock() == u"recorded"_s)
        children.append(nativeHubPlainLabel(
            CV::small(this),
            u"Recorded time is when Corvessen stored the event. It is not proof "
            "of sending or delivery."_s));
    if (feed.clock() == u"submitted"_s)
        children.append(
            nativeHubPlainLabel(CV::small(this),
                                u"Provider accepted uses confirmed acceptance timestamps only. It "
                                "does not prove device delivery."_s));
    return section(u"Explore this alert"_s, children);
}

void NativeStatisticsScreen::rangeChosen(const QString &range)
{
    // A preset applies at once, while a custom range waits for the dialog and leaves the feed's
    // filters alone until it is accepted.
    if (range != u"custom"_s) {
        m_feed->setRange(range);
        return;
    }
    const QDate today = m_feed->today();
    // Without an earlier custom range the dialog opens on the last 30 days, both ends included: a
    // today of 2024-03-30 gives a start of 2024-03-01.
    const QDate from
        = m_feed->from() ? QDate::fromString(*m_feed->from(), Qt::ISODate) : today.addDays(-29);
    const QDate to = m_feed->to() ? QDate::fromString(*m_feed->to(), Qt::ISODate) : today;
    auto *dialog = new RangeDialog(
        from, to, today, u"Up to 90 days · "_s + m_feed->timezone().value_or(u"profile timezone"_s),
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_rangeDialog = dialog;
    // A full load started while the dialog is open raises the generation, and dates picked for the
    // older report are then ignored.
    const int generation = m_feed->generation();
    connect(dialog, &QDialog::finished, this, [this, dialog, generation](int result) {
        // The pointer is cleared just when it still names this dialog, so that a newer one is not
        // forgotten.
        if (m_rangeDialog == dialog)
            m_rangeDialog.clear();
        if (result != QDialog::Accepted || !m_feed->isActive()
            || m_feed->generation() != generation)
            return;
        const std::optional<QString> refused = m_feed->setCustomRange(dialog->from(), dialog->to());
        if (!refused)
            return;
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar({.message = *refused, .duration = std::chrono::seconds(4)});
        // A refusal leaves the feed's range as it was and emits no change, so the screen redraws
        // itself to put the box back from "Custom dates" to the range in force.
        rebuild();
    });
    // open() returns without waiting for the user, so the result arrives through the finished
    // handler above.
    dialog->open();
}

QWidget *NativeStatisticsScreen::metrics(const QList<std::pair<QString, QString>> &pairs)
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int width = m_scroll->viewport()->width();
    // The viewport's width at the time of building picks the columns: 4 from 900 up, 2 from 500 to
    // 899, otherwise 1.
    const int perRow = width >= 900 ? 4 : width >= 500 ? 2 : 1;
    for (int index = 0; index < pairs.size(); ++index) {
        QWidget *tile = column({muted(this, pairs.at(index).first),
                                nativeHubPlainLabel(CV::heading(this), pairs.at(index).second)});
        // Tiles fill the grid row by row: with 4 per row, index 5 lands in row 1, column 1.
        grid->addWidget(tile, index / perRow, index % perRow);
    }
    // Equal stretch shares the width among the columns, also when the last row is not full.
    for (int column = 0; column < perRow; ++column)
        grid->setColumnStretch(column, 1);
    return box;
}

QWidget *NativeStatisticsScreen::seriesChart(const QString &key, QList<StatisticsChartPoint> points,
                                             bool bars, const QString &label,
                                             std::optional<double> maximum)
{
    StatisticsSeriesChart::Inputs inputs {
        .points = std::move(points), .bars = bars, .label = label, .maximum = maximum};
    // A point chosen before the last rebuild is passed to the new chart. Without an entry for this
    // key the chart keeps its own default.
    if (const auto selected = m_chartSelections.constFind(key);
        selected != m_chartSelections.cend())
        inputs.selected = *selected;
    // Choosing a point is merely stored and causes no rebuild. The key keeps the charts'
    // selections apart, so each chart needs its own.
    inputs.onSelect = [this, key](int index) { m_chartSelections.insert(key, index); };
    auto *chart = new StatisticsSeriesChart(std::move(inputs));
    chart->setObjectName(key);
    return chart;
}

QWidget *NativeStatisticsScreen::engagement(const NativeNotificationStatistics &statistics)
{
    const auto counter = [&statistics](const char *name) {
        return nativeStatisticsCounter(statistics.engagement, QString::fromLatin1(name));
    };
    // The three values go in through one arg() call, which replaces them together, so a percent
    // sign in an inserted text is not taken for a placeholder.
    const auto latency = [this](const QString &title, const NativeStatisticsResponseTimes &times) {
        return column(
            {nativeHubPlainLabel(CV::body(this), title),
             nativeHubPlainLabel(CV::small(this),
                                 u"%1 observed · median %2 · 90th percentile %3"_s.arg(
                                     QString::number(times.respondedEvents),
                                     duration(times.medianSeconds), duration(times.p90Seconds)))});
    };
    // The pending figure is derived rather than read from a counter: 12 recorded events with 5
    // acknowledged give 7.
    return section(
        u"Your acknowledgement and response"_s,
        {metrics({{u"Pending acknowledgement"_s,
                   QString::number(statistics.recordedEvents - counter("acknowledged"))},
                  {u"Acknowledged"_s, QString::number(counter("acknowledged"))},
                  {u"Read"_s, QString::number(counter("read"))},
                  {u"Unread"_s, QString::number(counter("unread"))},
                  {u"Snoozed"_s, QString::number(counter("snoozed"))}}),
         nativeHubPlainLabel(
             CV::small(this),
             u"First responses are measured from recorded time and only from new append-only "
             "evidence. %1 eligible events; %2 historical events have no response evidence."_s
                 .arg(statistics.eligibleEvents)
                 .arg(statistics.historicalNotRecorded)),
         nativeHubPlainLabel(CV::small(this),
                             statistics.trackingStartedAt
                                 ? u"Response tracking started "_s
                                     + stamp(*statistics.trackingStartedAt) + u'.'
                                 : u"Response tracking has not started for these events."_s),
         latency(u"First read"_s, statistics.firstRead),
         latency(u"First acknowledgement"_s, statistics.firstAck)});
}

QWidget *NativeStatisticsScreen::delivery(const NativeNotificationStatistics &statistics)
{
    // The first text is the group's key in the report and the second its heading. The order here
    // is the order on the page.
    static const std::pair<const char *, const char *> groups[] {
        {"push_attempts", "Push attempts"}, {"email", "Email submissions"},
        {"sms", "SMS submissions"},         {"routes", "Push / SMS fallback routing"},
        {"decisions", "Routing decisions"}, {"coverage", "Timestamp coverage"},
    };
    QList<QWidget *> children {nativeHubPlainLabel(
        CV::small(this),
        u"Accepted means a provider accepted the submission. It does not prove the device "
        "received or displayed it. Email and SMS counts are recorded submission attempts, not "
        "recipient deliveries. Missing historical evidence is not a zero-delivery result."_s)};
    for (const auto &[group, title] : groups) {
        const QString name = QString::fromLatin1(group);
        QList<QWidget *> rows;
        // value() gives an empty group when the report has none of that name, so the section still
        // appears, with no rows in it.
        for (const auto &[counter, value] : statistics.delivery.value(name))
            rows.append(countRow(this, counterLabel(counter), {}, value));
        // The object name doubles as the key under which expandable() remembers the open state, so
        // it must differ from the keys of the other sections.
        children.append(
            expandable(u"stats-delivery-"_s + name, QString::fromLatin1(title), column(rows)));
    }
    return section(u"Recorded delivery outcomes"_s, children);
}

QWidget *NativeStatisticsScreen::timelineRow(const NativeStatisticsTimelineItem &entry)
{
    const NativeInboxItem &item = entry.item;
    QList<QWidget *> children {nativeHubPlainLabel(CV::heading(this), item.assetName),
                               nativeHubPlainLabel(CV::small(this),
                                                   u"Occurred: "_s + stamp(item.occurredAt)
                                                       + u"\nRecorded: "_s
                                                       + stamp(entry.recordedAt))};
    if (entry.submittedAt)
        children.append(nativeHubPlainLabel(CV::small(this),
                                            u"Provider accepted: "_s + stamp(*entry.submittedAt)));
    if (!item.body.isEmpty())
        children.append(nativeHubPlainLabel(CV::body(this), item.body));
    auto *buttons = new QWidget;
    auto *row = new CVWrapLayout(8, 4, buttons);
    // The buttons belong to the report being drawn now, and this number lets a click find out
    // whether that report is still the current one.
    const int generation = m_feed->generation();
    for (const NativeHubAction &action : item.actions) {
        const bool map = action.kind() == NativeHubAction::Kind::map;
        // Map and history actions get a button here; other kinds are passed over.
        if (!map && action.kind() != NativeHubAction::Kind::history)
            continue;
        auto *open
            = new CVButton(map ? u"Locate"_s : u"History"_s, [this, action, item, generation] {
                  // The old page lingers until it is deleted, and the feed can change before it
                  // does. A click therefore counts just while the feed is active, its generation
                  // is the same, the event is still listed, a receiver is set and the screen has
                  // not left.
                  if (!m_feed->isActive() || m_feed->generation() != generation
                      || !m_feed->showsEvent(item.id) || !m_inputs.onNavigate || m_left)
                      return;
                  m_inputs.onNavigate({action, item.assetName, item.occurredAt});
              });
        open->setIconName(map ? u"my_location"_s : u"history"_s);
        open->setQuiet(true);
        open->setEnabled(m_feed->isActive());
        open->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row->addWidget(open);
    }
    // The box is added even when no action qualified; it is then empty.
    children.append(buttons);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    children.append(divider);
    QWidget *box = column(children);
    box->setObjectName(u"stats-timeline-"_s + item.id);
    return box;
}

// Turns one report into its cards in page order. The widgets are returned without a parent, and
// rebuild() gives them one by adding them to its layout.
QList<QWidget *> NativeStatisticsScreen::sections(const NativeNotificationStatistics &statistics)
{
    const NativeStatisticsFeed &feed = *m_feed;
    // Lower case, because the name is used inside sentences and after "Last".
    const QString clockName = clockLabel(feed.clock()).toLower();
    QList<QWidget *> report;
    QList<QWidget *> head {
        nativeHubPlainLabel(CV::heading(this),
                            statistics.context.notificationName.isEmpty()
                                ? u"Asset alert"_s
                                : statistics.context.notificationName),
        nativeHubPlainLabel(
            CV::body(this),
            feed.scope() == u"asset"_s
                ? statistics.context.assetName
                : u"All permitted assets · %1 affected"_s.arg(statistics.affectedAssets)),
        nativeHubPlainLabel(CV::body(this),
                            u"%1 affected %2 in this window."_s.arg(
                                QString::number(statistics.affectedAssets),
                                statistics.affectedAssets == 1 ? u"asset"_s : u"assets"_s)),
        nativeHubPlainLabel(CV::small(this),
                            stamp(statistics.start) + u" – "_s + stamp(statistics.end))};
    if (statistics.partialDays)
        head.append(nativeHubPlainLabel(CV::small(this),
                                        u"This window includes partial calendar days; weekday "
                                        "rates account for exposure."_s));
    // The average is fixed to two decimals, so 1.5 reads 1.50. Without a last event the tile says
    // so instead of formatting a missing time.
    head.append(metrics({{u"Events in this window"_s, QString::number(statistics.recordedEvents)},
                         {u"Average per day"_s, QString::number(statistics.averagePerDay, 'f', 2)},
                         {u"Last "_s + clockName,
                          statistics.lastEventAt ? stamp(*statistics.lastEventAt) : u"No event"_s},
                         {u"Change from prior period"_s, change(statistics)}}));
    head.append(nativeHubPlainLabel(
        CV::small(this),
        u"Prior period: %1 events · "_s.arg(statistics.previousRecordedEvents)
            + stamp(statistics.previousStart) + u" – "_s + stamp(statistics.previousEnd)));
    const NativeStatisticsCounters coverage = statistics.delivery.value(u"coverage"_s);
    // The counter's presence is tested apart from its value: a reported 0 gives a note about 0
    // rows, while a report without the counter gives no note at all.
    const bool counted = std::any_of(coverage.cbegin(), coverage.cend(), [](const auto &entry) {
        return entry.first == u"without_accepted_timestamp"_s;
    });
    if (feed.clock() == u"submitted"_s && counted)
        head.append(nativeHubPlainLabel(
            CV::small(this),
            QString::number(nativeStatisticsCounter(coverage, u"without_accepted_timestamp"_s))
                + u" rows recorded in this time window have no confirmed acceptance "
                  "timestamp. They are excluded from this clock."_s));
    report.append(new CVCard(column(head)));

    // One maximum serves both periods, so that equal counts reach the same height in the two
    // charts and can be compared by eye.
    const double maximum = dailyMaximum(statistics);
    QList<StatisticsChartPoint> daily;
    QList<StatisticsChartPoint> previous;
    QList<QWidget *> dailyRows;
    for (const NativeStatisticsDay &day : statistics.daily) {
        // mid(5) cuts the year from the short label: 2024-03-07 becomes 03-07, while the longer
        // text keeps the full date.
        daily.append(
            {day.date.mid(5), u"%1: %2 events"_s.arg(day.date).arg(day.count), double(day.count)});
        dailyRows.append(countRow(this, day.date, {}, day.count));
    }
    for (const NativeStatisticsDay &day : statistics.previousDaily)
        previous.append(
            {day.date.mid(5), u"%1 · %2 events"_s.arg(day.date).arg(day.count), double(day.count)});
    report.append(
        section(u"Daily trend"_s,
                {seriesChart(u"stats-daily-chart"_s, daily, false, u"Daily event trend"_s, maximum),
                 nativeHubPlainLabel(CV::small(this), u"Prior period · same vertical scale"_s),
                 seriesChart(u"stats-previous-daily-chart"_s, previous, false,
                             u"Prior period daily event trend"_s, maximum),
                 expandable(u"stats-daily-values"_s, u"Daily values"_s, column(dailyRows))}));

    QList<StatisticsChartPoint> rates;
    for (const NativeStatisticsWeekday &weekday : statistics.weekdays) {
        const QString name = QString::fromLatin1(kWeekdayNames[weekday.weekday]);
        // A weekday without an average shows a dash in its text and is drawn as 0. One with an
        // average reads, for example, "Mon · 1.50 per day · 3 events / 2.00 equivalent days".
        rates.append(
            {name,
             u"%1 · %2 per day · %3 events / %4 equivalent days"_s.arg(
                 name,
                 weekday.averagePerDay ? QString::number(*weekday.averagePerDay, 'f', 2) : u"—"_s,
                 QString::number(weekday.count), QString::number(weekday.equivalentDays, 'f', 2)),
             weekday.averagePerDay.value_or(0)});
    }
    report.append(section(u"Weekday rate"_s,
                          {nativeHubPlainLabel(CV::small(this),
                                               u"Average events per equivalent full weekday, "
                                               "including partial-day exposure."_s),
                           new StatisticsRateBars(rates)}));

    QList<StatisticsChartPoint> hours;
    // Hour 7 with 3 events gets the short label "07:00" and the text "07:00 · 3 events". No
    // maximum is passed below, as this chart has no counterpart to share a scale with.
    for (const NativeStatisticsHour &hour : statistics.hours)
        hours.append({zeroPadded(hour.hour) + u":00"_s,
                      zeroPadded(hour.hour) + u":00 · %1 events"_s.arg(hour.count),
                      double(hour.count)});
    report.append(section(u"Hour of day"_s,
                          {seriesChart(u"stats-hour-chart"_s, hours, true,
                                       u"Events by hour of day"_s, std::nullopt)}));

    StatisticsHeatmap::Inputs heat {.selected = m_heatmapSelection};
    // Cells are placed by weekday and hour, so the report may list them in any order. If a pair
    // came twice, the later count would stand.
    for (const NativeStatisticsCell &cell : statistics.heatmap)
        heat.rows[cell.weekday][cell.hour] = cell.count;
    // The chosen cell is kept in the screen and handed to the heatmap of the next rebuild.
    heat.onSelect = [this](int row, int hour) { m_heatmapSelection = std::pair(row, hour); };
    auto *heatmap = new StatisticsHeatmap(std::move(heat));
    heatmap->setObjectName(u"stats-heatmap"_s);
    report.append(section(u"Weekday × hour"_s, {heatmap}));

    // The gap named here comes from the report and not from the filter box, so the text matches
    // the figures beside it.
    QList<QWidget *> repeats {
        nativeHubPlainLabel(
            CV::small(this),
            u"Same asset and alert rule, with at most %1 minutes between events, using %2."_s.arg(
                QString::number(statistics.gapMinutes), clockName)),
        metrics({{u"Repeat groups"_s, QString::number(statistics.repeatGroups)},
                 {u"Additional repeat events"_s, QString::number(statistics.repeatEvents)},
                 {u"Largest group"_s, QString::number(statistics.largestGroup)},
                 {u"Median consecutive gap"_s, duration(statistics.medianGapSeconds)},
                 {u"Shortest consecutive gap"_s, duration(statistics.shortestGapSeconds)}}),
        nativeHubPlainLabel(CV::small(this),
                            u"%1 consecutive intervals measured, including gaps longer than the "
                            "repeat threshold."_s.arg(statistics.intervalCount))};
    for (const NativeStatisticsRepeatGroup &group : statistics.topGroups)
        repeats.append(countRow(this, group.assetName,
                                stamp(group.start) + u" – "_s + stamp(group.end), group.count));
    report.append(section(u"Repeated alerts"_s, repeats));

    QList<QWidget *> assets;
    if (statistics.assets.isEmpty())
        assets.append(nativeHubPlainLabel(CV::body(this), u"No asset events in this range."_s));
    // The share is measured against recordedEvents, not against the sum of the rows listed.
    for (const NativeStatisticsAsset &asset : statistics.assets)
        assets.append(countRow(this, asset.assetName,
                               share(asset.count, statistics.recordedEvents)
                                   + u"% of events in this window"_s,
                               asset.count));
    report.append(section(u"Top assets"_s, assets));
    report.append(engagement(statistics));
    report.append(delivery(statistics));
    for (const QString &notice : statistics.notices)
        report.append(muted(this, notice));

    QList<QWidget *> timeline {
        nativeHubPlainLabel(CV::small(this),
                            u"Newest recorded IDs first. The selected clock controls the date "
                            "window, not this ordering."_s)};
    // The rows come from the feed rather than from the report, because further pages are merged in
    // the feed while the report keeps its first page.
    if (feed.timeline().isEmpty())
        timeline.append(nativeHubPlainLabel(CV::body(this), u"No events in this range."_s));
    for (const NativeStatisticsTimelineItem &entry : feed.timeline())
        timeline.append(timelineRow(entry));
    // A failed further page leaves the loaded rows in place and puts its retry card under them.
    if (feed.moreError())
        timeline.append(failureCard(*feed.moreError(), [this] { m_feed->loadMore(); }));
    // Without a cursor there is no earlier page to ask for, so the button is left out. While a
    // page loads it stays visible but disabled, matching load(), which refuses a second page at
    // that time.
    if (feed.nextBefore()) {
        auto *more = new CVButton(feed.loadingMore() ? u"Loading…"_s : u"Load earlier events"_s,
                                  [this] { m_feed->loadMore(); });
        more->setObjectName(u"stats-timeline-more"_s);
        more->setQuiet(true);
        more->setEnabled(!feed.loadingMore());
        more->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        timeline.append(more);
    }
    report.append(section(u"Event timeline"_s, timeline));
    return report;
}

void NativeStatisticsScreen::rebuild()
{
    const NativeStatisticsFeed &feed = *m_feed;
    // Filters stay usable during a full load, since a change there supersedes the running one; a
    // plain refresh would merely repeat it.
    m_refresh->setEnabled(!feed.loading());
    // Read before the old page is taken out, because the scroll bar's range follows the page it
    // shows.
    const int position = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands the old page to this function, which must then dispose of it. Deletion is
    // put off because rebuild() can run inside a handler of one of that page's own buttons or
    // boxes.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kStatisticsMaxWidth);
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(filters());
    // A full load has already cleared the feed's report, so the page consists of the filters and
    // this bar. Loading a further page shows no bar, just the changed text of its button.
    if (feed.loading()) {
        layout->addWidget(nativeHubBusyBar(body));
    }
    // The feed holds no statistics while it has a load error, so this card stands in the report's
    // place.
    if (feed.loadError())
        layout->addWidget(failureCard(*feed.loadError(), [this] { m_feed->reload(); }));
    if (feed.statistics()) {
        for (QWidget *part : sections(*feed.statistics()))
            layout->addWidget(part);
    }
    // The stretch keeps the cards of a short page at the top instead of spreading them over the
    // height.
    layout->addStretch(1);
    // The scroll area becomes the owner of the new page.
    m_scroll->setWidget(page);
    // The position is restored once the new page is in. The bar limits it to its range, so a page
    // that became shorter shows its end.
    m_scroll->verticalScrollBar()->setValue(position);
}
