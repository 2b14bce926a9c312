/*
 * Lists assets in groups, with painted rows for headers and assets and real widgets for messages.
 * rebuild() makes the rows anew from the candidates, the inputs and the collapsed groups;
 * updateAssets() swaps single records in place and falls back to rebuild() when a height or a
 * header could change. The model reads the rows and the selection through pointers into this
 * object, and its line counts run parallel to the rows. Rows out of view may wait unmeasured until
 * they are scrolled to. Mouse and drag events come in through a filter on the view's viewport and
 * leave as signals.
 */
#include "app/fleet_panel/fleet_sidebar_list.h"

#include "app/fleet_panel/fleet_sidebar_list_p.h"
#include "app/fleet_panel/map_category_drag_card.h"
#include "app/fleet_panel/map_thumbnail_loader.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_status.h"
#include "app/widgets/cv.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace FleetRowGeometry;

namespace {

// The rows keep their places: the same kinds and keys in the same order,
// and no message rows (their widgets are made anew).
bool sameRows(const QList<FleetListRow> &before, const QList<FleetListRow> &after)
{
    if (before.size() != after.size())
        return false;
    // Identity is compared, not content: an asset with the same id but a new status or name still
    // counts as the same row.
    for (qsizetype at = 0; at < after.size(); ++at) {
        const FleetListRow &was = before.at(at);
        const FleetListRow &row = after.at(at);
        if (row.kind == FleetListRow::Kind::distanceError || row.kind == FleetListRow::Kind::empty)
            return false;
        if (was.kind != row.kind || was.groupKey != row.groupKey)
            return false;
        if (row.asset && (!was.asset || !was.asset->hasIdOf(*row.asset)))
            return false;
    }
    return true;
}

// A list view lays out every row again at any change of its data, and
// finds the place of each changed row to repaint: for a fleet, thousands of
// rows. Rows whose texts alone changed keep their places: what shows is
// repainted.
class FleetListView : public QListView
{
public:
    using QListView::QListView;

    // Told what each paint exposes.
    FleetSidebarListModel *rows = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Set before the base class paints and emptied afterwards, so the model knows the exposed
        // region during a paint and holds none between paints.
        if (rows)
            rows->exposed = event->region();
        QListView::paintEvent(event);
        if (rows)
            rows->exposed = QRegion();
    }

    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override
    {
        // The list has to hold exactly this one role. Other lists, also the empty one by which Qt
        // means that anything may have changed, take the full layout.
        if (roles == QList<int> {FleetSidebarListModel::textsRole})
            viewport()->update(visualRect(topLeft).united(visualRect(bottomRight)));
        else
            QListView::dataChanged(topLeft, bottomRight, roles);
    }
};

} // namespace

FleetSidebarList::FleetSidebarList(QWidget *parent)
    : QWidget(parent)
    , m_view(new FleetListView(this))
    , m_model(new FleetSidebarListModel(this))
{
    setObjectName(u"map-assets-fleet"_s);
    // The model gets the addresses of these members before the view gets the model. They are later
    // assigned in place, so the pointers stay good.
    m_model->rows = &m_rows;
    m_model->selection = &m_selection;
    static_cast<FleetListView *>(m_view)->rows = m_model;
    m_view->setModel(m_model);
    m_view->setItemDelegate(newFleetRowDelegate(m_model, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off, as the ticks come from m_selection.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    // Without tracking, moves with no button held would not arrive, and pressOrMove() could not
    // show the open hand over a thumbnail.
    m_view->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    m_view->viewport()->setAcceptDrops(true);
    followRowWidth();
    // Rows scrolled to are sized for their records before they paint.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FleetSidebarList::sizeShownRows);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

FleetSidebarList::~FleetSidebarList()
{
    // The view goes with the children, after the rows it reads: it finds none.
    m_model->rows = nullptr;
}

void FleetSidebarList::setAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs)
{
    m_candidates = std::move(candidates);
    m_inputs = std::move(inputs);
    // The location error is this list's own state, so it replaces whatever the caller's inputs
    // say.
    m_inputs.locationError = m_distanceError.has_value();
    // Site and client names come from the metadata: with other names, every
    // row is counted again.
    if (m_model->textOptions.metadata() != m_inputs.metadata) {
        m_model->countsKept = false;
        m_model->textOptions.setMetadata(m_inputs.metadata);
    }
    // Rows get an origin to measure from only while grouped by distance.
    m_model->textOptions.distanceFrom
        = m_inputs.grouping == MapAssetGrouping::distance ? m_inputs.myLocation : std::nullopt;
    rebuild();
}

void FleetSidebarList::updateAssets(QList<LiveMapAsset> candidates, FleetListInputs inputs,
                                    const QList<qsizetype> &replaced)
{
    // The short way needs as many candidates as before, equal grouping inputs and rows that are
    // all counted. `replaced` must name each place whose record differs, since the other places
    // are not looked at.
    if (candidates.size() != m_candidates.size() || !sameGrouping(inputs)
        || !m_model->allCounted()) {
        setAssets(std::move(candidates), std::move(inputs));
        return;
    }
    const QList<LiveMapAsset> previous = std::exchange(m_candidates, std::move(candidates));
    // A refusal may come after some rows already took their new record. That does no harm, as
    // rebuild() makes all rows again from m_candidates, which is new by now.
    if (!replaceRows(previous, replaced))
        rebuild();
}

bool FleetSidebarList::sameGrouping(const FleetListInputs &inputs) const
{
    // locationError is left out on purpose of the comparison's job: setAssets() overwrites it, and
    // setDistanceError() rebuilds by itself.
    return inputs.grouping == m_inputs.grouping && inputs.categoryFilter == m_inputs.categoryFilter
        && inputs.categoryDrops == m_inputs.categoryDrops
        && inputs.myLocation == m_inputs.myLocation && inputs.metadata == m_inputs.metadata;
}

bool FleetSidebarList::replaceRows(const QList<LiveMapAsset> &previous,
                                   const QList<qsizetype> &replaced)
{
    // Built at the first replacement and kept until rebuild() drops it, since a stream of small
    // updates leaves the rows where they are.
    if (!m_rowsOfPlace)
        m_rowsOfPlace = rowsOfPlaces();
    if (m_unsized.size() != std::size_t(m_rows.size()))
        m_unsized.assign(std::size_t(m_rows.size()), 0);
    // Taken once for the whole batch: no layout happens inside the loop, so the range holds for
    // each row.
    const auto [first, last] = rowsOnScreen();
    std::vector<int> changed;
    changed.reserve(std::size_t(replaced.size()));
    for (qsizetype place : replaced) {
        const LiveMapAsset &asset = m_candidates.at(place);
        // A header offers its fit while one of its assets has a position.
        if (asset.hasMapPosition() != previous.at(place).hasMapPosition())
            return false;
        // The pairs are sorted by place, so all rows of one asset lie together: with (4, 7) and
        // (4, 19), place 4 updates rows 7 and 19. A place without a pair has no row and changes
        // nothing here.
        const auto [begin, end]
            = std::equal_range(m_rowsOfPlace->cbegin(), m_rowsOfPlace->cend(), std::pair(place, 0),
                               [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto entry = begin; entry != end; ++entry) {
            const int row = entry->second;
            char &unsized = m_unsized[std::size_t(row)];
            bool repaints = true;
            if (row < first || row > last) {
                // Measuring is put off for a row out of view; the flag makes sizeShownRows() do it
                // when the row is scrolled to.
                unsized = 1;
                m_anyUnsized = true;
            } else if (unsized) {
                // Sized for an older record than the one it replaces.
                if (FleetAssetRowText::shape(asset, m_model->textOptions)
                    != m_model->lineCounts[std::size_t(row)])
                    return false;
                // The new record fits the height the row was laid out with, so the mark can go
                // without a layout.
                unsized = 0;
            } else if (!FleetAssetRowText::sameShape(asset, *m_rows.at(row).asset)
                       && FleetAssetRowText::shape(asset, m_model->textOptions)
                           != m_model->lineCounts[std::size_t(row)]) {
                // A row keeps its shape while its names and readings stay:
                // only a changed reading sizes its chips again.
                return false;
            } else {
                // m_rows still holds the old record here, so this comparison has to come before
                // the assignment below.
                repaints = !m_model->paintsAlike(row, *m_rows.at(row).asset, asset);
            }
            // Stored also when nothing repaints, so that clicks and later comparisons work on the
            // newest record.
            m_rows[row].asset = asset;
            if (repaints)
                changed.push_back(row);
        }
    }
    if (!changed.empty())
        m_model->rowsChanged(changed, first, last);
    return true;
}

void FleetSidebarList::sizeShownRows()
{
    // Flags that do not match the rows in number belong to no current row and are not applied.
    if (!m_anyUnsized || m_unsized.size() != std::size_t(m_rows.size()))
        return;
    const auto [first, last] = rowsOnScreen();
    bool resized = false;
    for (int row = std::max(first, 0); row <= last; ++row) {
        char &unsized = m_unsized[std::size_t(row)];
        if (!unsized)
            continue;
        // Only the rows in view lose their mark. m_anyUnsized stays up, because others further
        // away may still wait.
        unsized = 0;
        const FleetRowShape shape
            = FleetSidebarListModel::shapeOfRow(m_rows.at(row), m_model->textOptions);
        FleetRowShape &sized = m_model->lineCounts[std::size_t(row)];
        // Differences are gathered first, so that many resized rows cost one layout.
        resized = resized || shape != sized;
        sized = shape;
    }
    // Before the rows that show now paint.
    if (resized)
        m_view->doItemsLayout();
}

std::pair<int, int> FleetSidebarList::rowsOnScreen() const
{
    const QRect area = m_view->viewport()->rect();
    const int count = m_model->rowCount();
    // {0, -1} is an empty range: a loop from first to last does not run at all.
    if (count == 0 || area.isEmpty())
        return {0, -1};
    const int x = area.center().x();
    const QModelIndex top = m_view->indexAt(QPoint(x, area.top()));
    const QModelIndex bottom = m_view->indexAt(QPoint(x, area.bottom()));
    // Between rows, or before they are laid out: every row counts.
    if (!top.isValid())
        return {0, count - 1};
    // No row at the bottom edge means the list ends above it: three rows in a tall view give {0,
    // 2}.
    return {top.row(), bottom.isValid() ? bottom.row() : count - 1};
}

std::vector<std::pair<qsizetype, int>> FleetSidebarList::rowsOfPlaces() const
{
    QHash<QByteArray, qsizetype> placeOf;
    placeOf.reserve(m_candidates.size());
    // For candidates with equal keys the later place wins, as insert() replaces the earlier value.
    for (qsizetype place = 0; place < m_candidates.size(); ++place)
        placeOf.insert(m_candidates.at(place).idKey(), place);
    std::vector<std::pair<qsizetype, int>> rows;
    rows.reserve(std::size_t(m_rows.size()));
    for (int row = 0; row < m_rows.size(); ++row) {
        // An asset that is not among the candidates gets place -1, which sorts to the front and
        // matches no replaced place.
        if (const std::optional<LiveMapAsset> &asset = m_rows.at(row).asset)
            rows.emplace_back(placeOf.value(asset->idKey(), -1), row);
    }
    // Sorted by place, then by row: the binary search in replaceRows() depends on it.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FleetSidebarList::setSearchResults(bool searchResults)
{
    // In this mode a click on an asset row chooses a search filter; it neither selects nor opens
    // details, see clickAsset().
    m_searchResults = searchResults;
    setObjectName(searchResults ? u"map-assets-search"_s : u"map-assets-fleet"_s);
}

void FleetSidebarList::setShowClient(bool showClient)
{
    // The screen says so on every refresh; only a change redraws and
    // resizes rows.
    if (m_model->textOptions.showClient == showClient)
        return;
    // Showing or hiding the client can change a row's lines, so the kept counts are marked as out
    // of date before the refresh.
    m_model->linesCurrent = false;
    m_model->textOptions.showClient = showClient;
    m_model->refresh();
}

void FleetSidebarList::setAssetActions(bool available)
{
    // zoneAt() reads the same flag, so the button's area reacts only while the actions are
    // available.
    m_model->assetActions = available;
    m_view->viewport()->update();
}

void FleetSidebarList::setActionsLoading(std::optional<QString> assetId)
{
    if (m_model->actionsLoadingId == assetId)
        return;
    m_model->actionsLoadingId = std::move(assetId);
    m_view->viewport()->update();
}

void FleetSidebarList::setFavourites(std::function<bool(const LiveMapAsset &)> isFavourite,
                                     std::function<bool(const LiveMapAsset &)> canToggle)
{
    // This function also switches the favourite button's area on: while it is empty, zoneAt()
    // treats a click there as one on the row.
    m_model->isFavourite = std::move(isFavourite);
    m_canToggleFavourite = std::move(canToggle);
    m_view->viewport()->update();
}

void FleetSidebarList::setPhotos(MapThumbnailLoader *photos, QUrl origin)
{
    // Cut off before the pointer is replaced, or photos arriving at the former loader would go on
    // repainting this list.
    if (m_model->photos)
        disconnect(m_model->photos, nullptr, this, nullptr);
    m_model->photos = photos;
    m_model->photoOrigin = std::move(origin);
    // A photo arrives for some row: the rows in view paint again, and
    // those with it cached show it.
    if (photos)
        connect(photos, &MapThumbnailLoader::loaded, this,
                [this] { m_view->viewport()->update(); });
    m_view->viewport()->update();
}

void FleetSidebarList::setOpenAssetId(std::optional<QString> assetId)
{
    m_model->openAssetId = std::move(assetId);
    m_view->viewport()->update();
}

void FleetSidebarList::setEmptyMessage(const FleetEmptyMessage &message)
{
    // An equal message keeps the standing widgets, so a repeated call does not replace a button
    // while it is being pressed.
    if (message == m_emptyMessage)
        return;
    m_emptyMessage = message;
    refreshMessageRows();
}

void FleetSidebarList::setDistanceError(std::optional<FleetDistanceErrorContent> error)
{
    if (error == m_distanceError)
        return;
    m_distanceError = std::move(error);
    m_inputs.locationError = m_distanceError.has_value();
    // An error that changes only its words leaves locationError true, yet the new words show:
    // sameRows() refuses a distanceError row, so its widget is made again.
    rebuild();
}

void FleetSidebarList::setBlinkOn(bool on)
{
    if (m_model->blinkOn == on)
        return;
    m_model->blinkOn = on;
    // Twice a second while any marker blinks: only the dots that flash on
    // screen repaint, and their rows paint nothing else.
    const auto [first, last] = rowsOnScreen();
    // The range may be empty, with last at -1; then nothing repaints.
    for (int row = std::max(first, 0); row <= last; ++row) {
        const std::optional<LiveMapAsset> &asset = m_rows.at(row).asset;
        if (asset && !asset->bluetoothOnly()
            && mapColourNameFlashes(liveMapStatusColour(asset->effectiveStatus(m_model->now))))
            m_view->viewport()->update(statusRect(m_view->visualRect(m_model->index(row))));
    }
}

void FleetSidebarList::setNow(const QDateTime &now)
{
    if (now == m_model->now)
        return;
    // The new time is in place before moveClock() runs, which gets the old one to compare with and
    // the rows in view.
    const QDateTime before = std::exchange(m_model->now, now);
    const auto [first, last] = rowsOnScreen();
    m_model->moveClock(before, first, last);
}

void FleetSidebarList::setCollapsedGroups(const QStringList &keys)
{
    m_collapsed = CollapsedAssetGroups(keys);
    // Sends no collapsedGroupsChanged, unlike toggleGroup(), so a screen that hands its stored
    // keys back gets no echo.
    rebuild();
}

void FleetSidebarList::setSelection(const FleetMultiSelection &selection)
{
    // Assigned into the member the model points to; the ticks change no height, so a repaint is
    // enough.
    m_selection = selection;
    m_view->viewport()->update();
}

FleetAssetRowText FleetSidebarList::rowText(int row) const
{
    return m_model->text(row);
}

// Searches from the top, so the first row with the key wins; -1 when there is none.
int FleetSidebarList::rowOfKey(const QString &key) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->data(m_model->index(row), FleetSidebarListModel::keyRole).toString() == key)
            return row;
    }
    return -1;
}

void FleetSidebarList::rebuild()
{
    QList<FleetListRow> rows = FleetListRows::build(m_candidates, m_inputs, m_collapsed);
    // The stream changes a few rows' contents a second and seldom their
    // places or heights: the view then keeps its layout of thousands of
    // rows and repaints what it shows.
    const bool placesKept = m_model->allCounted() && sameRows(m_rows, rows);
    // countLines() is given the old rows beside the new ones, which makes sense only while both
    // lists match row by row. Otherwise the counts start afresh.
    std::vector<FleetRowShape> lines
        = placesKept ? m_model->countLines(rows, m_rows) : m_model->uncountedLines(rows);
    // Rows sized for records older than theirs are sized now.
    if (placesKept && m_anyUnsized && m_unsized.size() == lines.size()) {
        for (std::size_t at = 0; at < lines.size(); ++at) {
            if (m_unsized[at])
                lines[at] = FleetSidebarListModel::shapeOfRow(rows.at(qsizetype(at)),
                                                              m_model->textOptions);
        }
    }
    // After this no row carries a mark, and the flags again match the new rows in number.
    m_unsized.assign(lines.size(), 0);
    m_anyUnsized = false;
    // Same places are not enough: one row that goes from one chip line to two moves all rows below
    // it, so the shapes have to be equal as well.
    const bool inPlace = placesKept && lines == m_model->lineCounts;
    m_rows = std::move(rows);
    // Its row numbers belong to the old rows; the next replacement builds it again.
    m_rowsOfPlace.reset();
    // The rows and their shapes are both in place before the model announces anything, because the
    // view then reads them together.
    m_model->lineCounts = std::move(lines);
    m_model->linesCurrent = true;
    m_model->countsKept = true;
    if (inPlace) {
        // Message rows cannot occur on this path, since sameRows() refuses them, so no widget has
        // to be renewed.
        m_model->refreshTexts();
        return;
    }
    // A reset takes the view's index widgets away, so the message widgets are set after it, not
    // before.
    m_model->reset();
    refreshMessageRows();
}

void FleetSidebarList::refreshMessageRows()
{
    bool placed = false;
    for (int row = 0; row < m_rows.size(); ++row) {
        const FleetListRow &entry = m_rows.at(row);
        if (entry.kind != FleetListRow::Kind::distanceError
            && entry.kind != FleetListRow::Kind::empty)
            continue;
        // The view takes ownership of the widget and disposes of the one that stood at this row.
        m_view->setIndexWidget(m_model->index(row), messageWidget(entry));
        placed = true;
    }
    // The message rows take their widgets' heights.
    if (placed)
        m_view->doItemsLayout();
}

QWidget *FleetSidebarList::messageWidget(const FleetListRow &row)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    const auto label = [layout](const QString &text, bool heading = false) {
        auto *line = new QLabel(text);
        // Labels would otherwise guess the format, and a message holding "<" could be read as
        // markup.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        if (heading) {
            QFont font = line->font();
            font.setWeight(QFont::DemiBold);
            line->setFont(font);
        }
        layout->addWidget(line);
    };
    if (row.kind == FleetListRow::Kind::distanceError && m_distanceError) {
        box->setObjectName(u"map-distance-error"_s);
        label(m_distanceError->error);
        if (!m_distanceError->previousLocationNote.isEmpty())
            label(m_distanceError->previousLocationNote);
        auto *retry = new QPushButton(u"Retry location"_s);
        retry->setObjectName(u"map-distance-retry"_s);
        retry->setEnabled(m_distanceError->retryEnabled);
        connect(retry, &QPushButton::clicked, this, &FleetSidebarList::retryLocationRequested);
        layout->addWidget(retry, 0, Qt::AlignLeft);
    } else if (m_emptyMessage.favouritesWelcome) {
        box->setObjectName(u"map-empty-favourites"_s);
        label(m_emptyMessage.heading, true);
        label(m_emptyMessage.text);
        auto *buttons = new QHBoxLayout;
        auto *search = new QPushButton(u"Search fleet"_s);
        auto *all = new QPushButton(u"All assets"_s);
        all->setObjectName(u"map-empty-all-assets"_s);
        for (QPushButton *button : {search, all}) {
            button->setEnabled(m_emptyMessage.buttonsEnabled);
            buttons->addWidget(button);
        }
        buttons->addStretch();
        connect(search, &QPushButton::clicked, this, &FleetSidebarList::searchFleetRequested);
        connect(all, &QPushButton::clicked, this, &FleetSidebarList::allAssetsRequested);
        layout->addLayout(buttons);
    } else {
        box->setObjectName(u"map-empty-fleet"_s);
        // An empty text falls back to a general sentence, as for a list that got no message from
        // the screen yet.
        label(m_emptyMessage.text.isEmpty() ? u"No assets match your filters."_s
                                            : m_emptyMessage.text);
    }
    return box;
}

FleetSidebarList::Zone FleetSidebarList::zoneAt(const QModelIndex &index,
                                                const QPoint &position) const
{
    const QRect rect = m_view->visualRect(index);
    const FleetListRow &row = m_rows.at(index.row());
    if (row.kind == FleetListRow::Kind::header) {
        // The buttons lie inside the row's rectangle, so they are tested before the row itself.
        if (headerButton(rect, 1).contains(position))
            return Zone::fit;
        // The second header button exists for category groups only; in other groupings its area
        // belongs to the row.
        if (row.header->categoryGroup && headerButton(rect, 2).contains(position))
            return Zone::categoryFilter;
        return Zone::row;
    }
    const bool selecting = m_selection.selectionMode();
    if (!selecting && m_model->assetActions && assetButton(rect, 1).contains(position))
        return Zone::actions;
    // Select mode has no actions button, and the favourite button moves into its place: from 2 to
    // 1.
    if (m_model->isFavourite && assetButton(rect, selecting ? 1 : 2).contains(position))
        return Zone::favourite;
    return Zone::row;
}

void FleetSidebarList::setCategoryDrops(FleetCategoryDropContext context)
{
    m_drops = std::move(context);
    const bool enabled = m_drops.dragEnabled();
    // The context above is stored in each case, as the accepted categories may change while
    // dragging stays possible; only the switch itself needs a repaint.
    if (enabled == m_model->dragEnabled)
        return;
    m_model->dragEnabled = enabled;
    m_view->viewport()->update();
}

void FleetSidebarList::followRowWidth()
{
    // The readings' chips wrap in the card's width: rows take new heights.
    const int width = footerWidth(m_view->viewport()->width());
    const QFont font = CV::small(m_view).font(m_view->font());
    const FleetAssetRowText::Options &options = m_model->textOptions;
    // Width and font together decide how the chips wrap; with both unchanged the stored shapes
    // hold.
    if (width == options.readingsWidth() && font == options.readingsFont())
        return;
    m_model->textOptions.setReadingsLayout(width, font);
    // Only the chips wrap anew: the rows keep their places and other lines,
    // but rows sized for older records, which are sized whole.
    std::vector<FleetRowShape> &shapes = m_model->lineCounts;
    // Gathers whether a height changed. The layout it leads to waits for the event loop, because
    // this method can run inside the viewport's resize event.
    bool rewrapped = false;
    if (m_anyUnsized && m_unsized.size() == shapes.size()) {
        for (std::size_t at = 0; at < shapes.size(); ++at) {
            if (!m_unsized[at])
                continue;
            // `options` refers to the model's own options, which already carry the new width and
            // font, so this shape needs no second pass over the chips.
            const FleetRowShape shape
                = FleetSidebarListModel::shapeOfRow(m_rows.at(qsizetype(at)), options);
            rewrapped = rewrapped || shape != shapes[at];
            shapes[at] = shape;
            m_unsized[at] = 0;
        }
        m_anyUnsized = false;
    }
    for (std::size_t at = 0; at < shapes.size() && at < std::size_t(m_rows.size()); ++at) {
        const std::optional<LiveMapAsset> &asset = m_rows.at(qsizetype(at)).asset;
        // Rows not counted yet and rows without chips have no wrapping to renew.
        if (!asset || shapes[at].lines < 0 || shapes[at].chipLines == 0)
            continue;
        const int lines = fleetTelemetryChipLines(
            m_model->textOptions.chipSizes(readMapFleetAssetTelemetry(*asset).readings()), width);
        // A narrower card may turn one line of chips into two: chipLines goes from 1 to 2 and the
        // rows are laid out again.
        rewrapped = rewrapped || lines != shapes[at].chipLines;
        shapes[at].chipLines = lines;
    }
    // A list view lays its rows out again only when its height changes.
    if (rewrapped)
        QTimer::singleShot(0, m_view, [view = m_view] { view->doItemsLayout(); });
}

bool FleetSidebarList::thumbnailDraggable(const QPoint &position) const
{
    // Select mode keeps presses on the thumbnail for ticking, so no drag starts from there.
    if (!m_drops.dragEnabled() || m_selection.selectionMode())
        return false;
    const QModelIndex index = m_view->indexAt(position);
    if (!index.isValid() || !m_rows.at(index.row()).asset)
        return false;
    return leadingRect(m_view->visualRect(index)).contains(position);
}

bool FleetSidebarList::pressOrMove(QMouseEvent *mouse)
{
    const QPoint position = mouse->position().toPoint();
    if (mouse->type() == QEvent::MouseButtonPress) {
        // A press forgets an earlier grab first, so a right click or a press beside the thumbnail
        // cannot continue it.
        m_dragStart.reset();
        m_dragAsset.reset();
        if (mouse->button() != Qt::LeftButton || !thumbnailDraggable(position))
            return false;
        m_dragStart = position;
        // A copy of the record: the rows may be rebuilt before the pointer has moved far enough to
        // start the drag.
        m_dragAsset = m_rows.at(m_view->indexAt(position).row()).asset;
        return false;
    }
    // A thumbnail that can be dragged says so under the pointer.
    if (!m_dragStart) {
        if (thumbnailDraggable(position))
            m_view->viewport()->setCursor(Qt::OpenHandCursor);
        else
            m_view->viewport()->unsetCursor();
    }
    // With a start distance of 10, a move by (6, 4) adds up to 10 and starts the drag, while (5,
    // 4) stays a click.
    if (!m_dragStart || !(mouse->buttons() & Qt::LeftButton)
        || (position - *m_dragStart).manhattanLength() < QApplication::startDragDistance())
        return false;
    const LiveMapAsset asset = *m_dragAsset;
    const std::optional<QPoint> start = m_dragStart;
    // Cleared before exec(), which runs its own event loop: the release that ends the drag need
    // not reach the viewport, and a leftover grab would start another drag.
    m_dragStart.reset();
    m_dragAsset.reset();
    // The card hangs from the pointer where the thumbnail was grabbed.
    const QModelIndex index = m_view->indexAt(*start);
    // If no row lies at the grabbed point any more, the card hangs by its top left corner.
    const QPoint grabbed
        = index.isValid() ? *start - leadingRect(m_view->visualRect(index)).topLeft() : QPoint();
    setDraggedAsset(asset.id());
    auto *drag = new QDrag(m_view);
    const QString title = FleetAssetRowText::of(asset, {}, m_model->now).title;
    drag->setMimeData(new FleetCategoryDrag(asset.id(), title, m_drops.scopeKey, m_drops.owner));
    drag->setPixmap(mapCategoryDragCard(title, m_view->font(), m_view->devicePixelRatioF()));
    drag->setHotSpot(grabbed);
    // The list can be destroyed while exec() runs, so the members are touched afterwards only if
    // it still exists.
    const QPointer<FleetSidebarList> self(this);
    drag->exec(Qt::CopyAction);
    if (self)
        setDraggedAsset(std::nullopt);
    return true;
}

std::optional<QString> FleetSidebarList::draggedAssetId() const
{
    return m_model->draggedAssetId;
}

void FleetSidebarList::setDraggedAsset(std::optional<QString> assetId)
{
    m_model->draggedAssetId = std::move(assetId);
    m_view->viewport()->update();
}

std::optional<QString> FleetSidebarList::dropHoverKey() const
{
    return m_model->dropHoverKey;
}

void FleetSidebarList::setDropHover(std::optional<QString> groupKey)
{
    // Drag moves arrive at nearly every step of the pointer; only a change of group repaints.
    if (groupKey == m_model->dropHoverKey)
        return;
    m_model->dropHoverKey = std::move(groupKey);
    m_view->viewport()->update();
}

bool FleetSidebarList::dragEvent(QEvent *event)
{
    // Handled before the cast below, because a leave event is not a QDropEvent.
    if (event->type() == QEvent::DragLeave) {
        setDropHover(std::nullopt);
        return true;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    // The cast succeeds only for this program's own drag object; text or files dragged in from
    // elsewhere are ignored.
    const auto *drag = qobject_cast<const FleetCategoryDrag *>(drop->mimeData());
    if (!drag) {
        drop->ignore();
        return true;
    }
    if (event->type() == QEvent::DragEnter) {
        // Accepted before a target is known: a refused enter would bring no move events, and no
        // header could be reached.
        drop->acceptProposedAction();
        return true;
    }
    const QModelIndex index = m_view->indexAt(drop->position().toPoint());
    const FleetListRow *row = index.isValid() ? &m_rows.at(index.row()) : nullptr;
    // A target is a header with a category to drop on, and the drop context has to agree to this
    // drag for that category.
    const bool accepted = row && row->kind == FleetListRow::Kind::header
        && row->header->dropCategoryId && m_drops.accepts(*drag, *row->header->dropCategoryId);
    if (!accepted) {
        setDropHover(std::nullopt);
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Copies: expanding the group rebuilds the rows.
    const QString categoryId = *row->header->dropCategoryId;
    const QString label = row->header->label;
    const QString groupKey = row->groupKey;
    const bool collapsed = row->header->collapsed;
    if (event->type() == QEvent::Drop) {
        setDropHover(std::nullopt);
        // Uses the copies, as a receiver may hand in new assets and so replace the rows behind
        // `row`.
        Q_EMIT categoryDropped(drag->assetId(), categoryId, label);
        return true;
    }
    // Hovering over a collapsed category opens it.
    const bool arrived = m_model->dropHoverKey != groupKey;
    setDropHover(groupKey);
    // Only the arrival on a header opens its group. Further moves find the same hover key, so they
    // do not toggle it shut again.
    if (arrived && collapsed)
        toggleGroup(groupKey);
    return true;
}

bool FleetSidebarList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // The width comes first, since the shapes that sizeShownRows() measures depend on it.
        // Returning false lets the viewport handle its resize as usual.
        followRowWidth();
        sizeShownRows();
        return false;
    case QEvent::Show:
        sizeShownRows();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return dragEvent(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        return pressOrMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        // A release ends the grab and goes on below as a click; the other events have returned by
        // now.
        m_dragStart.reset();
        m_dragAsset.reset();
        break;
    default:
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint position = mouse->position().toPoint();
    const QModelIndex index = m_view->indexAt(position);
    if (!index.isValid())
        return false;
    const FleetListRow &row = m_rows.at(index.row());
    if (mouse->button() == Qt::RightButton && row.asset) {
        Q_EMIT assetMenuRequested(*row.asset, mouse->globalPosition().toPoint());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    // Clicks act on the release, which leaves the press free to become a drag.
    click(index.row(), zoneAt(index, position), mouse->modifiers());
    return true;
}

void FleetSidebarList::click(int rowIndex, Zone zone, Qt::KeyboardModifiers modifiers)
{
    if (rowIndex < 0 || rowIndex >= m_rows.size())
        return;
    // A copy, not a reference: toggling a group rebuilds m_rows while the handlers still use this
    // row's key.
    const FleetListRow row = m_rows.at(rowIndex);
    if (row.kind == FleetListRow::Kind::header)
        clickHeader(row, zone);
    else if (row.asset)
        clickAsset(*row.asset, zone, modifiers);
}

void FleetSidebarList::clickHeader(const FleetListRow &row, Zone zone)
{
    if (zone == Zone::categoryFilter) {
        // A second press on the filtering category asks for no filter; otherwise the group's key
        // becomes the filter.
        Q_EMIT categoryFilterRequested(
            row.header->filtering ? std::nullopt : std::optional<QString>(row.groupKey));
        return;
    }
    if (zone == Zone::fit) {
        QList<MapPosition> positions;
        // Grouped anew from the candidates and not read from m_rows, so the fit does not depend on
        // which rows are listed now.
        const QList<MapAssetGroup> groups = groupMapAssets(m_candidates, m_inputs.grouping,
                                                           m_inputs.metadata, m_inputs.myLocation);
        for (const MapAssetGroup &group : groups) {
            if (group.id != row.groupKey)
                continue;
            for (const LiveMapAsset &asset : group.assets) {
                if (asset.hasMapPosition())
                    positions.append(*asset.mapPosition());
            }
        }
        // A group without a single position sends no signal, so receivers can count on a non-empty
        // list.
        if (!positions.isEmpty())
            Q_EMIT fitRequested(positions);
        return;
    }
    toggleGroup(row.groupKey);
}

// `groupKey` must not refer into m_rows, which the rebuild replaces; click() and dragEvent() both
// pass a key from a copy.
void FleetSidebarList::toggleGroup(const QString &groupKey)
{
    m_collapsed.toggle(groupKey);
    rebuild();
    // Sent after the rebuild, so a receiver that asks the list for its rows finds the new ones.
    Q_EMIT collapsedGroupsChanged(m_collapsed.keys());
}

QStringList FleetSidebarList::visibleAssetOrder() const
{
    // Follows the rows from top to bottom, also those scrolled out of view; an asset without a row
    // is missing here.
    QStringList order;
    for (const FleetListRow &row : m_rows) {
        if (row.asset)
            order.append(row.asset->id());
    }
    return order;
}

void FleetSidebarList::clickAsset(const LiveMapAsset &asset, Zone zone,
                                  Qt::KeyboardModifiers modifiers)
{
    if (zone == Zone::actions) {
        // The row is looked up again by key, as the click hands over the asset and not its row;
        // the menu opens at the button's lower left corner.
        const QModelIndex index = m_model->index(rowOfKey(u"list-asset-"_s + asset.id()));
        const QRect button = assetButton(m_view->visualRect(index), 1);
        Q_EMIT assetMenuRequested(asset, m_view->viewport()->mapToGlobal(button.bottomLeft()));
        return;
    }
    if (zone == Zone::favourite) {
        // Without a canToggle function each asset may be toggled. A refused press ends here and
        // does not open the asset.
        if (!m_canToggleFavourite || m_canToggleFavourite(asset))
            Q_EMIT favouriteToggleRequested(asset);
        return;
    }
    if (m_searchResults) {
        Q_EMIT searchFilterChosen(MapFleetSearchFilter::ofAsset(asset));
        return;
    }
    FleetClickModifier modifier = FleetClickModifier::none;
    // Shift is tested first, so Shift and Ctrl together extend the selection.
    if (modifiers & Qt::ShiftModifier)
        modifier = FleetClickModifier::extend;
    else if (modifiers & Qt::ControlModifier)
        modifier = FleetClickModifier::toggle;
    // The order of the listed rows is handed over for clicks that extend across several. The click
    // changes this list's own selection; the screen learns of it through selectionChanged.
    if (m_selection.click(asset.id(), modifier, visibleAssetOrder())
        == FleetRowClick::openDetails) {
        Q_EMIT assetOpened(asset);
        return;
    }
    m_view->viewport()->update();
    Q_EMIT selectionChanged(m_selection.selectedAssetIds());
}
