/*
 * Shows the loaded assets as a painted, scrollable table with sorting, column choice, row density,
 * selection and a button for more. The table widget owns the toolbar, the scroll bars and the
 * user's column and density choices; the rows widget reads the table's inputs, paints the visible
 * rows and turns mouse releases into callbacks. Sorting, checking and loading more change nothing
 * here: the owner hears of them through a callback and answers with setInputs(), which rebuilds
 * the display. Scroll offsets live in the rows widget, and the bars are set from them after each
 * clamp.
 */
#include "app/asset_control/views/asset_control_fleet_table.h"

#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_status.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace AssetControlStyle;

constexpr int kCheckWidth = 48;
constexpr int kTitleWidth = 270;
// The check box and title columns come first, so the optional columns start at 48 + 270 = 318
// pixels in content coordinates. Painting and hit testing both count from here.
constexpr int kLeading = kCheckWidth + kTitleWidth;

// The keys go to onSort unchanged, and a leading "-" means descending. paintHeader() and
// mouseReleaseEvent() rely on the same form.
const QList<QPair<QString, QString>> kSortOptions {
    {QStringLiteral("reference"), QStringLiteral("Reference A–Z")},
    {QStringLiteral("-reference"), QStringLiteral("Reference Z–A")},
    {QStringLiteral("name"), QStringLiteral("Name A–Z")},
    {QStringLiteral("-name"), QStringLiteral("Name Z–A")},
    {QStringLiteral("client"), QStringLiteral("Client A–Z")},
    {QStringLiteral("customer"), QStringLiteral("Customer A–Z")},
    {QStringLiteral("site"), QStringLiteral("Site A–Z")},
    {QStringLiteral("device"), QStringLiteral("Tracker A–Z")},
    {QStringLiteral("status"), QStringLiteral("Subscription")},
};

// Leaves out empty parts so that no separator stands alone: an empty client with customer "B"
// gives "B", not " / B".
QString joinedNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(separator);
}

// The colour of a live status for the state cell.
QColor stateColour(LiveMapStatus status, const QColor &muted)
{
    switch (status) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
    case LiveMapStatus::immobilised:
        return kAlarm;
    case LiveMapStatus::noComms24Hours:
    case LiveMapStatus::noComms72Hours:
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return kWarning;
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
    case LiveMapStatus::preStartedInUse:
        return kGood;
    // A status not listed above gets the muted colour, so a new one shows as neutral until it is
    // given a case.
    default:
        return muted;
    }
}

// The tooltip is also the accessible name, because the text of some buttons is a bare symbol such
// as "⇄".
QToolButton *toolButton(const QString &text, const QString &name, const QString &tooltip,
                        QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setText(text);
    made->setObjectName(name);
    made->setToolTip(tooltip);
    made->setAccessibleName(tooltip);
    made->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return made;
}

} // namespace

// --- The column order dialog ---

namespace {

// Lets the user reorder a copy of the visible columns. The table is not touched while the dialog
// is open; Apply pops the column names as the result and Cancel pops without one.
class ColumnOrderDialog : public QWidget
{
public:
    explicit ColumnOrderDialog(QList<AssetControlFleetColumn> columns)
        : m_columns(std::move(columns))
    {
        setObjectName(QStringLiteral("asset-fleet-column-order-dialog"));
        setFixedWidth(520);
        follow(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label(QStringLiteral("Arrange columns"), this, 17, true));
        layout->addWidget(mutedLabel(
            QStringLiteral("Reference and name stay first. Drag columns or use the arrow buttons."),
            this));
        m_list = new QWidget(this);
        m_list->setObjectName(QStringLiteral("asset-fleet-column-order-list"));
        new QVBoxLayout(m_list);
        layout->addWidget(m_list);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *reset = new QPushButton(QStringLiteral("Reset defaults"), this);
        reset->setObjectName(QStringLiteral("asset-fleet-column-order-reset"));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto *apply = new QPushButton(QStringLiteral("Apply"), this);
        apply->setObjectName(QStringLiteral("asset-fleet-column-order-apply"));
        buttons->addWidget(reset);
        buttons->addWidget(cancel);
        buttons->addWidget(apply);
        layout->addLayout(buttons);
        connect(reset, &QPushButton::clicked, this, [this] {
            // Replaces the dialog's copy only. The defaults reach the table when the user applies
            // them.
            m_columns = assetControlDefaultFleetColumns();
            fill();
        });
        connect(cancel, &QPushButton::clicked, this, [this] { Navigator::of(this)->pop(); });
        connect(apply, &QPushButton::clicked, this, [this] {
            QStringList names;
            for (AssetControlFleetColumn column : m_columns)
                names.append(assetControlFleetColumnName(column));
            // An empty list still means "apply".
            Navigator::of(this)->pop(QVariant::fromValue(names));
        });
        fill();
    }

private:
    // Rebuilds the whole list after a move, because the buttons of each row hold the index they
    // had when the row was made.
    void move(qsizetype from, qsizetype to)
    {
        m_columns.move(from, to);
        fill();
    }

    void fill()
    {
        QLayout *rows = m_list->layout();
        while (QLayoutItem *item = rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Called from a click on a button inside one of these rows, so the row may not be
                // deleted at once. It is hidden now, since it stays a child of the list until the
                // event loop deletes it.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() hands over the layout item, and deleting the item does not delete its
            // widget.
            delete item;
        }
        if (m_columns.isEmpty())
            rows->addWidget(label(QStringLiteral("Only reference and name are visible."), m_list));
        for (qsizetype index = 0; index < m_columns.size(); ++index) {
            const QString name = assetControlFleetColumnName(m_columns[index]);
            const QString text = assetControlFleetColumnLabel(m_columns[index]);
            auto *row = new QWidget(m_list);
            row->setObjectName(QStringLiteral("asset-fleet-order-row-") + name);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(label(text, row), 1);
            auto *up = new QToolButton(row);
            up->setObjectName(QStringLiteral("asset-fleet-order-up-") + name);
            up->setText(QStringLiteral("▲"));
            up->setToolTip(QStringLiteral("Move ") + text + QStringLiteral(" left"));
            // The ends are disabled so that move() does not get index -1 or one past the last.
            // With three columns, "up" is off at 0 and "down" is off at 2.
            up->setEnabled(index > 0);
            auto *down = new QToolButton(row);
            down->setObjectName(QStringLiteral("asset-fleet-order-down-") + name);
            down->setText(QStringLiteral("▼"));
            down->setToolTip(QStringLiteral("Move ") + text + QStringLiteral(" right"));
            down->setEnabled(index + 1 < m_columns.size());
            connect(up, &QToolButton::clicked, this, [this, index] { move(index, index - 1); });
            connect(down, &QToolButton::clicked, this, [this, index] { move(index, index + 1); });
            layout->addWidget(up);
            layout->addWidget(down);
            rows->addWidget(row);
        }
    }

    QList<AssetControlFleetColumn> m_columns;
    QWidget *m_list = nullptr;
};

} // namespace

// --- The table ---

AssetControlFleetTable::AssetControlFleetTable(AssetControlFleetTableInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("asset-control-fleet-table"));
    // Drops repeated columns and keeps the first position of each. A repeat would be painted
    // twice, while toggleColumn() would remove both at once.
    for (AssetControlFleetColumn column : m_inputs.columns) {
        if (!m_columns.contains(column))
            m_columns.append(column);
    }
    m_compact = m_inputs.compact;
    follow(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QWidget(this);
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(8, 5, 8, 5);
    tools->setSpacing(8);
    m_count = mutedLabel(QString(), toolbar, 12);
    m_count->setObjectName(QStringLiteral("asset-fleet-loaded-count"));
    tools->addWidget(m_count, 1);
    m_sort = toolButton(QStringLiteral("Sort ▾"), QStringLiteral("asset-fleet-sort"),
                        QStringLiteral("Sort assets"), toolbar);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(m_sort);
    m_columnMenu = toolButton(QStringLiteral("Columns"), QStringLiteral("asset-fleet-columns"),
                              QStringLiteral("Visible columns"), toolbar);
    m_columnMenu->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(m_columnMenu);
    QToolButton *arrange
        = toolButton(QStringLiteral("⇄"), QStringLiteral("asset-fleet-arrange-columns"),
                     QStringLiteral("Arrange columns"), toolbar);
    tools->addWidget(arrange);
    m_density = toolButton(QStringLiteral("≡"), QStringLiteral("asset-fleet-density"), QString(),
                           toolbar);
    m_density->setCheckable(true);
    tools->addWidget(m_density);
    layout->addWidget(toolbar);

    m_selectionBar = new QWidget(this);
    m_selectionBar->setObjectName(QStringLiteral("asset-fleet-selection-bar"));
    // A tint over the surface, through the palette so the bar's buttons and
    // text keep the theme's colours.
    new CVThemeDependency(m_selectionBar, [selectionBar = m_selectionBar] {
        QPalette tinted = selectionBar->palette();
        tinted.setColor(QPalette::Window,
                        CV::mix(CV::cardColour(selectionBar), CV::brand(), 20.0 / 255));
        selectionBar->setPalette(tinted);
        selectionBar->setAutoFillBackground(true);
    });
    auto *bar = new QHBoxLayout(m_selectionBar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(10);
    m_selectionText = label(QString(), m_selectionBar, 12, true);
    bar->addWidget(m_selectionText);
    auto *clear = new QPushButton(QStringLiteral("Clear selection"), m_selectionBar);
    clear->setFlat(true);
    bar->addWidget(clear);
    QToolButton *copy
        = toolButton(QStringLiteral("Copy ▾"), QStringLiteral("asset-fleet-copy"),
                     QStringLiteral("Copy selected asset identifiers"), m_selectionBar);
    copy->setPopupMode(QToolButton::InstantPopup);
    auto *copyMenu = new QMenu(copy);
    copyMenu->addAction(QStringLiteral("Copy references"), this,
                        [this] { copyIdentifiers(QStringLiteral("reference")); });
    copyMenu->addAction(QStringLiteral("Copy serial numbers"), this,
                        [this] { copyIdentifiers(QStringLiteral("serial")); });
    copy->setMenu(copyMenu);
    bar->addWidget(copy);
    // A holder of its own, so that rebuild() can empty it without touching the fixed buttons of
    // the bar.
    m_selectionActions = new QWidget(m_selectionBar);
    new QHBoxLayout(m_selectionActions);
    m_selectionActions->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_selectionActions);
    bar->addStretch(1);
    layout->addWidget(m_selectionBar);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    m_rows = new AssetControlFleetRows(this);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(m_rows, 1);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    body->addWidget(m_vertical);
    layout->addLayout(body, 1);
    // Always shown, so that the wide columns are known to be there.
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("asset-fleet-horizontal-scroll"));
    layout->addWidget(m_horizontal);
    // Each bar changes one axis and passes the other offset back as it is.
    connect(m_horizontal, &QScrollBar::valueChanged, this,
            [this](int value) { m_rows->setOffsets(value, m_rows->offsets().y()); });
    connect(m_vertical, &QScrollBar::valueChanged, this,
            [this](int value) { m_rows->setOffsets(m_rows->offsets().x(), value); });
    // Must be connected before the rebuild() at the end: that call emits the signal and so gives
    // the bars their first ranges.
    connect(m_rows, &AssetControlFleetRows::scrolled, this, [this] { syncScrollBars(); });

    auto *footer = new QWidget(this);
    auto *foot = new QVBoxLayout(footer);
    foot->setContentsMargins(8, 6, 8, 8);
    m_error = mutedLabel(QString(), footer);
    m_error->setObjectName(QStringLiteral("asset-fleet-error"));
    foot->addWidget(m_error);
    m_loadMore = new QPushButton(footer);
    m_loadMore->setObjectName(QStringLiteral("asset-fleet-load-more"));
    foot->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    layout->addWidget(footer);

    connect(clear, &QPushButton::clicked, this, [this] {
        // The callback is looked up at the click, since setInputs() may have replaced it. The
        // checks stay as they are until the owner sends new inputs.
        if (m_inputs.onCheckedChanged)
            m_inputs.onCheckedChanged({});
    });
    connect(arrange, &QToolButton::clicked, this, [this] { openColumnOrder(); });
    connect(m_density, &QToolButton::clicked, this, [this] { toggleCompact(); });
    connect(m_loadMore, &QPushButton::clicked, this, [this] {
        if (m_inputs.onLoadMore)
            m_inputs.onLoadMore();
    });
    // Comes last because it fills nearly all the widgets made above.
    rebuild();
}

AssetControlFleetTable::~AssetControlFleetTable() = default;

// The columns and density in the new inputs are not taken over: those were read once by the
// constructor and have belonged to the user since then.
void AssetControlFleetTable::setInputs(AssetControlFleetTableInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

// The checked ids that are among the loaded assets. The owner may hold ids of assets that are not
// loaded; these are neither counted nor copied.
QSet<QString> AssetControlFleetTable::selected() const
{
    QSet<QString> loaded;
    for (const AssetControlAsset &asset : m_inputs.assets) {
        if (m_inputs.checkedIds.contains(asset.id))
            loaded.insert(asset.id);
    }
    return loaded;
}

// Brings the toolbar, menus, selection bar, footer and rows in line with the inputs and the
// table's own choices. Anything that changes either must call it.
void AssetControlFleetTable::rebuild()
{
    const qsizetype rows = m_inputs.assets.size();
    QString count = QString::number(rows);
    // With 50 rows, 120 matching and more to come, the text reads "50 of 120 loaded · more
    // available". Without a total it starts "50 loaded".
    if (m_inputs.totalMatching)
        count += QStringLiteral(" of ") + QString::number(*m_inputs.totalMatching);
    count += QStringLiteral(" loaded");
    if (m_inputs.hasMore)
        count += QStringLiteral(" · more available");
    m_count->setText(count);

    m_sort->setVisible(bool(m_inputs.onSort));
    auto *sortMenu = new QMenu(m_sort);
    for (const auto &[key, item] : kSortOptions) {
        QAction *action = sortMenu->addAction(item);
        action->setObjectName(QStringLiteral("asset-fleet-sort-option-") + key);
        action->setCheckable(true);
        action->setChecked(key == m_inputs.sort);
        // A copy for the lambda, which runs long after this loop has ended.
        const QString chosen = key;
        connect(action, &QAction::triggered, this, [this, chosen] {
            if (m_inputs.onSort)
                m_inputs.onSort(chosen);
        });
    }
    // setMenu() does not take ownership, so the menu of the last rebuild would otherwise stay as a
    // child of the button. On the first run there is none and the delete does nothing.
    delete m_sort->menu();
    m_sort->setMenu(sortMenu);

    auto *columnMenu = new QMenu(m_columnMenu);
    columnMenu->addAction(QStringLiteral("Reference and name always visible"))->setEnabled(false);
    // Goes through all the available columns in their fixed order, not the user's order, so a menu
    // entry keeps its place when columns are moved.
    for (AssetControlFleetColumn column : assetControlFleetColumns()) {
        QAction *action = columnMenu->addAction(assetControlFleetColumnLabel(column));
        action->setObjectName(QStringLiteral("asset-fleet-column-option-")
                              + assetControlFleetColumnName(column));
        action->setCheckable(true);
        action->setChecked(m_columns.contains(column));
        connect(action, &QAction::triggered, this, [this, column] { toggleColumn(column); });
    }
    delete m_columnMenu->menu();
    m_columnMenu->setMenu(columnMenu);

    // The button is connected to clicked, which setChecked() does not emit, so this does not call
    // toggleCompact() again.
    m_density->setChecked(m_compact);
    m_density->setToolTip(m_compact ? QStringLiteral("Comfortable rows")
                                    : QStringLiteral("Compact rows"));

    // The bar appears once a loaded asset is checked; checks on assets that are not loaded do not
    // show it.
    const QSet<QString> checked = selected();
    m_selectionBar->setVisible(!checked.isEmpty());
    m_selectionText->setText(QString::number(checked.size()) + QStringLiteral(" of ")
                             + QString::number(rows) + QStringLiteral(" loaded selected"));
    QLayout *actions = m_selectionActions->layout();
    while (QLayoutItem *item = actions->takeAt(0)) {
        // Deleting the layout item alone would leave the old widget visible in the holder, so both
        // go.
        delete item->widget();
        delete item;
    }
    if (m_inputs.selectionActions) {
        for (QWidget *action : m_inputs.selectionActions(m_selectionActions))
            actions->addWidget(action);
    }

    m_error->setVisible(m_inputs.error.has_value());
    m_error->setText(m_inputs.error.value_or(QString()));
    m_loadMore->setVisible(m_inputs.hasMore);
    // Disabled while a load is running, so that a second click does not ask for the next page
    // twice.
    m_loadMore->setEnabled(!m_inputs.loadingMore);
    m_loadMore->setText(m_inputs.loadingMore ? QStringLiteral("Loading assets…")
                                             : QStringLiteral("Load more assets ▾"));
    // Setting the same offsets again is not idle: fewer rows, fewer columns or another row height
    // may have lowered the limits. The call clamps the offsets and, through scrolled(), updates
    // the bars.
    m_rows->setOffsets(m_rows->offsets().x(), m_rows->offsets().y());
    m_rows->update();
}

// The rows widget holds the true offsets and the bars follow it. Runs after each clamp, whether
// the cause was a bar, the wheel, a resize or a rebuild.
void AssetControlFleetTable::syncScrollBars()
{
    const QPoint limits = m_rows->maxOffsets();
    const QPoint offsets = m_rows->offsets();
    // Without the blockers, setRange() or setValue() could emit valueChanged, which would write a
    // half-updated position back into the rows and come round to this method again.
    const QSignalBlocker horizontal(m_horizontal);
    const QSignalBlocker vertical(m_vertical);
    m_horizontal->setRange(0, limits.x());
    m_horizontal->setPageStep(m_rows->width());
    m_horizontal->setValue(offsets.x());
    m_vertical->setRange(0, limits.y());
    m_vertical->setPageStep(m_rows->height());
    m_vertical->setValue(offsets.y());
    // Hiding the bar widens the rows and leads to another resize and sync. That settles, because
    // the vertical limit depends on the height and the number of rows, not on the width.
    m_vertical->setVisible(limits.y() > 0);
}

// A column that is switched on goes to the right end, so switching one off and on again loses its
// former place.
void AssetControlFleetTable::toggleColumn(AssetControlFleetColumn column)
{
    if (m_columns.contains(column))
        m_columns.removeAll(column);
    else
        m_columns.append(column);
    // Rebuilt before the owner is told, so a callback that reads the table or calls setInputs()
    // finds it up to date.
    rebuild();
    if (m_inputs.onColumnsChanged)
        m_inputs.onColumnsChanged(m_columns);
}

// Replaces both the choice and the order of the columns, and tells the owner even when nothing
// differs.
void AssetControlFleetTable::setColumns(QList<AssetControlFleetColumn> columns)
{
    m_columns = std::move(columns);
    rebuild();
    if (m_inputs.onColumnsChanged)
        m_inputs.onColumnsChanged(m_columns);
}

void AssetControlFleetTable::toggleCompact()
{
    m_compact = !m_compact;
    rebuild();
    if (m_inputs.onCompactChanged)
        m_inputs.onCompactChanged(m_compact);
}

// Checks all loaded assets unless they are all checked already, in which case it clears the
// selection. With 3 of 5 checked the first call reports 5 ids and the next, once the owner has
// applied them, reports none.
void AssetControlFleetTable::toggleSelectLoaded()
{
    if (m_inputs.assets.isEmpty() || !m_inputs.onCheckedChanged)
        return;
    if (selected().size() == m_inputs.assets.size()) {
        m_inputs.onCheckedChanged({});
        return;
    }
    QSet<QString> all;
    for (const AssetControlAsset &asset : m_inputs.assets)
        all.insert(asset.id);
    m_inputs.onCheckedChanged(all);
}

// Puts one identifier per line on the clipboard. "serial" picks serial numbers and any other value
// picks references.
void AssetControlFleetTable::copyIdentifiers(const QString &which)
{
    const QSet<QString> checked = selected();
    QStringList values;
    // Walks the assets and not the set, so the lines come in the order of the table; a QSet has no
    // fixed order.
    for (const AssetControlAsset &asset : m_inputs.assets) {
        if (!checked.contains(asset.id))
            continue;
        const QString value = which == u"serial" ? asset.serialNumber : asset.reference;
        // Blank identifiers are skipped and not counted: three checked assets of which one has no
        // serial number give "2 serial numbers copied."
        if (!value.trimmed().isEmpty())
            values.append(value);
    }
    SnackBarMessenger *messenger = SnackBarMessenger::of(this);
    // Returns before the clipboard is written, so its former content is kept when there is nothing
    // to copy.
    if (values.isEmpty()) {
        if (messenger)
            messenger->showSnackBar(
                {QStringLiteral("No identifiers available for this selection.")});
        return;
    }
    QApplication::clipboard()->setText(values.join(u'\n'));
    if (messenger)
        messenger->showSnackBar({QString::number(values.size()) + u' '
                                 + (which == u"serial" ? QStringLiteral("serial numbers")
                                                       : QStringLiteral("references"))
                                 + QStringLiteral(" copied.")});
}

void AssetControlFleetTable::openColumnOrder()
{
    // Checked before the dialog is created, since its buttons close it through a navigator.
    if (!Navigator::of(this))
        return;
    QPointer<AssetControlFleetTable> self(this);
    auto *dialog = new ColumnOrderDialog(m_columns);
    // The lambda captures nothing and takes what it needs as parameters. Those are copied into the
    // coroutine's frame, whereas the lambda object itself is gone once openColumnOrder() returns.
    auto shown = [](QPointer<AssetControlFleetTable> table, QWidget *content) -> QCoro::Task<void> {
        const QVariant result = co_await showModalDialog(table, content);
        // The table may have been deleted while the dialog was open. An invalid result means that
        // it was left without Apply; an empty list is valid and hides all optional columns.
        if (!table || !result.isValid())
            co_return;
        QList<AssetControlFleetColumn> columns;
        for (const QString &name : result.toStringList()) {
            // A name that matches no column is skipped and the others keep their order.
            if (const std::optional<AssetControlFleetColumn> column
                = assetControlFleetColumnNamed(name))
                columns.append(*column);
        }
        table->setColumns(columns);
    };
    // The task is not awaited: a QCoro task starts at once and goes on running after its Task
    // object is destroyed.
    shown(self, dialog);
}

// --- The rows ---

AssetControlFleetRows::AssetControlFleetRows(AssetControlFleetTable *table)
    : QWidget(table)
    , m_table(table)
{
    setObjectName(QStringLiteral("asset-fleet-rows"));
    setMinimumHeight(120);
    // Promises Qt that paintEvent() covers the whole widget, so the background is not cleared
    // first. The fillRect() at its start keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int AssetControlFleetRows::rowHeight() const
{
    const qreal scale = std::max(1.0, QApplication::font().pointSizeF() / QFont().pointSizeF());
    return int((m_table->compact() ? 64 : 80) * scale);
}

// The width that rows are painted to. It is at least the widget's own width, so tints and lines
// reach the right edge when the columns are narrow, and the horizontal limit is then 0.
int AssetControlFleetRows::contentWidth() const
{
    int width = kLeading;
    for (AssetControlFleetColumn column : m_table->columns())
        width += assetControlFleetColumnWidth(column);
    return std::max(width, this->width());
}

// The common way in for the bars, the wheel and rebuild(). The arguments may lie out of range, as
// they are clamped before use.
void AssetControlFleetRows::setOffsets(int horizontal, int vertical)
{
    m_offsets = {horizontal, vertical};
    clampOffsets();
    update();
}

QPoint AssetControlFleetRows::maxOffsets() const
{
    const int headerHeight = 36;
    const int rows = int(m_table->inputs().assets.size());
    // The header does not scroll, so its 36 pixels are taken off the visible height. Ten rows of
    // 80 in a widget 500 high give 800 - 464 = 336; a table that fits gives 0.
    return {std::max(0, contentWidth() - width()),
            std::max(0, rows * rowHeight() - (height() - headerHeight))};
}

void AssetControlFleetRows::clampOffsets()
{
    const QPoint limits = maxOffsets();
    m_offsets.setX(std::clamp(m_offsets.x(), 0, limits.x()));
    m_offsets.setY(std::clamp(m_offsets.y(), 0, limits.y()));
    // Emitted even when the offsets did not move, because the limits and page steps of the bars
    // may have changed.
    Q_EMIT scrolled();
}

void AssetControlFleetRows::resizeEvent(QResizeEvent *)
{
    // A larger widget has smaller limits, so an offset near the end may have to move back. This
    // also renews the bars' page steps.
    clampOffsets();
}

void AssetControlFleetRows::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // One notch of a common mouse wheel is 120 units and so scrolls 60 pixels. A positive delta
    // moves back towards the start, hence the subtraction.
    setOffsets(m_offsets.x() - delta.x() / 2, m_offsets.y() - delta.y() / 2);
    event->accept();
}

// Falls back from reference to name to id, so a row has a title even when both texts are empty.
QString AssetControlFleetRows::title(const AssetControlAsset &asset) const
{
    if (!asset.reference.isEmpty())
        return asset.reference;
    if (!asset.name.isEmpty())
        return asset.name;
    return QStringLiteral("Asset ") + asset.id;
}

// Gives the main and the second line of a cell. An empty second line makes paintRow() centre the
// first, and an empty first line is painted as a dash.
QPair<QString, QString> AssetControlFleetRows::cellTexts(const AssetControlAsset &asset,
                                                         AssetControlFleetColumn column) const
{
    const AssetControlFleetTableInputs &inputs = m_table->inputs();
    switch (column) {
    case AssetControlFleetColumn::allocation:
        return {asset.siteName.isEmpty() ? QStringLiteral("No site allocated") : asset.siteName,
                joinedNonEmpty({asset.clientName, asset.customerName}, QStringLiteral(" / "))};
    case AssetControlFleetColumn::state: {
        const bool active = asset.status == AssetControlStatus::active;
        const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
        const std::optional<QDateTime> &report = live.lastUpdated();
        const LiveMapStatus status = live.effectiveStatus(inputs.now);
        // The order of the tests matters. An asset whose subscription is not active shows its last
        // known state whatever its snapshot says, and a missing report is named before an unknown
        // status.
        QString first = !active                ? QStringLiteral("Last known state")
            : !report                          ? QStringLiteral("No tracker report")
            : status == LiveMapStatus::unknown ? QStringLiteral("Status unavailable")
                                               : liveMapStatusLabel(status);
        // Uses the time from the inputs rather than the clock, so all rows of one painting are
        // measured against the same moment.
        QString second = !active ? QStringLiteral("Historical telemetry")
            : !report            ? QStringLiteral("—")
                      : QStringLiteral("Received ") + assetControlAge(*report, inputs.now);
        return {first, second};
    }
    case AssetControlFleetColumn::meters: {
        // The readings callback is optional. Without it, or when a key is absent, value() returns
        // a default reading and the cell still gets its units.
        const QHash<QString, AssetControlReading> readings
            = inputs.readings ? inputs.readings(asset) : QHash<QString, AssetControlReading>();
        return {assetControlNumber(readings.value(QStringLiteral("engine_hours")).value)
                    + QStringLiteral(" h"),
                assetControlNumber(readings.value(QStringLiteral("odometer_km")).value)
                    + QStringLiteral(" km")};
    }
    case AssetControlFleetColumn::device:
        return {asset.trackerLabel, {}};
    case AssetControlFleetColumn::subscription:
        return {asset.statusLabel(), {}};
    case AssetControlFleetColumn::serial:
        return {asset.serialNumber, {}};
    case AssetControlFleetColumn::categories:
        return {inputs.categoryNames ? inputs.categoryNames(asset).join(QStringLiteral(", "))
                                     : QString(),
                {}};
    }
    return {};
}

void AssetControlFleetRows::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::cardColour(this));
    const int width = contentWidth();
    const int headerHeight = 36;
    const QList<AssetControlAsset> &assets = m_table->inputs().assets;
    painter.save();
    // Shifts the painter horizontally, so rows and header are drawn in content coordinates and
    // move together. The vertical offset is applied to the rows alone, which keeps the header in
    // place.
    painter.translate(-m_offsets.x(), 0);
    if (assets.isEmpty()) {
        painter.setPen(CV::muted(this));
        painter.setFont(CV::small(this).font());
        // Starting at the horizontal offset cancels the translation, so the message stays centred
        // in the visible part.
        painter.drawText(QRect(m_offsets.x(), headerHeight, this->width(), height() - headerHeight),
                         Qt::AlignCenter, QStringLiteral("No assets match these filters."));
    } else {
        const int height = rowHeight();
        // Paints the visible rows only. At offset 200 with rows of 80 in a widget 500 high, first
        // is 2 and last is 700 / 80 = 8, or the last asset if there are fewer.
        const int first = m_offsets.y() / height;
        const int last
            = std::min<int>(int(assets.size()) - 1, (m_offsets.y() + this->height()) / height);
        // The first row may start above the header's lower edge: row 2 at offset 200 has its top
        // at 36 + 160 - 200 = -4. The clip keeps it off the header.
        painter.setClipRect(QRect(0, headerHeight, width, this->height() - headerHeight));
        for (int index = first; index <= last; ++index)
            paintRow(painter, assets[index], headerHeight + index * height - m_offsets.y(), width);
        // The header lies outside the clip, so clipping has to end before it is painted.
        painter.setClipping(false);
    }
    paintHeader(painter, width);
    painter.restore();
}

void AssetControlFleetRows::paintHeader(QPainter &painter, int width) const
{
    const AssetControlFleetTableInputs &inputs = m_table->inputs();
    painter.fillRect(QRect(0, 0, width, 36), CV::field(this));
    painter.setPen(CV::border(this));
    painter.drawLine(0, 36, width, 36);
    const QSet<QString> checked = m_table->selected();
    const QRect box(16, 10, 16, 16);
    painter.setPen(CV::muted(this));
    painter.drawRoundedRect(box, 3, 3);
    if (!checked.isEmpty()) {
        // When all loaded assets are checked the mark is a square of 10 by 10 pixels; when some
        // are, it is a bar of 10 by 4.
        const bool all = checked.size() == inputs.assets.size();
        painter.fillRect(box.adjusted(3, all ? 3 : 6, -3, all ? -3 : -6), CV::brand());
    }
    QFont font = CV::small(this).font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const auto heading
        = [&](int left, int columnWidth, const QString &text, const std::optional<QString> &key) {
              painter.setPen(CV::muted(this));
              const QRect cell(left + 8, 0, columnWidth - 16, 36);
              painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, text);
              // "-name" and "name" both become "name", so one comparison finds the sorted column
              // and the sign decides the arrow.
              const QString bare = inputs.sort.startsWith(u'-') ? inputs.sort.mid(1) : inputs.sort;
              // No arrow is drawn when the column has no sort key or the owner gave no onSort.
              if (key && inputs.onSort && bare == *key) {
                  painter.setPen(CV::brand());
                  // The text starts 8 pixels into the column, so 12 leaves a gap of 4 before the
                  // arrow.
                  const int arrowLeft = left + 12 + painter.fontMetrics().horizontalAdvance(text);
                  painter.drawText(QRect(arrowLeft, 0, 14, 36), Qt::AlignVCenter,
                                   inputs.sort.startsWith(u'-') ? QStringLiteral("↓")
                                                                : QStringLiteral("↑"));
              }
          };
    // The first column stands for the reference key alone, so sorting by name puts no arrow on it.
    heading(kCheckWidth, kTitleWidth, QStringLiteral("Reference / name"),
            QStringLiteral("reference"));
    int left = kLeading;
    for (AssetControlFleetColumn column : m_table->columns()) {
        heading(left, assetControlFleetColumnWidth(column), assetControlFleetColumnLabel(column),
                assetControlFleetColumnSort(column));
        left += assetControlFleetColumnWidth(column);
    }
}

// Paints one row in content coordinates. The top may be negative or reach past the lower edge, as
// the caller has set the clip.
void AssetControlFleetRows::paintRow(QPainter &painter, const AssetControlAsset &asset, int top,
                                     int width) const
{
    const AssetControlFleetTableInputs &inputs = m_table->inputs();
    const int height = rowHeight();
    const bool open = inputs.selectedId == asset.id;
    const bool checked = inputs.checkedIds.contains(asset.id);
    QColor tint = CV::brand();
    if (open || checked) {
        // The open row gets the stronger tint, also when it is checked as well. The colour is
        // translucent, so the card colour below shows through.
        tint.setAlphaF(open ? 0.10 : 0.04);
        painter.fillRect(QRect(0, top, width, height), tint);
    }
    QColor border = CV::border(this);
    border.setAlphaF(border.alphaF() * 0.55);
    painter.setPen(border);
    painter.drawLine(0, top + height - 1, width, top + height - 1);

    const QRect box(16, top + height / 2 - 8, 16, 16);
    painter.setPen(CV::muted(this));
    painter.drawRoundedRect(box, 3, 3);
    if (checked)
        painter.fillRect(box.adjusted(3, 3, -3, -3), CV::brand());
    if (open)
        painter.fillRect(QRect(kCheckWidth, top, 3, height), CV::brand());

    const QColor muted = CV::muted(this);
    QFont bodyFont = CV::body(this).font();
    QFont titleFont = bodyFont;
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    QFont lineFont = bodyFont;
    lineFont.setPixelSize(12);
    QFont smallFont = CV::small(this).font();
    smallFont.setPixelSize(11);
    // Draws one line of text and cuts it with an ellipsis at the width of its area, so a long
    // value does not run into the next column.
    const auto line = [&](const QRect &area, const QString &text, const QFont &font,
                          const QColor &colour) {
        painter.setFont(font);
        painter.setPen(colour);
        const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width());
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, elided);
    };
    const int middle = top + height / 2;
    // With a name, the title fills the 20 pixels above the middle and the name goes below it;
    // without one, the title is centred on the middle.
    const QRect titleArea(kCheckWidth + 12, asset.name.isEmpty() ? middle - 10 : middle - 20,
                          kTitleWidth - 24, 20);
    line(titleArea, title(asset), titleFont, CV::brand());
    if (!asset.name.isEmpty()) {
        QFont nameFont = smallFont;
        nameFont.setPixelSize(12);
        line(QRect(kCheckWidth + 12, middle, kTitleWidth - 24, 18), asset.name, nameFont, muted);
    }

    int left = kLeading;
    // Adds up widths in the same way as paintHeader() and hitAt(). A change to the layout has to
    // be made in all three, or clicks land on the wrong column.
    for (AssetControlFleetColumn column : m_table->columns()) {
        const int columnWidth = assetControlFleetColumnWidth(column);
        const QRect cell(left + 8, top, columnWidth - 16, height);
        const auto [first, second] = cellTexts(asset, column);
        if (column == AssetControlFleetColumn::subscription) {
            const QColor colour = asset.status == AssetControlStatus::active ? kGood
                : asset.status == AssetControlStatus::activationReady        ? kWarning
                                                                             : muted;
            QColor background = colour;
            background.setAlphaF(0.10);
            painter.setFont(smallFont);
            // The badge has 7 pixels on each side of the text: 60 pixels of text make a badge of
            // 74. In a narrower cell it takes the cell's width and the text is shortened.
            const int textWidth
                = std::min(cell.width(), QFontMetrics(smallFont).horizontalAdvance(first) + 14);
            const QRect badge(cell.left(), middle - 11, textWidth, 22);
            painter.setPen(Qt::NoPen);
            painter.setBrush(background);
            painter.drawRoundedRect(badge, 6, 6);
            painter.setBrush(Qt::NoBrush);
            line(badge.adjusted(7, 0, -7, 0), first, smallFont, colour);
        } else if (column == AssetControlFleetColumn::state) {
            const bool active = asset.status == AssetControlStatus::active;
            const LiveMapStatus status
                = LiveMapAsset::fromJson(asset.id, asset.snapshot()).effectiveStatus(inputs.now);
            // The live status colours the dot and the text only for an active subscription;
            // otherwise both are muted, to match the "Last known state" text.
            const QColor colour = active ? stateColour(status, muted) : muted;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QRect(cell.left(), middle - 12, 6, 6));
            // Taken back so that later shapes in this row and the next, such as the check box
            // outline, are not filled with this colour.
            painter.setBrush(Qt::NoBrush);
            line(QRect(cell.left() + 12, middle - 20, cell.width() - 12, 18), first, lineFont,
                 colour);
            line(QRect(cell.left(), middle + 3, cell.width(), 16), second, smallFont, muted);
        } else {
            line(QRect(cell.left(), second.isEmpty() ? middle - 10 : middle - 20, cell.width(), 18),
                 first.isEmpty() ? QStringLiteral("—") : first, lineFont, CV::ink(this));
            if (!second.isEmpty())
                line(QRect(cell.left(), middle + 2, cell.width(), 16), second, smallFont, muted);
        }
        left += columnWidth;
    }
}

// Maps a point of the widget to the header, a row, the check box column or a sort key. It must use
// the same offsets and widths as the painting.
AssetControlFleetRows::Hit AssetControlFleetRows::hitAt(const QPoint &point) const
{
    Hit hit;
    // Undoes the translation of paintEvent(). At offset 100, a click at 250 is content x 350,
    // which is 32 pixels past the start of the optional columns.
    const int x = point.x() + m_offsets.x();
    // The answer is empty over the check boxes, to the right of the last column, and where the
    // column has no sort key.
    const auto sortAt = [this](int x) -> std::optional<QString> {
        if (x >= kCheckWidth && x < kLeading)
            return QStringLiteral("reference");
        int left = kLeading;
        for (AssetControlFleetColumn column : m_table->columns()) {
            const int columnWidth = assetControlFleetColumnWidth(column);
            if (x >= left && x < left + columnWidth)
                return assetControlFleetColumnSort(column);
            left += columnWidth;
        }
        return std::nullopt;
    };
    // Tested before the rows, because scrolled rows also lie beneath the header and would
    // otherwise take the click.
    if (point.y() < 36) {
        hit.header = true;
        hit.checkBox = x < kCheckWidth;
        hit.sortKey = sortAt(x);
        return hit;
    }
    // At offset 200 with rows of 80, a click at y 120 gives (120 - 36 + 200) / 80 = 3. Below the
    // last asset hit.row keeps its initial value, and the caller ignores a negative row.
    const int row = (point.y() - 36 + m_offsets.y()) / rowHeight();
    if (row < m_table->inputs().assets.size())
        hit.row = row;
    hit.checkBox = x < kCheckWidth;
    return hit;
}

void AssetControlFleetRows::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // A copy: the callbacks may give the table new inputs at once.
    const AssetControlFleetTableInputs inputs = m_table->inputs();
    if (hit.header) {
        if (hit.checkBox) {
            m_table->toggleSelectLoaded();
        } else if (hit.sortKey && inputs.onSort) {
            // A click on the column that is sorted upwards turns the order round; any other click
            // sorts upwards. So "reference" becomes "-reference", and the next click gives
            // "reference" again.
            inputs.onSort(inputs.sort == *hit.sortKey ? u'-' + *hit.sortKey : *hit.sortKey);
        }
        return;
    }
    if (hit.row < 0)
        return;
    // Refers into the local copy, so it stays valid if a callback replaces the table's inputs.
    const AssetControlAsset &asset = inputs.assets[hit.row];
    if (hit.checkBox) {
        // Starts from the loaded selection, so the set given to the owner holds loaded ids only.
        // The row's look changes once the owner sends the set back through setInputs().
        QSet<QString> checked = m_table->selected();
        if (checked.contains(asset.id))
            checked.remove(asset.id);
        else
            checked.insert(asset.id);
        if (inputs.onCheckedChanged)
            inputs.onCheckedChanged(checked);
        return;
    }
    if (inputs.onSelect)
        inputs.onSelect(asset);
}
