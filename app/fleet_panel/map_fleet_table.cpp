/*
 * Shows the fleet as two stacked table views over one model: the main view scrolls sideways, and a
 * second view laid over its left edge repeats the leading columns so that they stay in place.
 * Column order and widths live in this widget; each change is normalised or constrained, applied
 * to both headers and, when the user made it, reported by a signal. Widths are held unscaled and
 * multiplied by the text scale only when they reach a header. A shared flag, m_applying, marks
 * resizes made by the code so that they are not taken for a user's drag. Sorting, opening and
 * asset menus are only requested through signals.
 */
#include "app/fleet_panel/map_fleet_table.h"

#include "app/fleet_panel/fleet_copy_cell.h"
#include "app/fleet_panel/map_fleet_column_drag.h"
#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

// An item of the cell menu, 48 high: an icon (or its space), the title and,
// when given, a subtitle below it (at most two lines). Plain text
// throughout.
class CellMenuItem : public QWidget
{
public:
    // Builds the row from child labels and leaves the highlight to paintEvent. The constructor
    // returns early when there is no text, so such an item has only its icon space and heading.
    CellMenuItem(QMenu *menu, QAction *action, const QString &iconName, const QString &title,
                 const std::optional<QString> &text)
        : m_menu(menu)
        , m_action(action)
    {
        // The menu marks the item the keyboard is on; the item draws it.
        connect(menu, &QMenu::hovered, this, [this] { update(); });
        setMinimumHeight(48);
        setMouseTracking(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 4, 16, 4);
        layout->setSpacing(12);
        auto *icon = new QLabel(this);
        // The pixmap is sized in device pixels and then told its ratio, so painting goes on in 18
        // by 18 units: at a ratio of 2 it holds 36 by 36 pixels.
        QPixmap pixmap(QSize(18, 18) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap has undefined content, so it must be cleared before the icon is painted on
        // it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintCVIcon(painter, QRectF(0, 0, 18, 18), iconName, palette().color(QPalette::Text), 18);
        // Painting has to end before the label takes the pixmap, while the painter still holds it
        // as its device.
        painter.end();
        icon->setPixmap(pixmap);
        layout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *heading = new QLabel(title, this);
        heading->setTextFormat(Qt::PlainText);
        texts->addWidget(heading);
        layout->addLayout(texts, 1);
        if (!text)
            return;
        auto *subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("fleet-cell-menu-subtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        QFont small = subtitle->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        subtitle->setFont(small);
        // The text is cut with the reduced font that the label will use; measuring with the
        // heading's font would break the line too early.
        subtitle->setText(twoLines(*text, small, 280));
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(subtitle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The item is lit either by the pointer or by being the menu's active action, which covers
        // the arrow keys. The menu pointer is tested first because it clears itself when the menu
        // goes away.
        if (!underMouse() && !(m_menu && m_menu->activeAction() == m_action))
            return;
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight).lighter(170));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the item cancels the click, as with a button.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // Triggering runs handlers that may destroy the menu, and this widget with it. The guarded
        // pointer is therefore a local copy, and no member is touched after the trigger.
        QPointer<QMenu> menu = m_menu;
        m_action->trigger();
        if (menu)
            menu->close();
    }

private:
    // The text cut to two lines of `width`, the second ending in an ellipsis
    // when it goes on.
    static QString twoLines(const QString &text, const QFont &font, int width)
    {
        // Counts how many leading characters fit by measuring ever longer prefixes, and breaks
        // there even inside a word. If 30 of 50 characters fit, the first line gets those 30 and
        // the other 20 go to the second line, elided if they are still too wide.
        const QFontMetrics metrics(font);
        int fits = 0;
        while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width)
            ++fits;
        if (fits >= text.size())
            return text;
        return text.left(fits) + u'\n' + metrics.elidedText(text.mid(fits), Qt::ElideRight, width);
    }

    QPointer<QMenu> m_menu;
    QAction *m_action;
};

// Each table's column drags carry a token of their own.
quint64 nextDragToken()
{
    // Starts at 1 and counts up atomically, so no two tables in the process get the same number.
    static std::atomic<quint64> next {1};
    return next++;
}

// Gives both views the same look and behaviour, which the overlay depends on: rows and headers
// that differed in height or scroll mode would no longer line up.
void styleView(QTableView *view, quint64 dragToken)
{
    // The custom header goes in first, because the settings further down are made on whatever
    // header the view has at that point.
    view->setHorizontalHeader(new MapFleetHeaderView(dragToken, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setShowGrid(false);
    // With this policy the view emits customContextMenuRequested, which the table's constructor
    // connects to its own menus; the header gets the same policy below.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's own limits are loose on purpose of range: it works in scaled pixels, while the
    // column limits are unscaled. The real bounds are applied in changeWidth, once a drag has been
    // converted back.
    header->setMinimumSectionSize(1);
    header->setMaximumSectionSize(int(kMapFleetMaximumColumnWidth * 4));
}

} // namespace

// Order matters here: each view gets its custom header before the model and the connections, and
// the columns are set last, when everything that reacts to them exists.
MapFleetTable::MapFleetTable(QWidget *parent)
    : QWidget(parent)
    , m_model(new MapFleetTableModel(this))
    , m_view(new QTableView(this))
    , m_frozen(new QTableView(m_view))
    , m_empty(new QLabel(tr("No assets match your filters."), m_view))
{
    m_model->setHighlightColour(palette().color(QPalette::Highlight).lighter(170));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Taken once and handed to both headers, so the main and the frozen header of one table carry
    // the same token.
    const quint64 dragToken = nextDragToken();
    styleView(m_view, dragToken);
    styleView(m_frozen, dragToken);
    m_view->setModel(m_model);
    m_frozen->setModel(m_model);
    // Sharing the selection model makes a row selected in one view selected in the other. It has
    // to follow setModel, which gives a view a fresh selection model of its own.
    m_frozen->setSelectionModel(m_view->selectionModel());
    // Keyboard focus stays with the main view; the frozen one is only an overlay, and its scroll
    // bars are hidden because they follow the main view's.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setStyleSheet(
        QStringLiteral("QTableView { border-right: 1.5px solid palette(mid); }"));
    // Both are children of the main view, so the viewport is put below the frozen view, which
    // would otherwise be covered by it.
    m_view->viewport()->stackUnder(m_frozen);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setTextFormat(Qt::PlainText);
    // The label lies over the whole viewport, so it lets the mouse through to the table beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The two vertical scroll bars drive each other. This does not loop, since a scroll bar emits
    // valueChanged only when its value really changes.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
            &QScrollBar::setValue);
    // Every handler is attached to both views. They share the model, so a section or row number
    // means the same column or asset in either of them.
    for (QTableView *view : {m_view, m_frozen}) {
        QHeaderView *header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
            if (section >= 0 && section < m_columns.size())
                Q_EMIT sortRequested(m_columns[section]);
        });
        connect(header, &QHeaderView::sectionResized, this, &MapFleetTable::sectionResized);
        connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
            if (section >= 0 && section < m_columns.size())
                resetWidth(m_columns[section]);
        });
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint &position) { headerMenu(header, position); });
        // Mouse events of a header arrive at its viewport, so the filter that waits for the end of
        // a width drag is installed there.
        header->viewport()->installEventFilter(this);
        auto *columnHeader = static_cast<MapFleetHeaderView *>(header);
        // The header asks for ids and labels when it needs them, so it follows later column
        // changes. A section out of range yields an empty id.
        columnHeader->setColumnLookup(
            [this](int section) { return m_columns.value(section); },
            [this](const QString &column) { return m_model->label(column); });
        connect(columnHeader, &MapFleetHeaderView::columnDropped, this,
                &MapFleetTable::reorderColumn);
        connect(columnHeader, &MapFleetHeaderView::columnOptionsRequested, this,
                [this](const QString &column, const QPoint &global) {
                    QMenu *menu = columnMenu(column, this);
                    menu->setObjectName(QStringLiteral("fleet-column-options-menu"));
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(global);
                });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &position) { tableMenu(view, position); });
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            if (index.isValid())
                Q_EMIT assetOpened(m_model->assets()[index.row()]);
        });
        m_copyCells.append(new FleetCopyCell(
            view,
            {[this](const QModelIndex &cell) {
                 return m_model->label(m_columns.value(cell.column()));
             },
             [this](const QModelIndex &cell) { copyCell(cell.row(), cell.column()); },
             [this](const QModelIndex &cell, const QPoint &global) {
                 openCellMenu(cell, global);
             }}));
    }
    // Passes an empty choice through the normaliser, so a new table starts with the columns that
    // it gives for an empty list.
    setColumns({});
}

MapFleetTable::~MapFleetTable()
{
    // The copy cells read this table's columns, and its views outlive this
    // body: as they hide they still send the cells events (a focus move).
    qDeleteAll(m_copyCells);
}

double MapFleetTable::textScale() const
{
    return CV::layoutScale(font());
}

// Labels are looked up after the assets are in the model, because discoveredLabels reads them from
// there.
void MapFleetTable::setAssets(QList<LiveMapAsset> assets)
{
    m_model->setAssets(std::move(assets));
    m_model->setLabels(discoveredLabels());
    m_empty->setVisible(m_model->rowCount() == 0);
    updateFrozen();
}

// Compares the normalised lists, so a different spelling of the same choice does not rebuild the
// columns. No signal is sent: columnsChanged is emitted for reorders made in the table.
void MapFleetTable::setColumns(const QStringList &columns)
{
    const QStringList normal = normaliseMapFleetTableColumns(columns);
    if (normal == m_columns)
        return;
    m_columns = normal;
    applyColumns();
}

void MapFleetTable::setColumnWidths(const MapFleetColumnWidths &widths)
{
    const MapFleetColumnWidths normal = normaliseMapFleetColumnWidths(widths);
    if (normal == m_widths)
        return;
    m_widths = normal;
    applyWidths();
}

// Only marks the header; nothing here reorders rows. If the sorted column is not shown, its index
// is -1 and the arrow is hidden, but the column is remembered and marked again when applyColumns
// brings it back.
void MapFleetTable::setSort(const QString &column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    const int section = int(m_columns.indexOf(column));
    for (QTableView *view : {m_view, m_frozen}) {
        view->horizontalHeader()->setSortIndicatorShown(section >= 0);
        view->horizontalHeader()->setSortIndicator(
            section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

void MapFleetTable::setResolvers(MapFleetResolvers resolvers, MapFleetAgeFormatter age)
{
    m_model->setResolvers(std::move(resolvers), std::move(age));
}

void MapFleetTable::setHighlightedIds(QSet<QString> ids)
{
    m_model->setHighlightedIds(std::move(ids));
}

void MapFleetTable::setStatusMarker(std::function<QIcon(const LiveMapAsset &)> marker)
{
    m_model->setStatusMarker(std::move(marker));
}

// A width held for the column wins over the column's default. The result is unscaled.
double MapFleetTable::columnWidth(const QString &column) const
{
    for (const auto &[id, width] : m_widths) {
        if (id == column)
            return width;
    }
    return mapFleetColumnWidth(column);
}

// Works out the pinned columns from their scaled widths and the width of the viewport, so the
// answer can change when the widget, the text scale or a column is resized.
QStringList MapFleetTable::frozenColumns() const
{
    const double scale = textScale();
    return pinnedMapFleetColumns(
        m_columns, [&](const QString &column) { return columnWidth(column) * scale; },
        m_view->viewport()->width());
}

QHash<QString, QString> MapFleetTable::discoveredLabels() const
{
    QHash<QString, QString> labels;
    // Searching the assets for labels is needed only when a gauge column is shown; otherwise the
    // empty map is enough.
    if (std::none_of(m_columns.begin(), m_columns.end(),
                     [](const QString &id) { return id.startsWith(u"gauge:"); }))
        return labels;
    for (const auto &[id, label] : discoverMapFleetColumns(m_model->assets(), m_columns))
        labels.insert(id, label);
    return labels;
}

// Hands the columns to the model, then restores what depends on section numbers: the sort arrow,
// whose column may have moved, and the widths.
void MapFleetTable::applyColumns()
{
    m_applying = true;
    m_model->setColumns(m_columns, discoveredLabels());
    m_applying = false;
    setSort(m_sortColumn, m_sortAscending);
    applyWidths();
}

// Pushes the held widths to both headers. A width of 120 at a text scale of 1.25 becomes 150
// pixels.
void MapFleetTable::applyWidths()
{
    const double scale = textScale();
    // Rows grow with the text but never drop below 44: a scale of 1 gives 40, raised to 44, and a
    // scale of 2 gives 58.
    const int rowHeight = int(std::max(44.0, 18 * scale + 22));
    m_applying = true;
    for (QTableView *view : {m_view, m_frozen}) {
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        view->horizontalHeader()->setFixedHeight(rowHeight);
        for (int section = 0; section < m_columns.size(); ++section)
            view->horizontalHeader()->resizeSection(
                section, int(std::lround(columnWidth(m_columns[section]) * scale)));
    }
    m_applying = false;
    updateFrozen();
}

// Decides how many columns are pinned and fits the overlay to them. Only the count is used, so the
// pinned columns must be the leading ones.
void MapFleetTable::updateFrozen()
{
    const int frozen = int(frozenColumns().size());
    // Hiding a section also reports a resize, so the flag is raised here. The earlier value is put
    // back instead of false, in case a caller is still applying changes.
    const bool applying = std::exchange(m_applying, true);
    int width = 0;
    for (int section = 0; section < m_columns.size(); ++section) {
        m_frozen->setColumnHidden(section, section >= frozen);
        // The overlay is as wide as the pinned sections of the main view: with sections of 100,
        // 150 and 80 and two pinned, 250 pixels.
        if (section < frozen)
            width += m_view->horizontalHeader()->sectionSize(section);
    }
    m_applying = applying;
    m_frozen->setVisible(frozen > 0);
    // The overlay starts inside the frame and covers header and viewport, so both headers sit on
    // the same line.
    const QRect viewport = m_view->viewport()->geometry();
    m_frozen->setGeometry(m_view->frameWidth(), m_view->frameWidth(), width,
                          viewport.height() + m_view->horizontalHeader()->height());
    m_empty->setGeometry(viewport);
}

void MapFleetTable::resizeEvent(QResizeEvent *event)
{
    // The viewport's width decides what can be pinned, so the overlay is worked out again after
    // each resize.
    QWidget::resizeEvent(event);
    updateFrozen();
}

bool MapFleetTable::eventFilter(QObject *watched, QEvent *event)
{
    // A resize drag reports once, when the button goes up.
    if (event->type() == QEvent::MouseButtonRelease && m_resizePending) {
        m_resizePending = false;
        Q_EMIT columnWidthsChanged(m_widths);
    }
    // The release is passed on, so the header can still finish its own drag.
    return QWidget::eventFilter(watched, event);
}

// Takes a header resize as the user's unless m_applying is set. The new pixel width is divided by
// the text scale, so 150 pixels at 1.25 are held as 120. Both views follow during the drag, while
// the signal waits for eventFilter.
void MapFleetTable::sectionResized(int logical, int, int newSize)
{
    if (m_applying || logical < 0 || logical >= m_columns.size() || newSize <= 0)
        return;
    const QString &column = m_columns[logical];
    changeWidth(column, newSize / textScale(), false);
    m_resizePending = true;
}

// Called for header drops and for the move items of the column menu. A move that leaves the order
// as it was ends here, without a rebuild or a signal.
void MapFleetTable::reorderColumn(const QString &moving, const QString &target, bool after)
{
    const QStringList reordered = reorderMapFleetColumn(m_columns, moving, target, after);
    if (reordered == m_columns)
        return;
    m_columns = reordered;
    applyColumns();
    Q_EMIT columnsChanged(m_columns);
}

// Constrains the width, replaces the column's entry or appends one, and applies the result to both
// views. Since applyWidths raises m_applying, the resizes it causes do not come back here through
// sectionResized.
void MapFleetTable::changeWidth(const QString &column, double width, bool notify)
{
    const double constrained = constrainMapFleetColumnWidth(column, width);
    MapFleetColumnWidths widths = m_widths;
    const auto held = std::find_if(widths.begin(), widths.end(),
                                   [&column](const auto &entry) { return entry.first == column; });
    if (held != widths.end())
        held->second = constrained;
    else
        widths.append({column, constrained});
    m_widths = widths;
    applyWidths();
    if (notify)
        Q_EMIT columnWidthsChanged(m_widths);
}

void MapFleetTable::resetWidth(const QString &column)
{
    // Without an entry, columnWidth falls back to the column's default.
    m_widths.removeIf([&column](const auto &entry) { return entry.first == column; });
    // The double click that resets a width ends in a button release, which would otherwise report
    // the same widths a second time.
    m_resizePending = false;
    applyWidths();
    Q_EMIT columnWidthsChanged(m_widths);
}

// Builds the menu without showing it; the caller sets its lifetime and place. The handlers keep
// the order and width from the moment of building.
QMenu *MapFleetTable::columnMenu(const QString &column, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QStringList movable = m_columns;
    // Identity columns are left out, so they get no move items and other columns are not moved
    // relative to them. With A, B and C movable, moving B left puts it before A, and moving it
    // right puts it after C.
    movable.removeIf([](const QString &id) { return isMapFleetIdentityColumn(id); });
    const qsizetype position = movable.indexOf(column);
    if (position >= 0) {
        QAction *left = menu->addAction(tr("Move column left"));
        // Disabling the item at the end of the list also keeps the handler's index in range, as a
        // disabled action does not trigger.
        left->setEnabled(position > 0);
        connect(left, &QAction::triggered, this, [this, column, movable, position] {
            reorderColumn(column, movable[position - 1], false);
        });
        QAction *right = menu->addAction(tr("Move column right"));
        right->setEnabled(position + 1 < movable.size());
        connect(right, &QAction::triggered, this, [this, column, movable, position] {
            reorderColumn(column, movable[position + 1], true);
        });
        menu->addSeparator();
    }
    const double width = columnWidth(column);
    QAction *narrow = menu->addAction(tr("Narrower column"));
    narrow->setEnabled(width > mapFleetMinimumColumnWidth(column));
    connect(narrow, &QAction::triggered, this,
            [this, column, width] { changeWidth(column, width - kMapFleetWidthStep); });
    QAction *wide = menu->addAction(tr("Wider column"));
    wide->setEnabled(width < kMapFleetMaximumColumnWidth);
    connect(wide, &QAction::triggered, this,
            [this, column, width] { changeWidth(column, width + kMapFleetWidthStep); });
    QAction *reset = menu->addAction(tr("Reset column width"));
    connect(reset, &QAction::triggered, this, [this, column] { resetWidth(column); });
    return menu;
}

void MapFleetTable::headerMenu(QHeaderView *header, const QPoint &position)
{
    const int section = header->logicalIndexAt(position);
    if (section < 0 || section >= m_columns.size())
        return;
    QMenu *menu = columnMenu(m_columns[section], this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header->mapToGlobal(position));
}

// Builds the menu of one cell for the caller to show. A row out of range gives an empty menu, so
// the caller always gets one to work with.
QMenu *MapFleetTable::cellMenu(int row, int column, const QPoint &globalPosition, QWidget *parent)
{
    if (row < 0 || row >= m_model->rowCount())
        return new QMenu(parent);
    auto *menu = new QMenu(parent);
    const QString title = tr("Copy %1").arg(m_model->label(m_columns.value(column)));
    const auto item
        = [menu](const QString &icon, const QString &text, const std::optional<QString> &subtitle) {
              auto *action = new QWidgetAction(menu);
              action->setText(CV::literalLabel(text));
              action->setDefaultWidget(new CellMenuItem(menu, action, icon, text, subtitle));
              menu->addAction(action);
              return action;
          };
    QAction *copy = item(QStringLiteral("content_copy"), title, m_model->cellText(row, column));
    // A copy, so that the asset action still has its asset if the model's rows are replaced while
    // the menu is open.
    const LiveMapAsset asset = m_model->assets().at(row);
    const QString assetId = asset.id();
    QPointer<MapFleetTable> self(this);
    // Finds the row again by asset id and copies the cell as it is now, which may differ from the
    // subtitle shown. If the asset has gone, the clipboard is left alone.
    connect(copy, &QAction::triggered, this, [self, assetId, column] {
        if (!self)
            return;
        // The rows may have changed while the menu was open.
        const QList<LiveMapAsset> &assets = self->m_model->assets();
        for (int at = 0; at < assets.size(); ++at) {
            if (assets[at].id() == assetId)
                return self->copyCell(at, column);
        }
    });
    QAction *actions = item(QString(), tr("Asset actions"), std::nullopt);
    connect(actions, &QAction::triggered, this, [self, asset, globalPosition] {
        if (self)
            Q_EMIT self->assetMenuRequested(asset, globalPosition);
    });
    return menu;
}

void MapFleetTable::copyCell(int row, int column)
{
    // Puts the model's text for the cell on the clipboard, the same source as the menu's subtitle.
    QApplication::clipboard()->setText(m_model->cellText(row, column));
}

void MapFleetTable::tableMenu(QTableView *view, const QPoint &position)
{
    // A secondary click is the asset's own menu; the cell menu comes from a
    // long press or the keyboard.
    const QModelIndex index = view->indexAt(position);
    // A click below the last row hits no index and does nothing. Positions here are relative to
    // the viewport, so that is what maps them to the screen.
    if (index.isValid())
        Q_EMIT assetMenuRequested(m_model->assets().at(index.row()),
                                  view->viewport()->mapToGlobal(position));
}

void MapFleetTable::openCellMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (!index.isValid())
        return;
    QMenu *menu = cellMenu(index.row(), index.column(), globalPosition, this);
    menu->setObjectName(QStringLiteral("fleet-cell-menu"));
    // The menu is opened without waiting for it, so it has to delete itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

MapFleetHeaderView *MapFleetTable::header() const
{
    // The cast holds because styleView gives each view this type of header.
    return static_cast<MapFleetHeaderView *>(m_view->horizontalHeader());
}
