/*
 * Shows a history's records as a sortable, searchable table whose columns can be chosen, moved and
 * resized. Search, sort and layout changes go to the list model first. Then refresh() either loads
 * the table at once or has makeRows() build the rows on a background worker and call it again.
 * Layout changes are saved per account namespace, which start() must read before anything can be
 * written. Coroutines hold a QPointer to the view and check it after waiting, since the view may
 * be gone by then.
 */
#include "app/history/data_list/history_data_list.h"

#include "app/widgets/cv.h"
#include "toolkit/foundation/background_task.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The rows and columns the list shows, read from its model on demand.
class HistoryDataTableModel : public QAbstractTableModel
{
public:
    explicit HistoryDataTableModel(HistoryDataListModel &list, QObject *parent)
        : QAbstractTableModel(parent)
        , m_list(list)
    { }

    // The list's rows of its history, which the table holds while it shows
    // them: a new history's rows come later.
    void reload(const AssetHistoryRecord *selected)
    {
        // Columns, rows and the history are swapped inside one reset, so the view cannot ask for a
        // cell while they disagree. The rows are bare pointers, so the history they came from is
        // stored next to them.
        beginResetModel();
        m_columns = m_list.visibleColumns();
        m_rows = m_list.rows();
        m_history = m_list.history();
        m_selected = selected;
        endResetModel();
    }

    // Drops the rows and the history together but keeps the columns, so the header stays in place
    // while the table is empty.
    void clear()
    {
        beginResetModel();
        m_rows.clear();
        m_history.reset();
        endResetModel();
    }

    void select(const AssetHistoryRecord *selected)
    {
        m_selected = selected;
        // Only the background changes, so this repaints without a reset. It covers the whole table
        // because the previously highlighted row must lose its tint too. An empty table has no
        // last row to name, hence the check.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                               {Qt::BackgroundRole});
    }

    const QList<HistoryDataColumn> &columns() const { return m_columns; }
    // The row is not range-checked: callers pass the row of a valid index of this model.
    const AssetHistoryRecord *record(int row) const { return m_rows[std::size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat, so a valid parent has no children; only the invisible root reports
        // rows and columns.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const AssetHistoryRecord *row = record(index.row());
        switch (role) {
        case Qt::DisplayRole:
        // The tooltip repeats the cell's text, so a value elided in a narrow column can still be
        // read in full.
        case Qt::ToolTipRole:
            return m_columns[index.column()].text(*row);
        case Qt::BackgroundRole:
            // The selected record is matched by address, not by content, so two records with equal
            // fields are not both tinted.
            if (row == m_selected) {
                QColor highlight = CV::brand();
                highlight.setAlphaF(0.16f);
                return highlight;
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section >= m_columns.size())
            return {};
        const HistoryDataColumn &column = m_columns[section];
        if (role == Qt::ToolTipRole)
            return u"Drag to reorder "_s + column.title();
        if (role != Qt::DisplayRole)
            return {};
        QString title = column.title();
        // The arrow is read from the list model on each call, not stored, so it follows the sort
        // key without any copy to keep in step.
        if (column.key() == m_list.sortKey())
            title += m_list.descending() ? u" ↓"_s : u" ↑"_s;
        return title;
    }

private:
    HistoryDataListModel &m_list;
    QList<HistoryDataColumn> m_columns;
    std::vector<const AssetHistoryRecord *> m_rows;
    std::optional<AssetHistory> m_history;
    const AssetHistoryRecord *m_selected = nullptr;
};

namespace {

const QStringList kDiagnostic {u"time"_s,        u"deviceTime"_s, u"id"_s,     u"event"_s,
                               u"ignition"_s,    u"movement"_s,   u"hasGps"_s, u"speed"_s,
                               u"coordinates"_s, u"address"_s};

QColor dialogColour(const QWidget *context)
{
    return CV::of(context) == CVTheme::light ? QColor(Qt::white) : QColor(0x29, 0x2F, 0x37);
}

void paintDialog(QWidget *dialog, const QWidget *context)
{
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, dialogColour(context));
    palette.setColor(QPalette::WindowText, CV::ink(context));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

void copy(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

// Looks among the offered columns first, then builds the column from its key alone. The second
// step lets a stored layout keep a raw column that the current history does not offer. A key that
// is neither gives nothing.
std::optional<HistoryDataColumn> resolve(const QList<HistoryDataColumn> &available,
                                         const QString &key)
{
    for (const HistoryDataColumn &column : available) {
        if (column.key() == key)
            return column;
    }
    return historyDataColumnFromId(key);
}

// The column chooser: which columns, in which order; answers through
// `chosen` once applied.
class HistoryDataColumnsDialog : public QDialog
{
public:
    HistoryDataColumnsDialog(const QList<HistoryDataColumn> &available,
                             const HistoryDataPreferences &preferences, QWidget *parent)
        : QDialog(parent)
        , m_available(available)
        , m_selected(preferences.columns())
        , m_widths(preferences.widths())
    {
        setObjectName(u"history-data-columns-dialog"_s);
        setWindowTitle(u"Data columns"_s);
        paintDialog(this, parent);
        // The height stays 80 below the parent window's but is at most 660: a window 600 high
        // gives 520, one 900 high gives 660. Without a parent the 740 also yields 660.
        resize(640,
               std::min(660, (parent && parent->window() ? parent->window()->height() : 740) - 80));
        auto *column = new QVBoxLayout(this);
        auto *heading = new QLabel(u"Data columns"_s, this);
        QFont font = heading->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setBold(true);
        heading->setFont(font);
        column->addWidget(heading);
        auto *search = new QLineEdit(this);
        search->setObjectName(u"history-data-column-search"_s);
        search->setPlaceholderText(u"Find a field"_s);
        connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
            // The filter is kept in lower case because fill() compares it with lower-cased titles
            // and keys.
            m_filter = text.trimmed().toLower();
            fill();
        });
        column->addWidget(search);
        auto *presets = new QHBoxLayout;
        auto *reset = new QPushButton(u"Reset"_s, this);
        reset->setObjectName(u"history-data-columns-reset"_s);
        connect(reset, &QPushButton::clicked, this, [this] {
            m_selected = HistoryDataPreferences::defaultColumns();
            // Reset also forgets the widths, so columns return to their default sizes. The
            // diagnostic preset below replaces only the columns and keeps the widths.
            m_widths.clear();
            fill();
        });
        auto *diagnostic = new QPushButton(u"Diagnostic preset"_s, this);
        diagnostic->setObjectName(u"history-data-columns-diagnostic"_s);
        connect(diagnostic, &QPushButton::clicked, this, [this] {
            m_selected = kDiagnostic;
            fill();
        });
        presets->addWidget(reset);
        presets->addWidget(diagnostic);
        presets->addStretch(1);
        column->addLayout(presets);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_options = new QWidget(scroll);
        new QVBoxLayout(m_options);
        scroll->setWidget(m_options);
        column->addWidget(scroll, 1);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        QPushButton *apply = buttons->addButton(u"Apply"_s, QDialogButtonBox::AcceptRole);
        apply->setObjectName(u"history-data-columns-apply"_s);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            // The result must be set before accept(), because the accepted signal makes
            // chooseColumns() read chosen() straight away. On Cancel it stays empty.
            m_chosen = HistoryDataPreferences(m_selected, m_widths);
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        column->addWidget(buttons);
        fill();
    }

    const std::optional<HistoryDataPreferences> &chosen() const { return m_chosen; }

private:
    // Rebuilds the options from scratch: selected columns first in their chosen order, then the
    // remaining available ones in theirs. With speed and time selected out of time, speed and id,
    // the rows read speed, time, id.
    void fill()
    {
        QLayout *list = m_options->layout();
        while (QLayoutItem *item = list->takeAt(0)) {
            // The trailing stretch is an item without a widget; deleting its null pointer does
            // nothing. takeAt() only detaches an item, so both the widget and the item have to be
            // deleted here.
            delete item->widget();
            delete item;
        }
        QStringList keys = m_selected;
        for (const HistoryDataColumn &column : m_available) {
            if (!keys.contains(column.key()))
                keys << column.key();
        }
        for (const QString &key : keys) {
            const std::optional<HistoryDataColumn> column = resolve(m_available, key);
            // A key that cannot be resolved gets no row, but it stays in m_selected and is handed
            // on with Apply.
            if (!column)
                continue;
            // Matches on the title or the key, so a field can be found by either name.
            if (!m_filter.isEmpty()
                && !(column->title().toLower() + u' ' + key.toLower()).contains(m_filter))
                continue;
            list->addWidget(option(*column));
        }
        static_cast<QVBoxLayout *>(list)->addStretch(1);
    }

    QWidget *option(const HistoryDataColumn &column)
    {
        auto *row = new QWidget(m_options);
        row->setObjectName(u"history-data-option-"_s + column.key());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *check = new QCheckBox(column.title(), row);
        // The position counts within m_selected, not within the filtered rows. It is -1 for an
        // unselected column, which then gets no arrows.
        const qsizetype position = m_selected.indexOf(column.key());
        check->setChecked(position >= 0);
        const QString key = column.key();
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) {
            if (on && !m_selected.contains(key))
                m_selected << key;
            else if (!on && m_selected.size() > 1)
                m_selected.removeAll(key);
            // fill() deletes the very check box that is sending this signal, so the rebuild is
            // queued until the signal has returned. The arrow buttons do the same.
            QMetaObject::invokeMethod(
                this, [this] { fill(); }, Qt::QueuedConnection);
        });
        line->addWidget(check, 1);
        if (position >= 0) {
            const auto arrow
                = [&](Qt::ArrowType type, const QString &name, const QString &tip, int step) {
                      auto *button = new QToolButton(row);
                      button->setArrowType(type);
                      button->setObjectName(name + key);
                      button->setToolTip(u"Move "_s + column.title() + tip);
                      button->setAutoRaise(true);
                      const qsizetype to = position + step;
                      // The first column cannot move up nor the last one down. With three
                      // selected, position 2 plus 1 gives 3, which is out of range, so that button
                      // is disabled.
                      button->setEnabled(to >= 0 && to < m_selected.size());
                      connect(button, &QToolButton::clicked, this, [this, position, to] {
                          m_selected.swapItemsAt(position, to);
                          QMetaObject::invokeMethod(
                              this, [this] { fill(); }, Qt::QueuedConnection);
                      });
                      line->addWidget(button);
                  };
            arrow(Qt::UpArrow, u"history-data-up-"_s, u" left"_s, -1);
            arrow(Qt::DownArrow, u"history-data-down-"_s, u" right"_s, 1);
        }
        return row;
    }

    QList<HistoryDataColumn> m_available;
    QStringList m_selected;
    HistoryDataPreferences::Widths m_widths;
    QString m_filter;
    QWidget *m_options = nullptr;
    std::optional<HistoryDataPreferences> m_chosen;
};

// Ends a column resize: the header tells of every step, not of the end.
class ResizeEndFilter : public QObject
{
public:
    ResizeEndFilter(HistoryDataList *list, QObject *parent)
        : QObject(parent)
        , m_list(list)
    { }

    bool resized = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The flag is read only on a release and is cleared in the same step, so a plain click on
        // the header, with no resize before it, saves nothing.
        if (event->type() == QEvent::MouseButtonRelease && std::exchange(resized, false))
            m_list->queueSave();
        return QObject::eventFilter(watched, event);
    }

private:
    HistoryDataList *m_list;
};

} // namespace

HistoryDataList::HistoryDataList(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"history-data-list"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"history-data-search"_s);
    m_search->setPlaceholderText(u"Search all record fields"_s);
    m_search->setAccessibleName(u"Search data"_s);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setQuery(text);
        refresh();
    });
    column->addWidget(m_search);
    auto *tools = new QHBoxLayout;
    auto *columns = new QPushButton(u"Columns"_s, this);
    columns->setObjectName(u"history-data-columns"_s);
    connect(columns, &QPushButton::clicked, this, &HistoryDataList::chooseColumns);
    tools->addWidget(columns);
    m_expand = new QPushButton(u"Full width"_s, this);
    m_expand->setObjectName(u"history-data-expand"_s);
    connect(m_expand, &QPushButton::clicked, this, [this] {
        // The button is shown only while a toggle is set, and the call is guarded in the same way
        // because an empty function throws when called.
        if (m_toggleExpanded)
            m_toggleExpanded();
    });
    m_expand->hide();
    tools->addWidget(m_expand);
    m_status = new QLabel(this);
    m_status->setObjectName(u"history-data-status"_s);
    m_status->setTextFormat(Qt::PlainText);
    // One line that gives way rather than widening the column.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tools->addWidget(m_status, 1);
    column->addLayout(tools);
    m_table = new QTableView(this);
    m_table->setObjectName(u"history-data-table"_s);
    m_rows = new HistoryDataTableModel(m_model, m_table);
    m_table->setModel(m_rows);
    // The view's own selection is off: the highlighted row is the record passed to show(), painted
    // through the model's background role.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->verticalHeader()->hide();
    m_table->setTextElideMode(Qt::ElideRight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumHeight(48);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *resizeEnd = new ResizeEndFilter(this, header);
    // The filter sits on the viewport because a scroll area's mouse events arrive there, not at
    // the header itself.
    header->viewport()->installEventFilter(resizeEnd);
    connect(header, &QHeaderView::sectionClicked, this, &HistoryDataList::sortBy);
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { moveColumn(from, to); });
    connect(header, &QHeaderView::sectionResized, this,
            [this, resizeEnd](int section, int, int width) {
                // Sizes set by layoutColumns() raise this signal too. Without the check they would
                // be stored as the user's widths and mark a resize to be saved.
                if (m_laying)
                    return;
                resizeEnd->resized = true;
                resizeColumn(section, width);
            });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A click only reports the record. The tint does not move here; it follows when show() is
        // called with the new selection.
        if (m_inputs.selectRecord && index.isValid())
            m_inputs.selectRecord(m_rows->record(index.row()));
    });
    connect(m_table, &QTableView::doubleClicked, this, &HistoryDataList::inspectCell);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_table->indexAt(at);
        if (index.isValid())
            openCellMenu(index, m_table->viewport()->mapToGlobal(at));
    });
    column->addWidget(m_table, 1);
    m_empty = new QLabel(u"No records match this search."_s, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    column->addWidget(m_empty, 1);
    // Comes last because a QCoro task runs at once up to its first wait, and by then the widgets
    // should exist.
    start();
}

HistoryDataList::~HistoryDataList() = default;

void HistoryDataList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_model.history())
        layoutColumns();
}

void HistoryDataList::show(const AssetHistory &history, const AssetHistoryRecord *selected,
                           const std::optional<std::vector<const AssetHistoryRecord *>> &records)
{
    // Three cases follow. The same history with the same records only moves the highlight; the
    // same history with other records keeps the old rows up until new ones are ready; another
    // history empties the table at once and has its columns read anew.
    const bool sameHistory = m_model.history() && m_model.history()->sameAs(history);
    m_selected = selected;
    if (sameHistory && m_model.records() == records) {
        m_rows->select(selected);
        return;
    }
    m_model.setHistory(history, records);
    if (!sameHistory) {
        // Rows of another window mean nothing here.
        m_rows->clear();
        readColumns();
    }
    refresh();
}

// The raw columns come from every record's properties: read off the UI
// thread, for the column chooser.
QCoro::Task<> HistoryDataList::readColumns()
{
    const AssetHistory history = *m_model.history();
    // Each call takes the next number, and only the latest may deliver. If history A takes 1 and B
    // takes 2 before A is done, A's columns arrive with 1 against 2 and are dropped.
    const int generation = ++m_columnsGeneration;
    const QPointer<HistoryDataList> self(this);
    // The worker captures its own copy of the history, so it touches neither the view nor the
    // model.
    QCoro::Task<QList<HistoryDataColumn>> reading
        = runInBackground(backgroundWorkers(), [history] { return historyDataColumns(history); });
    QList<HistoryDataColumn> columns;
    try {
        columns = co_await std::move(reading);
    } catch (const std::runtime_error &) {
        // Dropped with the pool at exit.
        co_return;
    }
    if (!self || generation != m_columnsGeneration)
        co_return;
    m_model.setColumns(std::move(columns));
    refresh();
}

// A search or a sort over a week of reports takes longer than a frame: the
// rows are made off the UI thread, and the list shows them when they come.
QCoro::Task<> HistoryDataList::makeRows()
{
    HistoryDataListModel::RowsWork work = m_model.rowsWork();
    const HistoryDataListModel::RowsKey key = work.key;
    // refresh() can run several times while the rows are being made. A request with the same key
    // is already under way and is not started twice.
    if (m_rowsPending == key)
        co_return;
    m_rowsPending = key;
    const QPointer<HistoryDataList> self(this);
    QCoro::Task<std::pair<HistoryDataListModel::Rows, std::shared_ptr<const HistorySearchTexts>>>
        making = runInBackground(backgroundWorkers(), std::move(work.run));
    std::pair<HistoryDataListModel::Rows, std::shared_ptr<const HistorySearchTexts>> made;
    try {
        made = co_await std::move(making);
    } catch (const std::runtime_error &) {
        co_return;
    }
    if (!self)
        co_return;
    // Clears the mark only if it is still this request's. A newer search may have set its own key
    // meanwhile, and that work is still running.
    if (m_rowsPending == key)
        m_rowsPending.reset();
    m_model.setRows(key, std::move(made.first), std::move(made.second));
    // If the model has moved on to another query or sort since, this refresh finds the rows not
    // current and asks for the right ones.
    refresh();
}

QCoro::Task<> HistoryDataList::start()
{
    if (!m_inputs.accountNamespace || !m_inputs.supportDirectory)
        co_return;
    const QPointer<HistoryDataList> self(this);
    // Taken before the first wait and compared after the load: a different number means the layout
    // changed meanwhile, and the stored one is then discarded.
    const int generation = m_model.generation();
    // The coroutines below may outlive this view; they own what they use.
    const NamespaceReader reader = m_inputs.accountNamespace;
    HistoryDataPreferencesStore store(m_inputs.supportDirectory);
    std::optional<QString> accountNamespace;
    try {
        accountNamespace = co_await reader();
    } catch (const std::exception &) {
        accountNamespace.reset();
    }
    if (!self)
        co_return;
    m_namespace = accountNamespace;
    // Set even when no namespace was found, so that queueSave() stops holding saves back; without
    // a namespace it then saves nothing.
    m_namespaceRead = true;
    if (!m_namespace)
        co_return;
    // Writes out a change made before the namespace was known, once, however many were queued. It
    // uses the preferences of this moment, not those of the first change.
    if (std::exchange(m_savePending, false))
        queueSave();
    const QString asked = *m_namespace;
    std::optional<HistoryDataPreferences> stored;
    try {
        stored = co_await store.load(asked);
    } catch (const std::exception &) {
        co_return;
    }
    // A layout the user changed meanwhile wins.
    if (!self || !stored || m_model.generation() != generation)
        co_return;
    // Passes false so that a layout just loaded is not written straight back.
    changePreferences(*stored, false);
}

void HistoryDataList::changePreferences(const HistoryDataPreferences &preferences, bool save)
{
    m_model.setPreferences(preferences);
    refresh();
    if (save)
        queueSave();
}

void HistoryDataList::queueSave()
{
    // Until start() has read the namespace there is no account to save under, so the request is
    // only noted, and start() picks it up. Without a reader no namespace can come, and nothing is
    // noted.
    if (!m_namespaceRead) {
        m_savePending = m_inputs.accountNamespace != nullptr;
        return;
    }
    if (m_namespace)
        save(m_model.preferences());
}

// The preferences are passed by value and so live in the coroutine: a reference could dangle or
// change while the account is read.
QCoro::Task<> HistoryDataList::save(HistoryDataPreferences preferences)
{
    const QString asked = *m_namespace;
    // A save runs to its end once the view is gone.
    HistoryDataPreferencesStore store(m_inputs.supportDirectory);
    NamespaceReader reader = m_inputs.accountNamespace;
    try {
        // The namespace is asked for again because the account may have changed since start(). An
        // empty answer also differs from the text asked for, so being signed out stops the save as
        // well.
        const std::optional<QString> now = co_await reader();
        // Never write a layout under an account that is no longer signed in.
        if (now != asked)
            co_return;
        co_await store.save(asked, preferences);
    } catch (const std::exception &) {
        co_return;
    }
}

void HistoryDataList::refresh()
{
    if (!m_model.history())
        return;
    // Rows that are neither current nor quick enough to make in place go to a worker. The old rows
    // stay visible under the "Listing" text, and makeRows() calls back here once they are ready.
    if (!m_model.rowsCurrent() && !m_model.rowsAtOnce()) {
        m_status->setText(u"Listing "_s + QString::number(m_model.history()->records().size())
                          + u" records…"_s);
        makeRows();
        return;
    }
    m_rows->reload(m_selected);
    // Must follow reload(), since it places and sizes the columns the table has just taken over.
    layoutColumns();
    const bool none = m_model.rows().empty();
    // The table and the "no records" label share one place in the layout, so exactly one of them
    // is shown.
    m_table->setVisible(!none);
    m_empty->setVisible(none);
    m_status->setText(m_model.status(m_expanded));
}

void HistoryDataList::setExpanded(bool expanded, std::function<void()> toggle)
{
    m_expanded = expanded;
    m_toggleExpanded = std::move(toggle);
    m_expand->setText(expanded ? u"Return to map"_s : u"Full width"_s);
    m_expand->setVisible(bool(m_toggleExpanded));
    // While rows are still being made the label holds the "Listing" text, which must stay until
    // refresh() replaces it.
    if (m_model.rowsCurrent())
        m_status->setText(m_model.status(m_expanded));
}

void HistoryDataList::layoutColumns()
{
    // Moving and resizing sections emits the same signals as the user's drags. The flag makes the
    // handlers ignore them, or laying out would change the preferences it is applying.
    m_laying = true;
    QHeaderView *header = m_table->horizontalHeader();
    const QList<HistoryDataColumn> &columns = m_rows->columns();
    for (int section = 0; section < columns.size(); ++section) {
        // Brings the visual order back to the model's order, from left to right. If the header
        // shows sections 2, 0, 1, moving section 0 to the front gives 0, 2, 1, and moving section
        // 1 to the second place gives 0, 1, 2. moveColumn() relies on both orders being equal.
        if (header->visualIndex(section) != section)
            header->moveSection(header->visualIndex(section), section);
        header->resizeSection(section, int(m_model.width(columns[section])));
    }
    sizeRows();
    m_laying = false;
}

void HistoryDataList::sizeRows()
{
    // Rows shrink with a low table, between 24 and 62: a table 400 high gives 62, one 110 high
    // gives 46, and one 80 high stays at 24.
    const int rowHeight = std::clamp(m_table->height() - 64, 24, 62);
    QHeaderView *rows = m_table->verticalHeader();
    if (rows->defaultSectionSize() != rowHeight) {
        // A new height is told to the table row by row, and a week of
        // records is 200,000 rows: they are taken out for it.
        const bool listed = m_rows->rowCount() > 0;
        if (listed)
            m_rows->clear();
        rows->setDefaultSectionSize(rowHeight);
        if (listed)
            m_rows->reload(m_selected);
    }
    // Text wraps only when a row is at least 54 high, which a table of 118 or more provides. The
    // comparison avoids setting the same value again on every resize.
    if (m_table->wordWrap() != (rowHeight >= 54))
        m_table->setWordWrap(rowHeight >= 54);
}

void HistoryDataList::sortBy(int section)
{
    if (section < 0 || section >= m_rows->columns().size())
        return;
    // Only the key is passed; the model keeps the direction, which the header arrow reads back.
    m_model.sortBy(m_rows->columns()[section].key());
    refresh();
}

void HistoryDataList::moveColumn(int from, int to)
{
    if (m_laying)
        return;
    // The header reports visual positions, which match the column indexes because layoutColumns()
    // keeps the two orders equal. With time, speed and id, dragging id to the front arrives as 2
    // and 0 and asks the model to move id to time's place.
    const QList<HistoryDataColumn> columns = m_rows->columns();
    if (from < 0 || to < 0 || from >= columns.size() || to >= columns.size())
        return;
    if (!m_model.moveColumn(columns[from].key(), columns[to].key())) {
        // The header has already moved the section by now, so when the model declines the move, a
        // refresh lays the columns out as before.
        refresh();
        return;
    }
    changePreferences(m_model.preferences());
}

void HistoryDataList::resizeColumn(int section, int width)
{
    if (section < 0 || section >= m_rows->columns().size())
        return;
    // Neither refreshes nor saves: the header already shows the width, and this runs at each step
    // of a drag. ResizeEndFilter queues the save at the end.
    m_model.resize(m_rows->columns()[section].key(), width);
}

void HistoryDataList::openCellMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    // The value and the JSON are read before the menu opens. The table may be reloaded while it is
    // up, and the copy actions still give the record that was clicked.
    const QString value = index.data(Qt::DisplayRole).toString();
    const QString json = HistoryDataListModel::recordJson(*m_rows->record(index.row()));
    auto *menu = new QMenu(this);
    menu->setObjectName(u"history-data-cell-menu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    paintDialog(menu, this);
    connect(menu->addAction(u"Copy value"_s), &QAction::triggered, this, [value] { copy(value); });
    // A plain index must not be kept across a model change. The persistent one turns invalid when
    // the table is reset, and "View full value" then does nothing instead of showing another
    // record.
    const QPersistentModelIndex kept(index);
    connect(menu->addAction(u"View full value"_s), &QAction::triggered, this, [this, kept] {
        if (kept.isValid())
            inspectCell(kept);
    });
    connect(menu->addAction(u"Copy raw record JSON"_s), &QAction::triggered, this,
            [json] { copy(json); });
    menu->popup(globalPosition);
}

void HistoryDataList::inspectCell(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Both texts are copied into the dialog and its buttons, so it stays correct when the rows
    // behind it are replaced.
    const QString value = index.data(Qt::DisplayRole).toString();
    const QString json = HistoryDataListModel::recordJson(*m_rows->record(index.row()));
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"history-data-inspect"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(m_rows->columns()[index.column()].title());
    paintDialog(dialog, this);
    auto *column = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(value, dialog);
    text->setReadOnly(true);
    text->setMinimumWidth(600);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(dialog);
    connect(buttons->addButton(u"Copy raw record JSON"_s, QDialogButtonBox::ActionRole),
            &QPushButton::clicked, dialog, [json] { copy(json); });
    connect(buttons->addButton(u"Copy value"_s, QDialogButtonBox::ActionRole),
            &QPushButton::clicked, dialog, [value] { copy(value); });
    connect(buttons->addButton(QDialogButtonBox::Close), &QPushButton::clicked, dialog,
            &QDialog::close);
    column->addWidget(buttons);
    // open() returns at once, so the dialog has to outlive this call: it is made on the heap and
    // deletes itself when closed.
    dialog->open();
}

void HistoryDataList::chooseColumns()
{
    // The dialog works on the columns known now. Raw columns still being read in the background
    // appear the next time it is opened.
    auto *dialog = new HistoryDataColumnsDialog(m_model.available(), m_model.preferences(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The chosen layout goes through changePreferences(), so it is applied, shown and queued
        // for saving like a dragged column.
        if (dialog->chosen())
            changePreferences(*dialog->chosen());
    });
    dialog->open();
}
