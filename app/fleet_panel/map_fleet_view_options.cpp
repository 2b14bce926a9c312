/*
 * Builds the view options sheet once and afterwards only refreshes its controls from the inputs
 * and a few mirrored choices. Tree, grouping and sort change their mirror first, refresh the sheet
 * and then tell the caller. Favourites and all assets run as coroutines through one shared waiting
 * routine, which changes the mirrors only after the caller's task succeeds. A single busy flag
 * lets one of these two run at a time. Because the sheet may close or be deleted during the wait,
 * a late failure goes to a callback copied beforehand.
 */
#include "app/fleet_panel/map_fleet_view_options.h"

#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString MapFleetViewOptions::kFavouritesFailed = u"Could not change favourites. Retry."_s;
const QString MapFleetViewOptions::kAllAssetsFailed = u"Could not load all assets. Retry."_s;

namespace {

constexpr double kSheetHeightFraction = 0.85;

// Returned without a parent; the layout it is added to gives it one. The key becomes the object
// name by which the button can be found.
QPushButton *row(const QString &text, const QString &key)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 8px 4px; }"_s);
    return button;
}

QLabel *subtitle(const QString &text = {})
{
    auto *label = new QLabel(text);
    // Status and location texts come from the caller, so any markup in them is shown literally
    // rather than rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(4, 0, 4, 4);
    return label;
}

QLabel *section(const QString &text)
{
    QLabel *label = subtitle(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QFrame *viewOptionsDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Lets a click handler launch a coroutine without waiting. A QCoro task starts running when
// called, and destroying its handle does not cancel it. An exception leaving the task would reach
// nobody, which is why the waiting routine catches those of the change itself.
void start(QCoro::Task<void> task)
{
    [[maybe_unused]] QCoro::Task<void> running = std::move(task);
}

} // namespace

// The mirrors are read from the stored inputs because the parameter has been moved from by then.
// This needs the inputs member to stay declared before them. The controls must be built before the
// first refresh, which dereferences them.
MapFleetViewOptions::MapFleetViewOptions(MapFleetViewOptionsInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_favouritesOnly(m_inputs.favouritesOnly)
    , m_allAssetsSelected(m_inputs.allAssetsSelected)
    , m_tree(m_inputs.tree)
    , m_grouping(m_inputs.grouping)
    , m_sort(m_inputs.sort)
{
    setObjectName(u"map-fleet-view-options-sheet"_s);
    build();
    update();
}

// Tree, grouping, sort, favourites and all assets in the new inputs are not copied to the mirrors.
// What takes effect is the callbacks, the texts, the selecting flag and the across-clients flag.
void MapFleetViewOptions::setInputs(MapFleetViewOptionsInputs inputs)
{
    m_inputs = std::move(inputs);
    update();
}

// Runs once, from the constructor. The handlers look up their callback in the stored inputs at the
// time of the click, so replaced inputs need no reconnecting, and an empty callback makes the
// press do nothing.
void MapFleetViewOptions::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    auto *title = new QHBoxLayout;
    QLabel *heading = section(u"View options"_s);
    title->addWidget(heading, 1);
    QPushButton *close = row(u"Close"_s, u"map-fleet-view-options-close"_s);
    close->setToolTip(u"Close view options"_s);
    connect(close, &QPushButton::clicked, this, &MapFleetViewOptions::closeRequested);
    title->addWidget(close);
    layout->addLayout(title);
    layout->addWidget(viewOptionsDivider());

    QPushButton *back = row(u"Back to map"_s, u"map-fleet-back-to-map"_s);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_inputs.onBackToMap)
            m_inputs.onBackToMap();
    });
    layout->addWidget(back);

    m_allAssets = row(u"All assets"_s, u"map-view-options-all-assets"_s);
    connect(m_allAssets, &QPushButton::clicked, this, [this] { start(selectAllAssets()); });
    layout->addWidget(m_allAssets);
    m_allAssetsSubtitle = subtitle();
    layout->addWidget(m_allAssetsSubtitle);

    m_favourites = new QCheckBox(u"Favourites only"_s);
    m_favourites->setObjectName(u"map-favourites-filter"_s);
    // Uses clicked rather than toggled: clicked comes from the user only, so the setChecked calls
    // here and in the refresh do not start another change.
    connect(m_favourites, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows the mirrored value until the change succeeds.
        m_favourites->setChecked(m_favouritesOnly);
        start(changeFavourites(on));
    });
    layout->addWidget(m_favourites);
    m_favouritesSubtitle = subtitle();
    layout->addWidget(m_favouritesSubtitle);
    m_errorLine = subtitle();
    m_errorLine->setObjectName(u"map-view-options-error"_s);
    QPalette error = m_errorLine->palette();
    error.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
    m_errorLine->setPalette(error);
    layout->addWidget(m_errorLine);

    layout->addWidget(section(u"View"_s));
    auto *choice = new QHBoxLayout;
    m_list = row(u"List"_s, u"map-fleet-list-view"_s);
    m_treeButton = row(u"Tree"_s, u"map-fleet-tree-view"_s);
    for (QPushButton *button : {m_list, m_treeButton}) {
        button->setCheckable(true);
        // The chosen view stands out on the dark glass, its label legible.
        button->setStyleSheet(u"QPushButton { text-align: left; padding: 8px 4px; }"
                              " QPushButton:checked { background: rgba(255, 255, 255, 40);"
                              " border-radius: 8px; font-weight: 600; }"_s);
        choice->addWidget(button);
    }
    // A checkable button flips itself when pressed, so pressing the chosen view would uncheck it.
    // The refresh sets both buttons from the mirror again, which keeps exactly one checked.
    const auto chooseTree = [this](bool tree) {
        m_tree = tree;
        update();
        if (m_inputs.onTree)
            m_inputs.onTree(tree);
    };
    connect(m_list, &QPushButton::clicked, this, [chooseTree] { chooseTree(false); });
    connect(m_treeButton, &QPushButton::clicked, this, [chooseTree] { chooseTree(true); });
    layout->addLayout(choice);
    m_select = row(QString(), u"map-select-assets"_s);
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_inputs.onSelecting)
            m_inputs.onSelecting();
    });
    layout->addWidget(m_select);
    layout->addWidget(viewOptionsDivider());

    layout->addWidget(section(u"Group by"_s));
    m_groupBy = new QComboBox;
    m_groupBy->setObjectName(u"map-asset-grouping"_s);
    // The refresh finds the current entry by its position in this same list, so the items have to
    // be added in its order and without gaps. The sort box below works the same way.
    for (MapAssetGrouping grouping : MapFleetHeaderFilters::groupings())
        m_groupBy->addItem(MapFleetHeaderFilters::groupingLabel(grouping), int(grouping));
    // Activated is emitted for the user's choice only, not when the refresh sets the index. The
    // value is read from the item's data, so labels can change freely.
    connect(m_groupBy, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_grouping = MapAssetGrouping(m_groupBy->itemData(index).toInt());
        update();
        if (m_inputs.onGrouping)
            m_inputs.onGrouping(m_grouping);
    });
    layout->addWidget(m_groupBy);
    m_groupNote = subtitle(u"Available in List view"_s);
    layout->addWidget(m_groupNote);
    m_locate = row(u"Refresh my location"_s, u"map-distance-refresh"_s);
    connect(m_locate, &QPushButton::clicked, this, [this] {
        if (m_inputs.onLocationRefresh)
            m_inputs.onLocationRefresh();
    });
    layout->addWidget(m_locate);
    m_locationText = subtitle();
    layout->addWidget(m_locationText);

    layout->addWidget(section(u"Sort by"_s));
    m_sortBy = new QComboBox;
    m_sortBy->setObjectName(u"map-asset-sort"_s);
    for (MapAssetSort sort : MapFleetHeaderFilters::sortOrders())
        m_sortBy->addItem(MapFleetHeaderFilters::sortLabel(sort), int(sort));
    connect(m_sortBy, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_sort = MapAssetSort(m_sortBy->itemData(index).toInt());
        update();
        if (m_inputs.onSort)
            m_inputs.onSort(m_sort);
    });
    layout->addWidget(m_sortBy);
    layout->addWidget(viewOptionsDivider());

    layout->addWidget(section(u"Map"_s));
    QPushButton *refresh = row(u"Refresh fleet"_s, u"map-fleet-refresh"_s);
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (m_inputs.onRefresh)
            m_inputs.onRefresh();
    });
    layout->addWidget(refresh);
    m_fleetStatus = subtitle();
    layout->addWidget(m_fleetStatus);
    QPushButton *options = row(u"Map options"_s, u"map-fleet-map-options"_s);
    connect(options, &QPushButton::clicked, this, [this] {
        if (m_inputs.onMapOptions)
            m_inputs.onMapOptions();
    });
    layout->addWidget(options);
    QPushButton *saved = row(u"Saved map views"_s, u"map-fleet-saved-views"_s);
    connect(saved, &QPushButton::clicked, this, [this] {
        if (m_inputs.onSavedViews)
            m_inputs.onSavedViews();
    });
    layout->addWidget(saved);
    layout->addStretch();
}

// Brings every changing control in line with the mirrors and inputs, and can be repeated at will.
// It hides QWidget::update(), so a plain update() in this class refreshes the controls rather than
// only scheduling a repaint.
void MapFleetViewOptions::update()
{
    const bool across = m_inputs.favouritesAcrossClients;
    // Both waiting controls share the flag, so starting one also disables the other.
    m_allAssets->setEnabled(!m_busy);
    m_allAssets->setText(m_allAssetsSelected ? u"All assets  ✓"_s : u"All assets"_s);
    m_allAssetsSubtitle->setText(across ? u"Across all permitted clients"_s
                                        : u"Clear filters and show all assets"_s);
    m_favourites->setEnabled(!m_busy);
    m_favourites->setChecked(m_favouritesOnly);
    m_favourites->setText(m_busy ? u"Favourites only  …"_s : u"Favourites only"_s);
    m_favouritesSubtitle->setText(u"Across all clients"_s);
    m_favouritesSubtitle->setVisible(across);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_list->setChecked(!m_tree);
    m_treeButton->setChecked(m_tree);
    m_select->setText(m_inputs.selecting ? u"Done selecting"_s : u"Select assets"_s);
    m_groupBy->setEnabled(!m_tree);
    m_groupBy->setCurrentIndex(MapFleetHeaderFilters::groupings().indexOf(m_grouping));
    m_groupNote->setVisible(m_tree);
    // The location row and text belong to grouping by distance in the list. Switching to the tree
    // hides them but keeps the grouping, so they return with the list.
    const bool locating = !m_tree && m_grouping == MapAssetGrouping::distance;
    m_locate->setVisible(locating);
    m_locate->setEnabled(bool(m_inputs.onLocationRefresh));
    m_locationText->setText(m_inputs.locationText);
    m_locationText->setVisible(locating);
    m_sortBy->setCurrentIndex(MapFleetHeaderFilters::sortOrders().indexOf(m_sort));
    m_fleetStatus->setText(m_inputs.fleetStatusText);
}

// Walks up from the sheet itself to the nearest route, which alone decides. A sheet with no route
// above it counts as open.
bool MapFleetViewOptions::closed() const
{
    for (const QWidget *at = this; at; at = at->parentWidget()) {
        if (const auto *route = qobject_cast<const Route *>(at))
            return !route->navigator();
    }
    return false;
}

QCoro::Task<void> MapFleetViewOptions::changeFavourites(bool favouritesOnly)
{
    if (m_busy || !m_inputs.onFavourites)
        co_return;
    // Copied because new inputs or the sheet's deletion could destroy the original during the
    // wait. A callback written as a coroutine lambda reads its captures from the function object,
    // which the waiting routine keeps in its own frame until the change ends.
    const std::function<QCoro::Task<void>(bool)> callback = m_inputs.onFavourites;
    const std::function<QCoro::Task<void>()> change
        = [callback, favouritesOnly] { return callback(favouritesOnly); };
    QCoro::Task<void> waiting = waitFor(change, kFavouritesFailed, true, favouritesOnly);
    // Nothing after this touches a member, since the sheet may be gone when the wait ends.
    co_await std::move(waiting);
}

QCoro::Task<void> MapFleetViewOptions::selectAllAssets()
{
    if (m_busy || !m_inputs.onAllAssets)
        co_return;
    // The last argument has no effect here: with `favourites` false, success always selects all
    // assets.
    QCoro::Task<void> waiting = waitFor(m_inputs.onAllAssets, kAllAssetsFailed, false, true);
    co_await std::move(waiting);
}

QCoro::Task<void> MapFleetViewOptions::waitFor(std::function<QCoro::Task<void>()> change,
                                               QString failure, bool favourites, bool value)
{
    // Becomes null if the sheet is deleted. After the wait, members may be reached through this
    // pointer only, once it has been checked.
    QPointer<MapFleetViewOptions> self(this);
    // Kept apart from the sheet: the change usually closes it first.
    const std::function<void(const QString &)> report = m_inputs.reportClosedFailure;
    // Set before the change starts, so a second request made meanwhile returns at once in either
    // public method.
    m_busy = true;
    m_error.reset();
    update();
    bool failed = false;
    try {
        // Called inside the try block so that a callback which throws before it returns a task
        // counts as a failure too.
        QCoro::Task<void> running = change();
        co_await std::move(running);
    } catch (...) {
        // Only the fact of failing is kept; the user sees the fixed message passed in, not the
        // exception's text.
        failed = true;
    }
    // A popped sheet leaves its navigator at once and is deleted later:
    // either way its failure belongs to the screen now.
    if (!self || self->closed()) {
        if (failed && report)
            report(failure);
        co_return;
    }
    if (failed) {
        // The mirrors stay untouched, so the check box still shows the value from before the
        // attempt.
        self->m_error = failure;
    } else if (favourites) {
        self->m_favouritesOnly = value;
        // Favourites and all assets exclude each other when turned on. With all assets chosen,
        // turning favourites on gives true and false; turning them off again gives false and
        // false, as all assets is not chosen by itself.
        if (value)
            self->m_allAssetsSelected = false;
    } else {
        self->m_favouritesOnly = false;
        self->m_allAssetsSelected = true;
    }
    // Reached after success and failure alike, or the two controls would stay disabled.
    self->m_busy = false;
    self->update();
}

QCoro::Task<void> showMapFleetViewOptions(QWidget *context, MapFleetViewOptionsInputs inputs)
{
    // The builder owns a copy of the inputs, so it does not depend on this function's parameter.
    // Nothing here passes later inputs to the sheet, which keeps the texts it was opened with.
    const CVBuilder build = [inputs](QWidget *parent) {
        auto *sheet = new MapFleetViewOptions(inputs, parent);
        // The sheet only asks to be closed; popping its route happens here. With the sheet as the
        // context object, the connection ends when it is deleted and the captured pointer is not
        // used after that.
        QObject::connect(sheet, &MapFleetViewOptions::closeRequested, sheet,
                         [sheet] { Navigator::of(sheet)->maybePop(); });
        return sheet;
    };
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, build, {}, kSheetHeightFraction);
    co_await std::move(sheet);
}
