/*
 * Lets the user choose a second asset and a time interval to hold against the history being
 * viewed. The model keeps the choice and its rules, the dialog draws them, and a coroutine opens
 * the dialog and hands back the result. Clicks and picked dates go into the model first, and the
 * refresh methods then redraw tiles and buttons from it. The interval is judged when "Compare" is
 * pressed: a refused one shows the model's message and leaves the dialog open, a valid one is
 * stored before the dialog is accepted.
 */
#include "app/history/comparison/history_comparison_picker.h"

#include "app/history/controls/history_dialog_look.h"
#include "app/history/controls/history_look.h"
#include "app/history/history_date_pickers.h"
#include "app/history/history_range.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/dialogs.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

// The 92 here and the one in kMostSeconds state the same limit, so a change to either needs the
// other.
const QString HistoryComparisonPickerModel::kInvalidInterval
    = u"Choose an end after the start, within 92 days."_s;

namespace {

// A tile's own sheet takes the application's palette, not the dialog's:
// its words must carry the dialog's colour, or they go dark on dark.
QString tileStyle(const QWidget *dialog, int padding)
{
    const HistoryLook look = HistoryLook::of(dialog);
    // arg() fills the lowest numbered marker left: the padding takes %1, then the two-argument
    // call fills %2 with the text colour and %3 with the raised one.
    return u"QPushButton { text-align: left; padding: %1px 6px; color: %2; border: none;"
           " border-radius: 6px; }"
           "QPushButton:checked { background: %3; }"_s.arg(padding)
               .arg(look.text.name(), look.raised.name());
}

// 92 × 24 × 3600 is 7,948,800 seconds. submit() refuses only what is longer, so exactly 92 days
// passes.
constexpr qint64 kMostSeconds = 92LL * 24 * 3600;

} // namespace

QString historyComparisonAssetName(const LiveMapAsset &asset)
{
    if (!asset.reference().isEmpty())
        return asset.reference();
    if (!asset.name().isEmpty())
        return asset.name();
    return asset.id();
}

// The latest end is turned into local time because m_end may become a copy of it, and the dialog
// shows that value's date and time as they stand.
HistoryComparisonPickerModel::HistoryComparisonPickerModel(const QList<LiveMapAsset> &candidates,
                                                           LiveMapAsset current,
                                                           QDateTime latestEnd,
                                                           const AssetHistoryWindow &window)
    : m_current(current)
    , m_chosen(current)
    , m_latestEnd(latestEnd.toLocalTime())
{
    // One asset per id, a later one in the earlier one's place.
    for (const LiveMapAsset &asset : candidates) {
        if (asset.id() == current.id())
            continue;
        // Candidates A, B and a second A end as the second A, then B: the place is the first
        // one's, the data the last one's.
        const auto same
            = std::find_if(m_others.begin(), m_others.end(),
                           [&](const LiveMapAsset &kept) { return kept.id() == asset.id(); });
        if (same != m_others.end())
            *same = asset;
        else
            m_others.append(asset);
    }
    m_start = HistoryRange::localTimeOf(window.start());
    // The end is clipped first and the start then follows it, so the start cannot lie after the
    // end. With a window of 10:00 to 14:00 and a latest end of 09:00, both become 09:00, an empty
    // interval that submit() refuses until the user changes it.
    m_end = std::min(HistoryRange::localTimeOf(window.end()), m_latestEnd);
    m_start = std::min(m_start, m_end);
}

QList<LiveMapAsset> HistoryComparisonPickerModel::matching(const QString &search) const
{
    // An empty or blank search gives an empty query, which each text contains, so the whole list
    // comes back in its order.
    const QString query = search.trimmed().toLower();
    QList<LiveMapAsset> found;
    for (const LiveMapAsset &asset : m_others) {
        // The three fields are joined by spaces, so one query can run across two of them: "12 ute"
        // finds reference "T12" with name "Ute".
        const QString text
            = (asset.reference() + u' ' + asset.name() + u' ' + asset.id()).toLower();
        if (text.contains(query))
            found.append(asset);
    }
    return found;
}

// The date is stored as given, even when it puts the start after the end; submit() judges the
// pair. The user can so change both ends in either order. The old error is dropped because it
// spoke of the previous interval.
void HistoryComparisonPickerModel::setDate(bool end, QDate date)
{
    QDateTime &value = end ? m_end : m_start;
    value = QDateTime(date, value.time());
    m_error.reset();
}

void HistoryComparisonPickerModel::setTime(bool end, QTime time)
{
    QDateTime &value = end ? m_end : m_start;
    // A picked 14:35:42 becomes 14:35:00. A bound that came from the window keeps its seconds
    // until a time is picked for it.
    value = QDateTime(value.date(), QTime(time.hour(), time.minute()));
    m_error.reset();
}

std::optional<HistoryComparisonSelection> HistoryComparisonPickerModel::submit()
{
    const QDateTime end = std::min(m_end, m_latestEnd);
    const HistoryInstant from = HistoryRange::instantOf(m_start);
    const HistoryInstant to = HistoryRange::instantOf(end);
    // Equal instants are refused as an empty interval. The order is tested along with the length
    // because a negative length would pass the second test.
    if (to <= from || to - from > std::chrono::seconds(kMostSeconds)) {
        m_error = kInvalidInterval;
        return std::nullopt;
    }
    m_error.reset();
    return HistoryComparisonSelection {m_chosen, AssetHistoryWindow::range(from, to)};
}

HistoryComparisonPickerDialog::HistoryComparisonPickerDialog(HistoryComparisonPickerModel model,
                                                             std::optional<QString> availability,
                                                             QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    setObjectName(u"history-comparison-picker"_s);
    setWindowTitle(u"Compare history"_s);
    setFixedWidth(500);
    setMinimumHeight(560);
    historyDialogLook(this);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);

    auto *title = new QLabel(u"Compare history"_s, content);
    QFont heading = title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    title->setFont(heading);
    column->addWidget(title);

    m_currentTile = new QPushButton(content);
    m_currentTile->setObjectName(u"history-comparison-asset-"_s + m_model.current().id());
    m_currentTile->setCheckable(true);
    m_currentTile->setFlat(true);
    m_currentTile->setStyleSheet(tileStyle(this, 6));
    // A click toggles a checkable button, so clicking the tile already chosen would uncheck it;
    // the refresh sets the state from the model again. It can run directly here because this tile
    // is kept, not rebuilt with the list.
    connect(m_currentTile, &QPushButton::clicked, this, [this] {
        m_model.choose(m_model.current());
        refreshAssets();
    });
    column->addWidget(m_currentTile);

    // Without other assets neither the search nor the list is built and m_assetList stays null,
    // which refreshAssets() checks for.
    const bool others = !m_model.others().isEmpty();
    const std::optional<QString> note = availability
        ? availability
        : (others ? std::nullopt
                  : std::optional(u"No other assets are available here. You can compare this "
                                  "asset across different dates."_s));
    if (note) {
        auto *label = new QLabel(*note, content);
        label->setObjectName(u"history-comparison-asset-availability"_s);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        QFont small = label->font();
        small.setPointSizeF(12);
        label->setFont(small);
        column->addWidget(label);
    }
    if (others) {
        auto *search = new QLineEdit(content);
        search->setObjectName(u"history-comparison-search"_s);
        search->setPlaceholderText(u"Search assets"_s);
        search->setAccessibleName(u"Search assets"_s);
        search->setClearButtonEnabled(true);
        connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_search = text;
            refreshAssets();
        });
        column->addWidget(search);
        auto *listScroll = new QScrollArea(content);
        listScroll->setWidgetResizable(true);
        listScroll->setFixedHeight(150);
        listScroll->setFrameShape(QFrame::NoFrame);
        m_assetListHost = new QWidget(listScroll);
        m_assetList = new QVBoxLayout(m_assetListHost);
        m_assetList->setContentsMargins(0, 0, 0, 0);
        listScroll->setWidget(m_assetListHost);
        column->addWidget(listScroll);
    }

    column->addWidget(new QLabel(u"Comparison interval · local time"_s, content));
    // The order matters: start before end, each adding date then time, puts the start at places 0
    // and 1 and the end at 2 and 3, where refreshInterval() writes them.
    for (const bool end : {false, true}) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(end ? u"To"_s : u"From"_s, content);
        label->setFixedWidth(48);
        row->addWidget(label);
        const QString side = end ? u"end"_s : u"start"_s;
        auto *date = new QPushButton(content);
        date->setObjectName(u"history-comparison-"_s + side + u"-date"_s);
        connect(date, &QPushButton::clicked, this, [this, end] { pickDate(end); });
        auto *time = new QPushButton(content);
        time->setObjectName(u"history-comparison-"_s + side + u"-time"_s);
        connect(time, &QPushButton::clicked, this, [this, end] { pickTime(end); });
        row->addWidget(date, 1);
        row->addWidget(time, 1);
        m_intervalButtons << date << time;
        column->addLayout(row);
    }
    m_error = new QLabel(content);
    m_error->setObjectName(u"history-comparison-picker-error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(u"color: #e5484d;"_s);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton *compare = buttons->addButton(u"Compare"_s, QDialogButtonBox::AcceptRole);
    compare->setObjectName(u"history-comparison-open"_s);
    compare->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the box's rejected signal is wired to the dialog, so "Compare" closes it through the
    // accept() below, and only with a selection in hand.
    connect(compare, &QPushButton::clicked, this, [this] {
        m_selection = m_model.submit();
        if (m_selection) {
            accept();
            return;
        }
        m_error->setText(m_model.error().value_or(QString()));
        m_error->show();
    });
    outer->addWidget(buttons);
    refreshAssets();
    refreshInterval();
}

void HistoryComparisonPickerDialog::refreshAssets()
{
    const auto tileText = [](const LiveMapAsset &asset, bool chosen) {
        return QString(chosen ? u"◉  "_s : u"○  "_s) + historyComparisonAssetName(asset);
    };
    const bool currentChosen = m_model.chosen().id() == m_model.current().id();
    m_currentTile->setText(tileText(m_model.current(), currentChosen)
                           + u"\nSame asset · choose a different interval"_s);
    m_currentTile->setChecked(currentChosen);
    if (!m_assetList)
        return;
    // takeAt() hands over the layout item without deleting its tile, so the two are let go
    // separately. The trailing stretch is an item with no widget, hence the test.
    while (QLayoutItem *item = m_assetList->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<LiveMapAsset> matching = m_model.matching(m_search);
    // A search that hides the chosen asset does not unchoose it: the model keeps it, and "Compare"
    // would still use it.
    if (matching.isEmpty()) {
        m_assetList->addWidget(new QLabel(u"No matching assets."_s, m_assetListHost));
        return;
    }
    for (const LiveMapAsset &asset : matching) {
        const bool chosen = asset.id() == m_model.chosen().id();
        auto *tile = new QPushButton(tileText(asset, chosen), m_assetListHost);
        tile->setObjectName(u"history-comparison-asset-"_s + asset.id());
        tile->setCheckable(true);
        tile->setChecked(chosen);
        tile->setFlat(true);
        tile->setStyleSheet(tileStyle(this, 4));
        connect(tile, &QPushButton::clicked, this, [this, asset] {
            m_model.choose(asset);
            // Queued so that the rebuild starts after the click has been handled, as it discards
            // the very tile that sent it.
            QMetaObject::invokeMethod(this, &HistoryComparisonPickerDialog::refreshAssets,
                                      Qt::QueuedConnection);
        });
        m_assetList->addWidget(tile);
    }
    m_assetList->addStretch();
}

void HistoryComparisonPickerDialog::refreshInterval()
{
    const QLocale locale(u"en_AU"_s);
    const QDateTime values[] = {m_model.start(), m_model.end()};
    for (int i = 0; i < 2; ++i) {
        // The locale's medium date form.
        m_intervalButtons[2 * i]->setText(locale.toString(values[i].date(), u"d MMM yyyy"_s));
        m_intervalButtons[2 * i + 1]->setText(values[i].time().toString(u"HH:mm:ss"_s));
    }
}

void HistoryComparisonPickerDialog::pickDate(bool end)
{
    const QDate current = (end ? m_model.end() : m_model.start()).date();
    // The range begins in 1970, or at the current date if that is earlier, so it starts no later
    // than the day shown.
    const QDate first = std::min(QDate(1970, 1, 1), current);
    // The picker answers later, perhaps after this dialog has gone; the guarded pointer then reads
    // null and the answer is dropped.
    const QPointer<HistoryComparisonPickerDialog> self(this);
    HistoryDayPicker::open(this, first, current, QDate::currentDate(), u"Compare history"_s,
                           [self, end](QDate picked) {
                               if (!self)
                                   return;
                               self->m_model.setDate(end, picked);
                               self->m_error->hide();
                               self->refreshInterval();
                           });
}

void HistoryComparisonPickerDialog::pickTime(bool end)
{
    const QTime current = (end ? m_model.end() : m_model.start()).time();
    const QPointer<HistoryComparisonPickerDialog> self(this);
    HistoryTimePicker::open(this, current, [self, end](QTime picked) {
        if (!self)
            return;
        self->m_model.setTime(end, picked);
        self->m_error->hide();
        self->refreshInterval();
    });
}

QCoro::Task<std::optional<HistoryComparisonSelection>>
showHistoryComparisonPicker(QWidget *over, QList<LiveMapAsset> candidates, LiveMapAsset current,
                            QDateTime latestEnd, AssetHistoryWindow window,
                            std::optional<QString> availability)
{
    // The dialog is a child of `over` and goes with it, even during the wait below. The guarded
    // pointer notices that, and the result is then none, the same as for a cancel.
    QPointer<HistoryComparisonPickerDialog> dialog = new HistoryComparisonPickerDialog(
        HistoryComparisonPickerModel(candidates, current, latestEnd, window), availability, over);
    dialog->open();
    co_await dialogFinished(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    std::optional<HistoryComparisonSelection> chosen;
    if (dialog->result() == QDialog::Accepted)
        chosen = dialog->selection();
    // Closing a dialog only hides it, so without this each opening would leave one behind until
    // its parent goes. The selection has been copied out first.
    dialog->deleteLater();
    co_return chosen;
}
