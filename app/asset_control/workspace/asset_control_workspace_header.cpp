/*
 * Builds the top of the workspace once and then keeps it in step with the controller. The _build
 * methods create the widgets, store them in members and wire clicks to m_controller; the _sync
 * methods copy the controller's state back into those widgets, and rebuild crumbs, menus and chips
 * only when a remembered key or list has changed. _placeControls moves the shared controls between
 * the wide and narrow rows, and _fitPageHeader then settles what the wide title row has room for.
 * Both move widgets that the builders made, so _buildPageHeader and _buildTop have to run first.
 */
#include "app/asset_control/workspace/asset_control_workspace.h"

#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/workspace/asset_control_motion.h"
#include "app/asset_control/workspace/asset_control_workspace_format.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/asset_control/workspace/asset_control_workspace_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// The top of the screen: the page header, and the collection's header,
// tools, narrow filter rows, fleet summary and active-filter chips.

using namespace AssetControlWorkspaceViews;

namespace {

// The collection's header shows its view actions as icons below this width
// (at the normal text scale).
constexpr int kCompactHeader = 900;

// The icon's name is the label's text, drawn in the icon font, so a later setText swaps the icon,
// as _syncSummary does with m_liveIcon. The box is 4 pixels larger than the glyph each way: size
// 24 gives 28 by 28.
QLabel *iconLabel(const QString &name, int size, QWidget *parent)
{
    auto *label = new QLabel(name, parent);
    label->setFont(cvIconFont(size));
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Colours through the palette and leaves the style sheet alone. Both text roles are set, so the
// colour holds whether the widget draws with the window's or the button's text role.
void paintText(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    label->setPalette(palette);
}

// Writes a colour for a style sheet, with alpha given from 0 to 1 and written from 0 to 255, cut
// down to a whole number: 0.45 becomes 114 and 0.1 becomes 25.
QString tinted(const QColor &colour, qreal alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(int(alpha * 255));
}

// Outlined, fully rounded, in the link colour: the header's and the
// narrow rows' buttons.
QString outlinedSheet(const QColor &link, const QColor &border, bool on)
{
    // The four places are text, border, background and disabled text. A button that is on gets a
    // tinted border and fill in the link colour; one that is off keeps the plain border and no
    // fill.
    return QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 16px;"
                          " padding: 5px 12px; background: %3; }"
                          " QToolButton:disabled { color: %4; }")
        .arg(link.name(), on ? tinted(link, 0.45) : border.name(),
             on ? tinted(link, 0.1) : QStringLiteral("transparent"), tinted(link, 0.45));
}

// Sets what stays the same for the button's life; _syncHeader adds icon, colours and button style.
// The accessible name is the text, or the tooltip for a button without text, so it does not depend
// on the text being drawn.
QToolButton *pillButton(const QString &name, const QString &text, const QString &tooltip,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAccessibleName(text.isEmpty() ? tooltip : text);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

// The page header: the way back in the narrow detail, the title, and the
// page's actions.

QWidget *AssetControlWorkspace::_buildPageHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("asset-control-page-header"));
    // Sends the header's events through the workspace's eventFilter before the header handles
    // them.
    header->installEventFilter(this);
    m_pageHeader = header;
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(16, 10, 16, 8);
    rows->setSpacing(6);
    // The title row. It is a member because _placeControls and _fitPageHeader insert the status
    // controls into it later, at the place they find from m_more.
    m_pageHeaderRow = new QHBoxLayout;
    m_pageHeaderRow->setSpacing(kHeaderSpacing);
    rows->addLayout(m_pageHeaderRow);

    m_pageBack = new CVIconButton(QStringLiteral("chevron_left"), QStringLiteral("Back to assets"),
                                  QSize(36, 36), 24, header);
    m_pageBack->setObjectName(QStringLiteral("asset-control-back"));
    // The click only tells the controller; the button's own visibility is worked out from the
    // controller's state in _syncPageHeader.
    connect(m_pageBack, &QAbstractButton::clicked, this, [this] { m_controller->closeDetail(); });
    m_pageHeaderRow->addWidget(m_pageBack);
    m_listIcon = iconLabel(QStringLiteral("view_list"), 24, header);
    m_pageHeaderRow->addWidget(m_listIcon);
    auto *title = new AssetControlElidedLabel(kHeadingRoom, header);
    title->setFullText(QStringLiteral("Asset control"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    m_pageTitle = title;
    m_pageTitle->setObjectName(QStringLiteral("asset-control-page-title"));
    m_pageHeaderRow->addWidget(m_pageTitle);
    m_showHierarchy = new CVIconButton(QStringLiteral("keyboard_double_arrow_right"),
                                       QStringLiteral("Show hierarchy"), QSize(32, 32), 20, header);
    m_showHierarchy->setObjectName(QStringLiteral("asset-control-show-hierarchy"));
    connect(m_showHierarchy, &QAbstractButton::clicked, this,
            [this] { m_controller->setHierarchyVisible(true); });
    m_pageHeaderRow->addWidget(m_showHierarchy);
    // The stretch pushes what follows to the right edge, leaving the title and hierarchy button on
    // the left.
    m_pageHeaderRow->addStretch(1);

    m_create = new QPushButton(AssetControlStyle::buttonIcon(QStringLiteral("add"), Qt::white),
                               QStringLiteral("Create"), header);
    m_create->setObjectName(QStringLiteral("asset-control-add"));
    m_create->setCursor(Qt::PointingHandCursor);
    connect(m_create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    m_pageHeaderRow->addWidget(m_create);

    m_addTag = new QPushButton(QStringLiteral("Add Bluetooth tag"), header);
    m_addTag->setObjectName(QStringLiteral("asset-control-add-bluetooth-tag"));
    m_addTag->setToolTip(QStringLiteral("Add Bluetooth tag"));
    m_addTag->setCursor(Qt::PointingHandCursor);
    connect(m_addTag, &QPushButton::clicked, this, [this] { addBluetoothTag(); });
    m_pageHeaderRow->addWidget(m_addTag);
    m_modes = _buildHierarchyModes(header);
    m_pageHeaderRow->addWidget(m_modes);
    // The status filter and its menu button are made here but put in no layout yet; _placeControls
    // gives them their first place, in this row or in the filter row.
    m_statusFilter = _buildStatusFilter(header);
    m_statusMenuButton = _buildStatusMenuButton(false, header);
    m_more = _buildMoreButton(header);
    m_pageHeaderRow->addWidget(m_more);
    // Where the status filter goes when the title row is short.
    auto *line = new QHBoxLayout;
    line->setSpacing(kHeaderSpacing);
    line->addStretch(1);
    // _fitPageHeader fetches this line as item 1 of the column and casts it to QHBoxLayout, so it
    // has to stay the second thing added to `rows`.
    rows->addLayout(line);
    return header;
}

QWidget *AssetControlWorkspace::_buildStatusFilter(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("asset-control-status-filter"));
    auto *segments = new QHBoxLayout(box);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    // m_statusSegments is filled in the order of kStatusSegments, and _syncPageHeader pairs the
    // two by index. Running this twice would append a second set and break that pairing.
    for (const auto &[status, label] : kStatusSegments) {
        auto *segment = toolButton(label, label, box);
        segment->setObjectName(QStringLiteral("asset-control-filter-")
                               + assetControlStatusWire(status));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The handler runs long after the loop, so it holds its own copy of the status.
        const AssetControlStatus chosen = status;
        connect(segment, &QToolButton::clicked, this,
                [this, chosen] { m_controller->changeStatus(chosen); });
        segments->addWidget(segment);
        m_statusSegments.append(segment);
    }
    return box;
}

// Brings the page header in line with the controller: first what is visible, then what is enabled,
// then the segments' counts and colours. Whether m_addTag is visible is left to _fitPageHeader,
// which has to measure the row for it.
void AssetControlWorkspace::_syncPageHeader()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool ready = !c.initializing() && !c.error();
    // Behind an open dialog the header keeps its controls in place, off:
    // nothing behind the barrier moves, and nothing shifts as it closes.
    const bool idle = !c.dialogOpen();
    const bool wide = c.wide();
    // Only the narrow detail needs a way back to the list; in the wide layout, and on the asset
    // page, the button stays hidden.
    m_pageBack->setVisible(!wide && c.detailOpen() && !c.assetPageOpen());
    m_pageBack->setColour(assetControlLink(this));
    m_listIcon->setVisible(wide);
    // The cast holds because _buildPageHeader fills m_listIcon from iconLabel, which returns a
    // QLabel.
    paintText(static_cast<QLabel *>(m_listIcon), assetControlLink(this));
    QFont title = m_pageTitle->font();
    // The title is 22 pixels high when wide and 18 when narrow. The font is set only on a change
    // of size, since setting it makes the header lay itself out again.
    if (title.pixelSize() != (wide ? 22 : 18)) {
        title.setPixelSize(wide ? 22 : 18);
        m_pageTitle->setFont(title);
    }
    // The asset page shows no hierarchy: its controls give the page the room.
    const bool page = c.assetPageOpen() && c.selectedId();
    m_showHierarchy->setVisible(wide && ready && !page && !c.hierarchyVisible());
    m_showHierarchy->setColour(assetControlLink(this));
    // The order of the tests matters: bootstrap() is not dereferenced while the controller is
    // initializing or has an error.
    m_create->setVisible(ready && c.management() && c.bootstrap()->features.createUntracked);
    restyle(m_create,
            QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                           " border-radius: 16px; padding: 6px 14px; font-weight: 600; }")
                .arg(CV::brand().name()));
    // Colours are set again on each sync, so a changed link colour reaches the icon and the sheet
    // together.
    const QColor link = assetControlLink(this);
    m_addTag->setIcon(AssetControlStyle::buttonIcon(QStringLiteral("bluetooth"), link));
    restyle(m_addTag,
            QStringLiteral("QPushButton { color: %1; border: 1px solid %2;"
                           " border-radius: 16px; padding: 5px 12px; }")
                .arg(link.name(), tinted(link, 0.5)));
    m_modes->setVisible(wide && ready && !page);
    m_statusFilter->setVisible(ready);
    m_statusMenuButton->setVisible(ready);
    // The casts give the list a single element type, so that controls of different classes can
    // share the loop.
    for (QWidget *control :
         {static_cast<QWidget *>(m_showHierarchy), static_cast<QWidget *>(m_create),
          static_cast<QWidget *>(m_addTag), static_cast<QWidget *>(m_modes),
          static_cast<QWidget *>(m_statusFilter), static_cast<QWidget *>(m_statusMenuButton)})
        control->setEnabled(idle);

    for (int index = 0; index < kStatusSegments.size(); ++index) {
        const AssetControlStatus status = kStatusSegments.at(index).first;
        // The page's own counts come first. Without a page the favourites' or the general counts
        // are asked for the current scope. When neither is there the count stays empty and the
        // segment shows its bare label; with 42 it reads "Active  42".
        std::optional<qint64> count;
        if (c.page())
            count = c.page()->counts.of(status);
        else if (const auto &counts = c.favouritesOnly() ? c.favouriteCounts() : c.counts())
            count = counts->countFor(c.scope(), status);
        QToolButton *segment = m_statusSegments.at(index);
        QString text = kStatusSegments.at(index).second;
        if (count)
            text += QStringLiteral("  ") + QString::number(*count);
        segment->setText(text);
        const bool selected = status == c.status();
        // setChecked does not emit clicked, so showing the controller's status here does not send
        // it back as a new choice.
        segment->setChecked(selected);
        // The colours match assetControlSubscriptionTone: good for active, alarm for deactivated,
        // warning for activation ready. The all segment has an icon of its own and takes the link
        // colour when chosen.
        const QColor marker = status == AssetControlStatus::active ? AssetControlStyle::kGood
            : status == AssetControlStatus::deactivated            ? AssetControlStyle::kAlarm
            : status == AssetControlStatus::activationReady        ? AssetControlStyle::kWarning
                                                                   : CV::muted(this);
        segment->setIcon(AssetControlStyle::buttonIcon(
            status == AssetControlStatus::all ? QStringLiteral("visibility")
                                              : QStringLiteral("circle"),
            status == AssetControlStatus::all ? (selected ? link : CV::muted(this)) : marker));
        restyle(segment,
                QStringLiteral("QToolButton { color: %1; font-weight: %2; border: none;"
                               " border-radius: 8px; padding: 6px 10px; background: %3; }")
                    .arg(selected ? link.name() : CV::ink(this).name(),
                         selected ? QStringLiteral("600") : QStringLiteral("400"),
                         selected ? tinted(CV::brand(), 0.1) : QStringLiteral("transparent")));
    }
    // The selector names the frame by its object name, so the border is not drawn around each
    // segment inside it as well.
    restyle(m_statusFilter,
            QStringLiteral("#asset-control-status-filter { border: 1px solid %1;"
                           " border-radius: 9px; }")
                .arg(CV::border(this).name()));
}

// "Add Bluetooth tag" sits in the title row while the row has room for it;
// otherwise the More menu offers it, as it does in the narrow layout. The
// status filter takes a line of its own first when the row is short.
void AssetControlWorkspace::_fitPageHeader()
{
    // _buildPageHeader sets m_pageHeader early and m_more near its end; until both are there the
    // row cannot be measured.
    if (!m_more || !m_pageHeader)
        return;
    const AssetControlWorkspaceController &c = *m_controller;
    const bool wide = c.wide();
    // Whether the tag can be added at all, apart from room. bootstrap() is tested before its
    // features are read.
    const bool offered = c.client() && c.bootstrap() && c.bootstrap()->features.bluetoothEnrollment
        && !c.initializing() && !c.error();
    const int room = m_pageHeader->contentsRect().width();
    auto *rows = static_cast<QVBoxLayout *>(m_pageHeader->layout());
    auto *line = static_cast<QHBoxLayout *>(rows->itemAt(1)->layout());
    // A layout keeps its size hint, so it is invalidated before each measurement; otherwise a
    // control just hidden or moved out could still be counted.
    const auto fits = [&] {
        m_pageHeaderRow->invalidate();
        return m_pageHeaderRow->sizeHint().width() <= room;
    };
    // Moves the status filter and its menu button together, and only when they are not already
    // where they should be. Adding a widget to one layout takes it out of the layout that held it,
    // so nothing is removed by hand.
    const auto placeStatus = [&](bool inline_) {
        if (inline_ && m_pageHeaderRow->indexOf(m_statusFilter) < 0) {
            // Both go in at the same index, the menu button first, so the filter ends up before
            // it. With m_more at 6 the result is filter 6, menu button 7, m_more 8.
            const int moreAt = m_pageHeaderRow->indexOf(m_more);
            m_pageHeaderRow->insertWidget(moreAt, m_statusMenuButton);
            m_pageHeaderRow->insertWidget(moreAt, m_statusFilter);
        } else if (!inline_ && m_pageHeaderRow->indexOf(m_statusFilter) >= 0) {
            line->addWidget(m_statusFilter);
            line->addWidget(m_statusMenuButton);
        }
    };
    // The tag is shown before measuring so that it counts towards the row's width. In the narrow
    // layout it is hidden and nothing is measured.
    m_addTag->setVisible(offered && wide);
    if (wide) {
        placeStatus(true);
        // Room is given up in two steps. If the row wants 1100 pixels and has 900, the status
        // filter moves to the second line; if the rest then wants 680 the tag stays, and only if
        // it were still too wide would the tag go.
        if (!fits()) {
            placeStatus(false);
            // fits() runs before setVisible, while the tag still has the visibility set above, so
            // the row is measured with the tag in it.
            m_addTag->setVisible(offered && fits());
        }
    }
    // isHidden tells whether the tag itself was hidden. isVisible would also be false while the
    // window is not yet shown, and would send the tag to the menu wrongly.
    m_tagInMenu = offered && m_addTag->isHidden();
}

// The collection's header: the scope with its count and crumbs, and the
// view actions.

QWidget *AssetControlWorkspace::_buildHeader(QWidget *parent)
{
    // Lays out the scope's title, count and clear button on the left, the view actions on the
    // right and the crumbs below. Texts, icons and visibility that depend on state are filled in
    // by _syncHeader.
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("asset-control-header"));
    header->installEventFilter(this);
    m_header = header;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 14, 16, 6);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    m_scopeTitle = new AssetControlElidedLabel(kHeadingRoom, header);
    m_scopeTitle->setObjectName(QStringLiteral("asset-control-scope-title"));
    QFont font = m_scopeTitle->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_scopeTitle->setFont(font);
    row->addWidget(m_scopeTitle);
    m_matchingCount = AssetControlStyle::mutedLabel({}, header, 15);
    m_matchingCount->setObjectName(QStringLiteral("asset-control-matching-count"));
    m_matchingCount->setWordWrap(false);
    row->addWidget(m_matchingCount);
    m_clearScope = new CVIconButton(QStringLiteral("close"), {}, QSize(28, 28), 18, header);
    m_clearScope->setObjectName(QStringLiteral("asset-control-clear-scope"));
    // Goes back to the root scope with the same second argument that the first crumb passes in
    // _syncHeader.
    connect(m_clearScope, &QAbstractButton::clicked, this,
            [this] { m_controller->changeScope(AssetControlScope::all(), true); });
    row->addWidget(m_clearScope);
    row->addStretch(1);

    // The view actions have a widget of their own so that _placeControls can hide the whole group
    // at once in the narrow layout, after taking the favourites and map buttons out of it.
    m_viewActions = new QWidget(header);
    m_viewActions->setObjectName(QStringLiteral("asset-control-view-actions"));
    auto *actions = new QHBoxLayout(m_viewActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_favourites = pillButton(
        QStringLiteral("asset-control-favourites-only"), QStringLiteral("Favourites"),
        QStringLiteral("Favourites: Show the same saved favourites as Live Map"), m_viewActions);
    m_favourites->setCheckable(true);
    // For a checkable button clicked carries the new checked state, so `on` is what the user has
    // just asked for.
    connect(m_favourites, &QToolButton::clicked, this,
            [this](bool on) { m_controller->changeFavouritesOnly(on); });
    actions->addWidget(m_favourites);
    m_viewMap
        = pillButton(QStringLiteral("asset-control-view-in-map"), QStringLiteral("View in map"),
                     QStringLiteral("View in map: show active assets matching the current "
                                    "filters"),
                     m_viewActions);
    connect(m_viewMap, &QToolButton::clicked, this, [this] { m_controller->openMapView(); });
    actions->addWidget(m_viewMap);

    m_viewMode = new QFrame(m_viewActions);
    m_viewMode->setObjectName(QStringLiteral("asset-control-view-mode"));
    auto *modes = new QHBoxLayout(m_viewMode);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    m_cardsButton = pillButton(QStringLiteral("asset-control-view-cards"), QStringLiteral("Cards"),
                               QStringLiteral("Cards"), m_viewMode);
    m_tableButton = pillButton(QStringLiteral("asset-control-view-table"), QStringLiteral("Table"),
                               QStringLiteral("Table"), m_viewMode);
    // No button group ties the two together; _syncHeader sets both from tableView(), so that
    // exactly one of them is on.
    for (QToolButton *each : {m_cardsButton, m_tableButton}) {
        each->setCheckable(true);
        modes->addWidget(each);
    }
    connect(m_cardsButton, &QToolButton::clicked, this,
            [this] { m_controller->setTableView(false); });
    // The table wants the room the inspector would take.
    connect(m_tableButton, &QToolButton::clicked, this, [this] {
        m_controller->setTableView(true);
        m_controller->setShowInspector(false);
    });
    actions->addWidget(m_viewMode);
    m_inspectorButton
        = new CVIconButton(QStringLiteral("vertical_split"), {}, QSize(36, 36), 20, m_viewActions);
    m_inspectorButton->setObjectName(QStringLiteral("asset-control-toggle-inspector"));
    // Flips the controller's value rather than reading the button, so the controller stays the one
    // place that knows whether the inspector shows.
    connect(m_inspectorButton, &QAbstractButton::clicked, this,
            [this] { m_controller->setShowInspector(!m_controller->showInspector()); });
    actions->addWidget(m_inspectorButton);
    row->addWidget(m_viewActions);

    m_crumbs = new QWidget(header);
    m_crumbs->setObjectName(QStringLiteral("asset-control-breadcrumbs"));
    // Passing m_crumbs makes this its layout and hands over ownership; it is reached afterwards
    // through m_crumbs->layout().
    new CVWrapLayout(4, 2, m_crumbs);
    m_crumbs->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_crumbs);
    return header;
}

// Gives the scopes that the current visibility lets through, for the crumbs and the scope picker.
// The reference points at m_nodes, so its content changes when a later call works the list out
// again.
const QList<AssetControlScope> &AssetControlWorkspace::_scopeNodes()
{
    const AssetControlWorkspaceController &c = *m_controller;
    // The method returns a reference, so the empty answer has to outlive the call.
    static const QList<AssetControlScope> none;
    if (!c.bootstrap())
        return none;
    // The hierarchy's visible scopes are worked out once per bootstrap and
    // visibility: thousands of scopes would cost every redraw otherwise.
    if (!m_nodesFrom.isSharedWith(c.bootstrap()->scopes)
        || !(m_nodesVisibility == c.visibility())) {
        // The copy shares the bootstrap's buffer, which is what isSharedWith looks at, and so no
        // elements are compared. Holding it also keeps that buffer alive, so a new list cannot
        // land at the same address and pass for the old one.
        m_nodesFrom = c.bootstrap()->scopes;
        m_nodesVisibility = c.visibility();
        m_nodes = c.visibility().visibleScopes(c.bootstrap()->scopes);
    }
    return m_nodes;
}

// Fills in title, count, crumbs and view actions. The header's width is divided by the layout
// scale before it is held against kCompactHeader: 1200 pixels at a scale of 1.5 count as 800, so
// the buttons shrink to icons, while at a scale of 1 they keep their text.
void AssetControlWorkspace::_syncHeader()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const QColor link = assetControlLink(this);
    const QString label = c.scopeLabel();
    // The page's total for the current filters is preferred; the summary's total stands in when
    // the page has none. With neither, the count is hidden rather than shown as zero.
    std::optional<qint64> count;
    if (c.page() && c.page()->totalMatching)
        count = c.page()->totalMatching;
    else if (c.summary())
        count = c.summary()->total;
    const QString countText
        = count ? QStringLiteral("(") + QString::number(*count) + QStringLiteral(")") : QString();
    m_scopeTitle->setFullText(label);
    m_scopeTitle->setToolTip(count ? label + QStringLiteral("  ") + countText : label);
    paintText(m_scopeTitle, link);
    m_matchingCount->setText(countText);
    m_matchingCount->setVisible(count.has_value());
    const bool narrowed = c.scope().type != QLatin1String("all");
    m_clearScope->setVisible(narrowed);
    m_clearScope->setLabel(QStringLiteral("Clear scope: ") + label);
    m_clearScope->setColour(CV::muted(this));

    // Names what the crumbs are made from: the scope, the link colour written into their style
    // sheets, and the address of the bootstrap's scope list. With no scope chosen it is empty.
    const QString crumbsFor = narrowed ? c.scope().key() + u'|' + link.name()
            + QString::number(quintptr(c.bootstrap() ? c.bootstrap()->scopes.constData() : nullptr))
                                       : QString();
    m_crumbs->setVisible(narrowed);
    // The crumbs are remade only when the key differs, so an ordinary sync leaves the buttons in
    // place. A return to all assets changes the key to empty, which clears them and builds none.
    if (crumbsFor != m_crumbsFor) {
        m_crumbsFor = crumbsFor;
        AssetControlStyle::clearSlot(m_crumbs->layout());
        if (narrowed) {
            const QList<AssetControlScope> chain
                = assetControlBreadcrumbs(_scopeNodes(), c.scope());
            for (int index = 0; index < chain.size(); ++index) {
                const AssetControlScope crumb = chain.at(index);
                // The chevron goes before each crumb but the first, so that it stands between
                // crumbs and never at an end.
                if (index > 0) {
                    QLabel *chevron = iconLabel(QStringLiteral("chevron_right"), 16, m_crumbs);
                    paintText(chevron, CV::muted(this));
                    m_crumbs->layout()->addWidget(chevron);
                }
                // A scope without a name falls back to its type, so no crumb is left blank.
                const QString text = crumb.type == QLatin1String("all")
                    ? QStringLiteral("All assets")
                    : !crumb.name.isEmpty() ? crumb.name
                                            : crumb.type;
                auto *button = new QToolButton(m_crumbs);
                button->setObjectName(QStringLiteral("asset-control-crumb-") + crumb.key());
                // A tool button reads & in its text as a shortcut mark, which matters for names
                // that come from data, such as "A & B".
                button->setText(CV::literalLabel(text));
                button->setAutoRaise(true);
                button->setCursor(Qt::PointingHandCursor);
                button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none;"
                                                     " padding: 2px 4px; }")
                                          .arg(link.name()));
                // assetControlBreadcrumbs puts the all scope first, so index 0 is the root.
                const bool root = index == 0;
                // The crumb is captured by value, since `chain` is gone by the time the button is
                // pressed.
                connect(button, &QToolButton::clicked, this,
                        [this, crumb, root] { m_controller->changeScope(crumb, root); });
                m_crumbs->layout()->addWidget(button);
            }
        }
    }

    // The view actions shrink to icons in a short wide header; the narrow
    // layout gives them a row of their own.
    const bool compact = c.wide() && m_header->width() / CV::layoutScale(font()) < kCompactHeader;
    const bool busy = c.favourites() && c.favourites()->loading();
    m_favourites->setChecked(c.favouritesOnly());
    // Needs a favourites store that is not loading, so that a click cannot land in the middle of a
    // load.
    m_favourites->setEnabled(c.favourites() && !c.initializing() && !busy);
    // A failure takes the place of the usual explanation in the tooltip; the button itself stays
    // usable.
    QString failure;
    if (c.favourites() && c.favourites()->failure())
        failure = c.favourites()->failure()->message();
    m_favourites->setToolTip(QStringLiteral("Favourites: ")
                             + (failure.isEmpty()
                                    ? QStringLiteral("Show the same saved favourites as Live Map")
                                    : failure));
    m_favourites->setIcon(AssetControlStyle::buttonIcon(
        busy ? QStringLiteral("hourglass_empty")
             : (c.favouritesOnly() ? QStringLiteral("star") : QStringLiteral("star_outline")),
        c.favouritesOnly() ? QColor(0xB9, 0x77, 0x0E) : link));
    m_favourites->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly
                                             : Qt::ToolButtonTextBesideIcon);
    restyle(m_favourites, outlinedSheet(link, CV::border(this), c.favouritesOnly()));

    const bool preparing = c.mapPreparing();
    // The map can open only from a settled, non-empty page: no first load, list load, further page
    // or earlier map request may be running, and the host must have given onOpenMapAssets. page()
    // is tested before its items are read.
    m_viewMap->setEnabled(c.active() && !c.initializing() && !c.listLoading() && !c.loadingMore()
                          && !preparing && c.page() && !c.page()->items.isEmpty()
                          && c.inputs().onOpenMapAssets);
    m_viewMap->setText(preparing ? QStringLiteral("Preparing map…")
                                 : QStringLiteral("View in map"));
    m_viewMap->setToolTip(preparing ? QStringLiteral("Preparing map…")
                                    : QStringLiteral("View in map: show active assets matching the "
                                                     "current filters"));
    m_viewMap->setIcon(AssetControlStyle::buttonIcon(
        preparing ? QStringLiteral("hourglass_empty") : QStringLiteral("map"), link));
    m_viewMap->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    restyle(m_viewMap, outlinedSheet(link, CV::border(this), false));

    m_cardsButton->setChecked(!c.tableView());
    m_tableButton->setChecked(c.tableView());
    // Both halves are styled from their own checked state, which was set just above; taking them
    // in the other order would paint the previous choice.
    for (QToolButton *each : {m_cardsButton, m_tableButton}) {
        const bool on = each->isChecked();
        each->setIcon(AssetControlStyle::buttonIcon(
            each == m_cardsButton ? QStringLiteral("view_agenda") : QStringLiteral("table_rows"),
            on ? Qt::white : link));
        each->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        each->setMinimumSize(40, 32);
        // Cards rounds its left corners and table its right ones, so that side by side they read
        // as one pill.
        restyle(
            each,
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3;"
                           " padding: 5px 10px; %4 }")
                .arg(on ? QStringLiteral("white") : link.name(),
                     on ? CV::brand().name() : QStringLiteral("transparent"), tinted(link, 0.45),
                     each == m_cardsButton ? QStringLiteral("border-top-left-radius: 16px;"
                                                            " border-bottom-left-radius: 16px;")
                                           : QStringLiteral("border-top-right-radius: 16px;"
                                                            " border-bottom-right-radius: 16px;")));
    }
    m_inspectorButton->setOnWhenChecked(true);
    m_inspectorButton->setCheckable(true);
    m_inspectorButton->setChecked(c.showInspector());
    m_inspectorButton->setColour(link);
    // The label names what a press will do, so it says hide while the inspector is showing.
    m_inspectorButton->setLabel(c.showInspector() ? QStringLiteral("Hide asset inspector")
                                                  : QStringLiteral("Show asset inspector"));
}

// The tools: the search field with the browse controls, or in the narrow
// layout the search above the scope picker.

QToolButton *AssetControlWorkspace::_browseButton(const QString &icon, const QString &tooltip,
                                                  QWidget *parent)
{
    // Makes a button whose whole face opens its menu. For the category and sort menus the text,
    // icon and style sheet come later from _syncTools.
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setProperty("icon-name", icon);
    button->setMinimumHeight(36);
    // Keeps a long category name from taking the search field's room.
    button->setMaximumWidth(220);
    // setMenu does not take ownership, so the menu gets the button as its parent and goes when the
    // button does.
    button->setMenu(new QMenu(button));
    return button;
}

// Builds the search field, the browse controls and the scope picker once for both layouts.
// _placeControls moves m_browse as a whole, and _syncTools shows the picker only when narrow.
QWidget *AssetControlWorkspace::_buildTools(QWidget *parent)
{
    auto *tools = new QWidget(parent);
    m_tools = tools;
    auto *rows = new QVBoxLayout(tools);
    rows->setContentsMargins(16, 4, 16, 6);
    rows->setSpacing(8);
    m_toolsRow = new QHBoxLayout;
    m_toolsRow->setSpacing(12);
    rows->addLayout(m_toolsRow);

    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("asset-control-search"));
    m_search->setAccessibleName(QStringLiteral("Asset Control search"));
    m_search->setPlaceholderText(QStringLiteral("Search reference, name, serial or category"));
    m_search->setMaxLength(120);
    m_search->setMinimumHeight(36);
    m_search->addAction(AssetControlStyle::buttonIcon(QStringLiteral("search"), CV::muted(this)),
                        QLineEdit::LeadingPosition);
    QAction *clear = m_search->addAction(
        AssetControlStyle::buttonIcon(QStringLiteral("close"), CV::muted(this)),
        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("asset-control-clear-search"));
    clear->setToolTip(QStringLiteral("Clear asset search"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] { _clearSearch(); });
    // textChanged also fires when _syncTools writes the text, so the clear action follows the
    // field however its text came about. `clear` is the context object, so the connection ends
    // with it.
    connect(m_search, &QLineEdit::textChanged, clear,
            [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    // textEdited fires only for the user's own edits. With textChanged, the setText in _syncTools
    // would come back as a new search.
    connect(m_search, &QLineEdit::textEdited, this, [this] { _searchEdited(m_search); });
    m_search->installEventFilter(this);
    // The stretch of 1 gives the spare width to the search field, as long as _syncTools has not
    // fixed its width.
    m_toolsRow->addWidget(m_search, 1);

    m_browse = new QWidget(tools);
    m_browse->setObjectName(QStringLiteral("asset-control-browse"));
    auto *browse = new QHBoxLayout(m_browse);
    browse->setContentsMargins(0, 0, 0, 0);
    browse->setSpacing(8);
    m_categoryMenu = _browseButton(QStringLiteral("category"),
                                   QStringLiteral("Filter assets by category"), m_browse);
    m_categoryMenu->setObjectName(QStringLiteral("asset-control-category-menu"));
    browse->addWidget(m_categoryMenu);
    m_sortMenu = _browseButton(QStringLiteral("sort"), QStringLiteral("Sort assets"), m_browse);
    m_sortMenu->setObjectName(QStringLiteral("asset-control-sort-menu"));
    // The sort key is kept in the option's object name, and _syncTools cuts it out again after the
    // same prefix. The two prefixes have to change together.
    for (const auto &[key, label] : kSorts) {
        QAction *option = m_sortMenu->menu()->addAction(label);
        option->setObjectName(QStringLiteral("asset-control-sort-option-") + key);
        option->setCheckable(true);
        // A copy for the handler, which runs after the loop is over.
        const QString chosen = key;
        connect(option, &QAction::triggered, this,
                [this, chosen] { m_controller->changeSort(chosen); });
    }
    browse->addWidget(m_sortMenu);
    m_density = new CVIconButton(QStringLiteral("density_small"), {}, QSize(36, 36), 20, m_browse);
    m_density->setObjectName(QStringLiteral("asset-control-card-density"));
    // Asks for the opposite of the controller's current density; _syncTools then changes the icon
    // and label.
    connect(m_density, &QAbstractButton::clicked, this,
            [this] { m_controller->setCompactCards(!m_controller->compactCards()); });
    browse->addWidget(m_density);
    m_toolsRow->addWidget(m_browse);

    m_scopePicker = new QComboBox(tools);
    m_scopePicker->setAccessibleName(QStringLiteral("Client, customer or site"));
    m_scopePicker->setToolTip(QStringLiteral("Client, customer or site"));
    m_scopePicker->setMinimumHeight(36);
    // The index is read as a place in m_pickerScopes, which _syncTools fills in the same order as
    // the box, with 0 for all assets. The range test turns away -1 and anything beyond that list.
    connect(m_scopePicker, &QComboBox::activated, this, [this](int index) {
        if (!m_syncingControls && index >= 0 && index < m_pickerScopes.size())
            m_controller->changeScope(m_pickerScopes.at(index));
    });
    rows->addWidget(m_scopePicker);
    return tools;
}

// Brings the tools in line with the controller. Beside the inspector the search field is the
// list's width less 28, held between 200 and the tools' width less 32: a list of 628 gives 600, or
// 468 if the tools are 500 wide. The inner max keeps the upper bound from falling under 200, which
// std::clamp requires.
void AssetControlWorkspace::_syncTools()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const QColor link = assetControlLink(this);
    // Tells the picker's handler that changes made here are not the user's. Each path has to reach
    // the reset at the end, or the picker would go on ignoring choices.
    m_syncingControls = true;
    // Writes only a different text: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of a word.
    if (m_search->text() != c.searchText())
        m_search->setText(c.searchText());
    restyle(m_search,
            QStringLiteral("QLineEdit { background: %1; border: 1px solid %2;"
                           " border-radius: 10px; padding: 4px 8px; }"
                           " QLineEdit:focus { border-color: %3; }")
                .arg(CV::field(this).name(), CV::border(this).name(), link.name()));
    // Beside the inspector the field ends where the list does.
    if (c.wide() && c.showInspector() && m_split->width() > 0)
        m_search->setFixedWidth(int(std::clamp(c.listWidth(m_split->width()) - 28, 200.0,
                                               double(std::max(200, m_tools->width() - 32)))));
    else {
        // setFixedWidth pins both minimum and maximum, so both have to be let go before the field
        // can stretch again.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    const bool categories = c.bootstrap() && c.bootstrap()->features.categories;
    const bool sorting = c.bootstrap() && c.bootstrap()->features.sorting;
    // The table is shown only in the wide layout, so a table choice carried into the narrow one
    // still leaves the sort menu and density button available.
    const bool tableShows = c.tableView() && c.wide();
    m_categoryMenu->setVisible(categories);
    // Names what the menu is made from: the link colour, the chosen category, and each category's
    // id and count. A missing count is written as -1, so that it differs from a count of 0.
    QString categoriesFor = link.name() + c.category();
    if (c.categories())
        for (const AssetControlCategory &category : c.categories()->items)
            categoriesFor
                += u'|' + category.id + u':' + QString::number(category.count.value_or(-1));
    // Rebuilds the menu only for a changed key, so that an ordinary sync does not empty it while
    // it is open.
    if (categories && categoriesFor != m_categoriesFor) {
        m_categoriesFor = categoriesFor;
        QMenu *menu = m_categoryMenu->menu();
        // Deletes the old options, which the menu owns, along with their connections.
        menu->clear();
        // What the button shows if the chosen category is not in the loaded list.
        QString current = QStringLiteral("Category");
        const auto entry = [&](const QString &text, const QString &value) {
            QAction *option = menu->addAction(text);
            option->setObjectName(QStringLiteral("asset-control-category-option-") + value);
            option->setCheckable(true);
            option->setChecked(value == c.category());
            // After the menu is done with it: the change makes the menu anew.
            connect(
                option, &QAction::triggered, this,
                [this, value] { m_controller->changeCategory(value); }, Qt::QueuedConnection);
        };
        // These two options come before the loaded ones and do not wait for them. Their values are
        // the same words that assetControlFilterChips tests for.
        entry(QStringLiteral("All categories"), QStringLiteral("all"));
        entry(QStringLiteral("Uncategorised"), QStringLiteral("uncategorised"));
        if (c.category() == QLatin1String("all"))
            current = QStringLiteral("All categories");
        else if (c.category() == QLatin1String("uncategorised"))
            current = QStringLiteral("Uncategorised");
        if (c.categories())
            for (const AssetControlCategory &category : c.categories()->items) {
                // The count is added only when known: "Pumps (12)", or just "Pumps". Zero is a
                // known count and gives "(0)".
                entry(CV::literalLabel(category.name)
                          + (category.count ? QStringLiteral(" (")
                                     + QString::number(*category.count) + QStringLiteral(")")
                                            : QString()),
                      category.id);
                if (category.id == c.category())
                    current = category.name;
            }
        m_categoryMenu->setText(CV::literalLabel(current) + QStringLiteral("  ▾"));
        // Any choice but all tints the button, to show that the category narrows the list.
        const bool active = c.category() != QLatin1String("all");
        m_categoryMenu->setIcon(AssetControlStyle::buttonIcon(QStringLiteral("category"),
                                                              active ? link : CV::muted(this)));
        // The button's text ends in its own arrow, so the style's menu indicator is switched off.
        restyle(m_categoryMenu,
                QStringLiteral("QToolButton { color: %1; background: %2;"
                               " border: 1px solid %3; border-radius: 10px;"
                               " padding: 4px 10px; }"
                               " QToolButton::menu-indicator { image: none; }")
                    .arg(active ? link.name() : CV::ink(this).name(),
                         active ? tinted(CV::brand(), 0.1) : CV::field(this).name(),
                         active ? tinted(CV::brand(), 0.45) : CV::border(this).name()));
    }
    m_sortMenu->setVisible(sorting && !tableShows);
    QString sortText = QStringLiteral("Sort");
    // One pass checks the current option and picks up its label for the button. A sort key that
    // matches no option leaves the plain word "Sort".
    for (QAction *option : m_sortMenu->menu()->actions()) {
        const QString key
            = option->objectName().mid(QStringLiteral("asset-control-sort-option-").size());
        option->setChecked(key == c.sort());
        if (key == c.sort())
            sortText = option->text();
    }
    m_sortMenu->setText(sortText + QStringLiteral("  ▾"));
    m_sortMenu->setIcon(AssetControlStyle::buttonIcon(QStringLiteral("sort"), CV::muted(this)));
    restyle(m_sortMenu,
            QStringLiteral("QToolButton { color: %1; background: %2;"
                           " border: 1px solid %3; border-radius: 10px;"
                           " padding: 4px 10px; }"
                           " QToolButton::menu-indicator { image: none; }")
                .arg(CV::ink(this).name(), CV::field(this).name(), CV::border(this).name()));
    m_density->setVisible(!tableShows);
    m_density->setColour(link);
    // Icon and label stand for the density a press would bring: with compact cards on, the button
    // offers the comfortable ones.
    m_density->setIconName(c.compactCards() ? QStringLiteral("density_medium")
                                            : QStringLiteral("density_small"));
    m_density->setLabel(c.compactCards() ? QStringLiteral("Comfortable asset cards")
                                         : QStringLiteral("Compact asset cards"));

    m_scopePicker->setVisible(!c.wide());
    if (!c.wide()) {
        const QList<AssetControlScope> &nodes = _scopeNodes();
        // Made again only for other scopes: there may be thousands.
        if (m_pickerScopes.isEmpty() || !m_pickerNodes.isSharedWith(nodes)) {
            // Keeping the list shared with m_nodes is what lets the next sync see that nothing has
            // changed. The separate test for an empty m_pickerScopes covers the first run: two
            // empty lists can count as shared, and the box would then never get its "All assets"
            // entry.
            m_pickerNodes = nodes;
            QList<AssetControlScope> scopes {AssetControlScope::all()};
            scopes.append(nodes);
            m_pickerScopes = scopes;
            // Refilling moves the box's current index, but that does not emit activated, which is
            // for the user's choices.
            m_scopePicker->clear();
            for (const AssetControlScope &scope : scopes) {
                // The type follows the name to tell like-named scopes apart, as in "North yard ·
                // site"; without a name the type stands in for it.
                const QString name = scope.name.isEmpty() ? scope.type : scope.name;
                m_scopePicker->addItem(scope.type == QLatin1String("all")
                                           ? QStringLiteral("All assets")
                                           : name + QStringLiteral(" · ") + scope.type);
            }
        }
        // A scope that is not in the list, such as one the visibility hides, shows as entry 0,
        // "All assets"; the controller's scope is not changed by that.
        const auto at = std::find(m_pickerScopes.begin(), m_pickerScopes.end(), c.scope());
        m_scopePicker->setCurrentIndex(
            at == m_pickerScopes.end() ? 0 : int(std::distance(m_pickerScopes.begin(), at)));
        m_scopePicker->setObjectName(QStringLiteral("asset-control-scope-picker-")
                                     + c.scope().key());
    }
    m_syncingControls = false;
}

// The fleet summary: the facts of the summary, the freshness line with the
// refresh button, and whether changes arrive live.

QWidget *AssetControlWorkspace::_buildSummary(QWidget *parent)
{
    // Lays the facts, error, freshness line and live status in a wrapping row, so that they move
    // to further lines when the width runs short. Everything starts without text; _syncSummary
    // fills it in.
    auto *summary = new QWidget(parent);
    summary->setObjectName(QStringLiteral("asset-control-summary"));
    m_summary = summary;
    auto *wrap = new CVWrapLayout(14, 6, summary);
    wrap->setContentsMargins(16, 2, 16, 6);
    // The order of these keys is the order of `facts` in _syncSummary, which pairs the two by
    // index.
    for (const QString &key :
         {QStringLiteral("tracked"), QStringLiteral("not-tracked"), QStringLiteral("installed")}) {
        QLabel *fact = AssetControlStyle::label({}, summary, 12.5, true);
        fact->setObjectName(QStringLiteral("asset-control-summary-") + key);
        fact->setWordWrap(false);
        m_summaryFacts.append(fact);
        wrap->addWidget(fact);
    }
    m_metadataError = AssetControlStyle::mutedLabel({}, summary, 12);
    m_metadataError->setObjectName(QStringLiteral("asset-control-metadata-error"));
    m_metadataError->setWordWrap(false);
    wrap->addWidget(m_metadataError);
    auto *freshness = new QWidget(summary);
    freshness->setObjectName(QStringLiteral("asset-control-freshness"));
    auto *line = new QHBoxLayout(freshness);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    m_freshness = AssetControlStyle::mutedLabel({}, freshness, 12);
    m_freshness->setWordWrap(false);
    line->addWidget(m_freshness);
    m_refresh = new AssetControlSpinButton(QStringLiteral("Refresh assets"), freshness);
    m_refresh->setObjectName(QStringLiteral("asset-control-refresh-list"));
    // Loads the list again and passes the selected id along with the request.
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { m_controller->loadList(m_controller->selectedId()); });
    line->addWidget(m_refresh);
    wrap->addWidget(freshness);
    m_liveStatus = new QWidget(summary);
    m_liveStatus->setObjectName(QStringLiteral("asset-control-live-status"));
    auto *live = new QHBoxLayout(m_liveStatus);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(4);
    m_liveIcon = iconLabel(QStringLiteral("bolt"), 16, m_liveStatus);
    live->addWidget(m_liveIcon);
    m_liveText = AssetControlStyle::label({}, m_liveStatus, 12, true);
    m_liveText->setWordWrap(false);
    live->addWidget(m_liveText);
    wrap->addWidget(m_liveStatus);
    return summary;
}

// Fills the summary row. It shows as soon as there is any one of a summary, a metadata error or a
// load time, so an error can appear without any numbers.
void AssetControlWorkspace::_syncSummary()
{
    const AssetControlWorkspaceController &c = *m_controller;
    m_summary->setVisible(c.summary() || c.metadataError() || c.listLoadedAt());
    // One row for each label in m_summaryFacts, in the same order. The loop below runs over the
    // labels, so a label added without a row here would read past the end of this array.
    const struct
    {
        std::optional<qint64> count;
        QString text;
        QString icon;
        QColor colour;
    } facts[] = {
        {c.summary() ? std::optional(c.summary()->tracked) : std::nullopt,
         QStringLiteral(" with tracker"), QStringLiteral("sensors"), AssetControlStyle::kGood},
        {c.summary() ? std::optional(c.summary()->notTracked) : std::nullopt,
         QStringLiteral(" without tracker"), QStringLiteral("sensors_off"),
         AssetControlStyle::kWarning},
        {c.summary() ? std::optional(c.summary()->installed) : std::nullopt,
         QStringLiteral(" installed"), QStringLiteral("check_circle_outline"), CV::accent(this)},
    };
    for (int index = 0; index < m_summaryFacts.size(); ++index) {
        QLabel *fact = m_summaryFacts.at(index);
        // Tests whether there is a count, not its size: zero assets still show as "0 installed",
        // and only a missing summary hides the fact.
        fact->setVisible(facts[index].count.has_value());
        if (!facts[index].count)
            continue;
        // The text takes a shade adjusted for this widget, while the background uses the plain
        // colour at low alpha: 0.12 becomes 30 of 255.
        const QColor shade = assetControlReadable(facts[index].colour, this);
        fact->setText(QString::number(*facts[index].count) + facts[index].text);
        restyle(fact,
                QStringLiteral("QLabel { color: %1; background: %2; border-radius: 11px;"
                               " padding: 2px 10px; }")
                    .arg(shade.name(), tinted(facts[index].colour, 0.12)));
    }
    m_metadataError->setVisible(c.metadataError().has_value());
    m_metadataError->setText(c.metadataError().value_or(QString()));
    // Loading the list or starting up disables the button and reads "Updating…". A refresh on its
    // own only spins the button and leaves both the age and the press available.
    const bool busy = c.initializing() || c.listLoading();
    m_freshness->setText(
        assetControlFreshness(busy, c.listLoadedAt(), AssetControlWorkspaceController::clock()));
    m_refresh->setEnabled(!busy);
    m_refresh->setSpinning(busy || c.refreshing());

    // Without a source of live updates the status is hidden, and the return keeps the code below
    // from using a null pointer.
    const AssetControlLiveUpdates *live = c.liveUpdates();
    m_liveStatus->setVisible(live != nullptr);
    if (!live)
        return;
    const bool connected = live->connected();
    const QColor colour
        = connected ? assetControlReadable(AssetControlStyle::kGood, this) : CV::muted(this);
    // Not being connected is shown as a fallback and not as a fault: muted colour, another icon
    // and the words "Auto refresh".
    m_liveIcon->setText(connected ? QStringLiteral("bolt") : QStringLiteral("update"));
    paintText(m_liveIcon, colour);
    paintText(m_liveText, colour);
    m_liveText->setText(connected ? QStringLiteral("Live changes")
                                  : QStringLiteral("Auto refresh"));
    m_liveStatus->setToolTip(
        connected
            ? QStringLiteral("Live asset changes connected. Readings refresh every 30 seconds.")
            : QStringLiteral(
                "Refreshing automatically every 30 seconds; reconnecting live changes."));
}

// The active filters as chips, each clearing its own, and "Clear all".

void AssetControlWorkspace::_syncChips()
{
    // Asks assetControlFilterChips for the active filters and draws a pill for each, but only when
    // the key built below differs from the last one.
    const AssetControlWorkspaceController &c = *m_controller;
    const QList<AssetControlFilterChip> chips = assetControlFilterChips(
        c.favouritesOnly(), c.searchText(), c.category(), c.categories(), c.status());
    const QColor link = assetControlLink(this);
    // The scope is part of the key although it has no chip, because it decides whether "Clear all"
    // appears. The link colour is there because it is painted into the chips.
    QString key = link.name() + u'|' + c.scope().key();
    for (const AssetControlFilterChip &chip : chips)
        key += u'|' + chip.kind + u':' + chip.label;
    // Set before the early return, so the row's visibility is right on each sync, even when the
    // chips themselves are kept.
    m_chips->setVisible(!chips.isEmpty());
    if (key == m_chipsFor)
        return;
    m_chipsFor = key;
    // The old pills go before the empty case returns, so that none are left behind once the last
    // filter is cleared.
    AssetControlStyle::clearSlot(m_chips->layout());
    if (chips.isEmpty())
        return;
    QLabel *filtered = AssetControlStyle::mutedLabel(QStringLiteral("Filtered by"), m_chips, 12);
    filtered->setWordWrap(false);
    m_chips->layout()->addWidget(filtered);
    for (const AssetControlFilterChip &chip : chips) {
        auto *pill = new QFrame(m_chips);
        pill->setObjectName(QStringLiteral("asset-control-active-filter-") + chip.kind);
        // The rule is tied to the pill's object name, so the border and fill stay off the label
        // and button inside. The kind comes from a short set of plain words, which makes it fit
        // for a selector.
        pill->setStyleSheet(
            QStringLiteral("#%1 { background: %2; border: 1px solid %3;"
                           " border-radius: 14px; }")
                .arg(pill->objectName(), tinted(CV::brand(), 0.08), tinted(CV::brand(), 0.35)));
        auto *row = new QHBoxLayout(pill);
        row->setContentsMargins(10, 2, 4, 2);
        row->setSpacing(2);
        QLabel *text = AssetControlStyle::label(chip.label, pill, 12.5);
        text->setWordWrap(false);
        text->setMaximumWidth(260);
        // Cut to the same 260 pixels as the maximum width, so that a long search ends in an
        // ellipsis instead of being clipped. The label is made first because its font gives the
        // measure; the tooltip keeps the whole text.
        text->setText(text->fontMetrics().elidedText(chip.label, Qt::ElideRight, 260));
        text->setToolTip(chip.label);
        paintText(text, link);
        row->addWidget(text);
        auto *remove = new CVIconButton(QStringLiteral("close"), QStringLiteral("Remove filter"),
                                        QSize(22, 22), 14, pill);
        remove->setColour(link);
        const QString kind = chip.kind;
        // Each chip puts its own filter back to the value that yields no chip. The last branch
        // takes the remaining kind, "status", and goes to active rather than all, since all would
        // bring up a chip of its own.
        connect(remove, &QAbstractButton::clicked, this, [this, kind] {
            if (kind == QLatin1String("favourites"))
                m_controller->changeFavouritesOnly(false);
            else if (kind == QLatin1String("search"))
                _clearSearch();
            else if (kind == QLatin1String("category"))
                m_controller->changeCategory(QStringLiteral("all"));
            else
                m_controller->changeStatus(AssetControlStatus::active);
        });
        row->addWidget(remove);
        m_chips->layout()->addWidget(pill);
    }
    // Takes the scope into account: a single chip within a chosen site already gets the button.
    if (assetControlClearAllShown(chips.size(), c.scope())) {
        auto *clear = new QToolButton(m_chips);
        clear->setObjectName(QStringLiteral("asset-control-clear-filters"));
        clear->setText(QStringLiteral("Clear all"));
        clear->setAutoRaise(true);
        clear->setCursor(Qt::PointingHandCursor);
        clear->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; padding: 2px 6px;"
                           " font-weight: 600; }")
                .arg(link.name()));
        connect(clear, &QToolButton::clicked, this, [this] { m_controller->clearFilters(); });
        m_chips->layout()->addWidget(clear);
    }
}

// The top section: header, tools, the narrow rows, summary and chips,
// scrolling by itself once it would take more than its share.

QWidget *AssetControlWorkspace::_buildTop(QWidget *parent)
{
    // Stacks the sections in one column inside a scroll area. The filter row and the browse
    // options start without controls; _placeControls fills them when the layout is narrow.
    m_top = new QScrollArea(parent);
    m_top->setObjectName(QStringLiteral("asset-control-top"));
    m_top->setFrameShape(QFrame::NoFrame);
    // Lets the content take the viewport's width, so that its wrapping rows can reflow; sideways
    // scrolling is off.
    m_top->setWidgetResizable(true);
    m_top->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_top->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_top);
    content->setObjectName(QStringLiteral("asset-control-top-content"));
    content->installEventFilter(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    column->addWidget(_buildHeader(content));
    column->addWidget(_buildTools(content));
    // The status filter scrolls sideways where the row is short of it.
    auto *filtersScroll = new QScrollArea(content);
    filtersScroll->setObjectName(QStringLiteral("asset-control-filters"));
    filtersScroll->setFrameShape(QFrame::NoFrame);
    filtersScroll->setWidgetResizable(true);
    filtersScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filtersScroll->viewport()->setAutoFillBackground(false);
    // Kept for _placeControls, which casts it back to QScrollArea to reach the row inside.
    m_filtersRow = filtersScroll;
    auto *filtersContent = new QWidget(filtersScroll);
    filtersContent->setAutoFillBackground(false);
    auto *filters = new QHBoxLayout(filtersContent);
    filters->setContentsMargins(16, 2, 16, 6);
    filters->setSpacing(kHeaderSpacing);
    // The status controls are later inserted at index 0, before this stretch, and so keep to the
    // left.
    filters->addStretch(1);
    filtersScroll->setWidget(filtersContent);
    // Said again because QScrollArea::setWidget turns the widget's background filling on.
    filtersContent->setAutoFillBackground(false);
    column->addWidget(m_filtersRow);
    m_browseOptions = new QWidget(content);
    m_browseOptions->setObjectName(QStringLiteral("asset-control-browse-options"));
    auto *options = new CVWrapLayout(8, 6, m_browseOptions);
    options->setContentsMargins(16, 2, 16, 6);
    column->addWidget(m_browseOptions);
    column->addWidget(_buildSummary(content));
    // Stays empty until _syncChips fills it through its layout.
    m_chips = new QWidget(content);
    m_chips->setObjectName(QStringLiteral("asset-control-active-filters"));
    auto *chips = new CVWrapLayout(8, 6, m_chips);
    chips->setContentsMargins(16, 2, 16, 8);
    column->addWidget(m_chips);
    m_top->setWidget(content);
    // Has to follow setWidget, which would otherwise leave the content painting its own
    // background.
    content->setAutoFillBackground(false);
    return m_top;
}

// The status filter sits in the page header when the layout is wide, else
// in the filter row; the favourites and map buttons and the browse
// controls sit in the collection's header and tools, else in the browse
// row.
void AssetControlWorkspace::_placeControls()
{
    // Moving widgets between layouts is needed only when the layout switches between wide and
    // narrow, so the last placement is remembered and a repeated call does nothing.
    const bool wide = m_controller->wide();
    if (m_placedWide == wide)
        return;
    m_placedWide = wide;
    // Leans on what _buildTop made: m_filtersRow is a scroll area, and the widget in it has a
    // QHBoxLayout.
    auto *filters
        = static_cast<QHBoxLayout *>(static_cast<QScrollArea *>(m_filtersRow)->widget()->layout());
    auto *actions = static_cast<QHBoxLayout *>(m_viewActions->layout());
    if (wide) {
        // As in _fitPageHeader, both go in at the index of m_more, so the filter stands before its
        // menu button. _fitPageHeader may move them to the second line afterwards.
        const int moreAt = m_pageHeaderRow->indexOf(m_more);
        m_pageHeaderRow->insertWidget(moreAt, m_statusMenuButton);
        m_pageHeaderRow->insertWidget(moreAt, m_statusFilter);
        // Each insertion at 0 pushes the earlier one along: map, then favourites, gives
        // favourites, map, and after them the view mode and inspector buttons that never left.
        actions->insertWidget(0, m_viewMap);
        actions->insertWidget(0, m_favourites);
        m_toolsRow->addWidget(m_browse);
    } else {
        // The same order by the same means: the filter comes first, then its menu button, then the
        // stretch.
        filters->insertWidget(0, m_statusMenuButton);
        filters->insertWidget(0, m_statusFilter);
        // The wrapping row takes them in the order added: favourites, map, then the browse
        // controls.
        m_browseOptions->layout()->addWidget(m_favourites);
        m_browseOptions->layout()->addWidget(m_viewMap);
        m_browseOptions->layout()->addWidget(m_browse);
    }
    m_viewActions->setVisible(wide);
    m_filtersRow->setVisible(!wide);
    m_browseOptions->setVisible(!wide);
    // A move to another parent hides a widget, so the moved ones are shown again. This takes no
    // account of whether the controller is ready, so _syncPageHeader has to run afterwards to hide
    // the status controls while it is not.
    for (QWidget *each :
         {static_cast<QWidget *>(m_statusFilter), static_cast<QWidget *>(m_statusMenuButton),
          m_browse, static_cast<QWidget *>(m_favourites), static_cast<QWidget *>(m_viewMap)})
        each->show();
}
