/*
 * Shows one asset in one of two frames chosen at construction: a full page with its own tab row
 * and body, or the shared inspector, which calls back for its tab pages. New inputs, tab, log kind
 * or theme lead to rebuild(), which syncs the header and redraws from m_inputs, m_tab and
 * m_logKind. ready() decides whether there is a detail to draw. Panels in m_kept can outlive a
 * redraw of the full page: they leave the body before it is deleted, and go when another asset is
 * selected, the detail is lost or the page is reopened.
 */
#include "app/asset_control/asset_page/asset_control_asset_page.h"

#include "app/asset_control/asset_page/asset_page_views.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_history_panel.h"
#include "app/asset_control/views/asset_control_location_map.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/views/asset_stats_panel.h"
#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_discoveries.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace AssetPageViews;

// In the inspector frame the constructor returns early, so m_headerRow, m_tabs and m_bodySlot stay
// null for the life of the page. Code that touches them must run only after a check of
// m_inspector, as rebuild() and fitHeader() do.
AssetControlAssetPage::AssetControlAssetPage(AssetControlAssetPageServices services,
                                             QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(m_services.inspector ? u"asset-control-inspector-detail"_s
                                       : u"asset-control-page"_s);
    m_panelState = new AssetInspectorPageState(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_services.inspector) {
        // The box is made before the inspector because it is handed over as the inspector's
        // header; syncHeader() later puts the real header in its layout.
        m_headerBox = new QWidget(this);
        auto *headerColumn = new QVBoxLayout(m_headerBox);
        headerColumn->setContentsMargins(16, 12, 16, 12);
        m_inspector = new NativeAssetInspector(
            m_headerBox,
            [this](NativeAssetInspectorTab tab, AssetInspectorPageState *state) {
                return inspectorPage(tab, state);
            },
            this);
        m_inspector->setUnderlineTabs(true);
        m_inspector->setHeaderMaxHeight(340);
        m_inspector->setBottomPadding(16);
        m_inspector->setCompact(false);
        layout->addWidget(m_inspector);
        rebuild();
        return;
    }
    m_headerRow = new QWidget(this);
    layout->addWidget(m_headerRow);
    m_tabs = new QWidget(this);
    layout->addWidget(m_tabs);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    m_bodySlot = new QVBoxLayout;
    layout->addLayout(m_bodySlot, 1);

    // Both rows need their layout before the first rebuild(), which fetches it with layout() and
    // casts it to QHBoxLayout without a check.
    new QHBoxLayout(m_headerRow);
    new QHBoxLayout(m_tabs);
    rebuild();
}

// A rebuild makes widgets and sets style sheets, which can itself cause palette changes;
// m_rebuilding keeps those from queuing another rebuild. Several palette changes before the event
// loop runs again lead to one rebuild, through m_themeRebuildQueued.
void AssetControlAssetPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours drawn from the theme when the page was built follow a new
    // one, once the change has reached every child.
    if (event->type() != QEvent::PaletteChange || m_rebuilding || m_themeRebuildQueued)
        return;
    m_themeRebuildQueued = true;
    // The page is the timer's context object, so the call is dropped if the page is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        m_themeRebuildQueued = false;
        rebuild();
    });
}

void AssetControlAssetPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Beside the list the inspector keeps each page's state itself.
    m_panelState->setMuted(m_services.inspector);
}

void AssetControlAssetPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_panelState->setMuted(true);
}

void AssetControlAssetPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeader();
}

// Sets the fixed height of the full page's header row. "Back" stands beside the header when wide
// and below each other when narrow, so the two heights compete in the first case and add up in the
// second. With a header needing 60, a button of 32 and a spacing of 6, a wide row gets 60 + 24 =
// 84 and a narrow one 60 + 6 + 32 + 24 = 122. Without a header only the button counts: 32 + 24 =
// 56.
void AssetControlAssetPage::fitHeader()
{
    if (m_inspector)
        return;
    // The stack the page sits in gives the row its one-line height, which
    // cuts a wrapped header: the row takes what the header needs at the
    // width it gets.
    const int inset = m_inputs.wide ? 20 : 12;
    const bool beside = !m_services.inspector && m_inputs.wide;
    // Looked up by name because each rebuild of the row deletes the button and makes a new one; a
    // stored pointer would dangle.
    const auto *back = m_headerRow->findChild<QPushButton *>(u"asset-control-page-back"_s);
    const int backHeight = back ? back->sizeHint().height() : 0;
    int height = backHeight;
    if (m_header) {
        // The width left for the header: both side margins go off, and beside "Back" also that
        // button's minimum width of 84 and a gap of 6. A wide page of 1000 leaves 1000 - 40 - 90 =
        // 870, a narrow one of 400 leaves 400 - 24 = 376. The inset must match the margins set in
        // rebuild().
        const int width = this->width() - 2 * inset - (beside ? 84 + 6 : 0);
        int needed = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : -1;
        if (needed <= 0)
            needed = m_header->sizeHint().height();
        // Parts made in a rebuild count once they show: until then the
        // last height stands.
        if (needed <= 0)
            return;
        // A layout's spacing can be -1 when the style decides it per pair of widgets, hence the
        // lower bound of 0.
        const int spacing = backHeight > 0 ? std::max(0, m_headerRow->layout()->spacing()) : 0;
        height = beside ? std::max(needed, backHeight) : needed + spacing + backHeight;
    }
    // The row's top and bottom margins of 12 each, as set in rebuild().
    height += 24;
    m_headerRow->setFixedHeight(height);
}

// Acts on layout requests of the header alone and passes the event on, so the header still handles
// it. m_fitQueued folds a burst of requests into one fitHeader(), which also covers the case where
// that method gave up because the header had no height yet.
bool AssetControlAssetPage::eventFilter(QObject *watched, QEvent *event)
{
    // The header lays itself out again after a rebuild: the row follows
    // once, after it settled.
    if (watched == m_header && event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fitQueued = false;
            fitHeader();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// The kept panels are deleted here, while the page's members still exist. Left to the QWidget
// destructor, they would go as child widgets only after m_services and the other members were
// destroyed.
AssetControlAssetPage::~AssetControlAssetPage()
{
    *m_alive = false;
    dropKept();
}

// The remembered pre-starts go too, so a reopened page does not show those of the earlier opening.
// What m_logFellBack holds stays: an asset whose log was refused still falls back.
void AssetControlAssetPage::open()
{
    m_tab = AssetPageTab::overview;
    m_prestarts.clear();
    dropKept();
    rebuild();
}

// Panels are dropped before rebuild() so that the redraw cannot pick up one that belongs to
// another asset or to a detail that is gone.
void AssetControlAssetPage::setInputs(AssetControlAssetPageInputs inputs)
{
    // The workspace hands its state on every change (a tick, a drag of a
    // divider): only what this page shows rebuilds it.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    // A workspace that reloads drops its detail: the panels start afresh.
    if (!m_inputs.detail)
        dropKept();
    dropKeptOfOtherAssets();
    rebuild();
}

void AssetControlAssetPage::dropKeptOfOtherAssets()
{
    // A hidden panel of the asset before would keep its stream and timers.
    const QString suffix = u'-' + m_inputs.selectedId;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it.key().endsWith(suffix)) {
            ++it;
            continue;
        }
        delete it.value().data();
        it = m_kept.erase(it);
    }
}

// Entries are QPointers, so a panel already destroyed with its parent reads as null, and deleting
// null does nothing.
void AssetControlAssetPage::dropKept()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_kept))
        delete widget;
    m_kept.clear();
}

bool AssetControlAssetPage::ready() const
{
    return !m_inputs.detailLoading && !m_inputs.detailError && m_inputs.detail
        && m_inputs.detail->asset.id == m_inputs.selectedId;
}

// The asset's snapshot is turned into a live-map asset first, so that the live map's own test for
// Bluetooth can be applied to it.
bool AssetControlAssetPage::hasBluetooth() const
{
    if (!m_services.api || !m_inputs.detail)
        return false;
    const AssetControlAsset &asset = m_inputs.detail->asset;
    return assetHasBluetooth(LiveMapAsset::fromJson(asset.id, asset.snapshot()));
}

// Works out the tab without changing m_tab, so a fallback lasts only as long as its cause. If the
// log is chosen and asset 7 has fallen back, 7 shows the overview, and selecting asset 8 shows the
// log again.
AssetPageTab AssetControlAssetPage::shownTab() const
{
    if (m_tab == AssetPageTab::log && m_logFellBack.contains(m_inputs.selectedId))
        return AssetPageTab::overview;
    return assetPageShownTab(m_tab, hasBluetooth());
}

void AssetControlAssetPage::setTab(AssetPageTab tab)
{
    if (m_scrollArea)
        m_scroll.insert(assetPageTabName(shownTab()), m_scrollArea->verticalScrollBar()->value());
    m_tab = tab;
    rebuild();
}

// The kind is part of the body key, so a new one makes rebuildContent() redraw even though the tab
// and asset are the same.
void AssetControlAssetPage::setLogKind(AssetControlHistoryKind kind)
{
    m_logKind = kind;
    rebuild();
}

void AssetControlAssetPage::logRefused(const QString &assetId)
{
    if (m_refusals.reloadFor(assetId)) {
        Q_EMIT reinitialiseRequested(assetId);
        return;
    }
    m_logFellBack.insert(assetId);
    rebuild();
}

// Keeps one header widget through rebuilds and only hands it new inputs; it is deleted when there
// is no detail to show. In the inspector it joins the header box once, on creation, whereas on the
// full page rebuild() puts it back in the row each time.
void AssetControlAssetPage::syncHeader()
{
    QWidget *holder = m_inspector ? m_headerBox : m_headerRow;
    if (!ready()) {
        delete m_header;
        // Cleared at once because m_header is a plain pointer that rebuild(), fitHeader() and
        // eventFilter() test.
        m_header = nullptr;
        return;
    }
    // The workspace's header inputs come without the detail, so a copy is completed here and
    // m_inputs stays as it was set.
    AssetControlDetailHeaderInputs header = m_inputs.header;
    header.detail = *m_inputs.detail;
    header.page = !m_services.inspector;
    if (m_header) {
        m_header->setInputs(header);
        return;
    }
    m_header = new AssetControlDetailHeader(header, holder);
    // Lets eventFilter() see the header's layout requests, which is how the row learns that the
    // wrapped height changed.
    m_header->installEventFilter(this);
    connect(m_header, &AssetControlDetailHeader::actionRequested, this,
            &AssetControlAssetPage::actionRequested);
    connect(m_header, &AssetControlDetailHeader::webActionRequested, this,
            &AssetControlAssetPage::webActionRequested);
    connect(m_header, &AssetControlDetailHeader::favouriteToggled, this,
            &AssetControlAssetPage::favouriteToggled);
    connect(m_header, &AssetControlDetailHeader::notified, this, &AssetControlAssetPage::notified);
    if (m_inspector)
        m_headerBox->layout()->addWidget(m_header);
}

// Redraws everything from the current state. The order matters: the row is emptied before
// syncHeader() may delete the header, and fitHeader() comes last because it measures the new
// button and header.
void AssetControlAssetPage::rebuild()
{
    // Restores the flag on each way out, including the early return for the inspector.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    if (m_inspector) {
        syncHeader();
        rebuildInspector();
        return;
    }
    const int inset = m_inputs.wide ? 20 : 12;
    auto *headerLayout = static_cast<QHBoxLayout *>(m_headerRow->layout());
    // Taking an item out of a layout does not delete its widget, so widgets are deleted by hand.
    // When wide, "Back" sits in a nested column, which has to be emptied first. The header is
    // spared, since syncHeader() reuses it.
    while (QLayoutItem *item = headerLayout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        } else if (item->widget() != m_header) {
            delete item->widget();
        }
        delete item;
    }
    headerLayout->setContentsMargins(inset, 12, inset, 12);
    syncHeader();
    auto *back = outlined(u"Back"_s, u"arrow_back"_s, AssetControlStyle::link(this), m_headerRow);
    back->setObjectName(u"asset-control-page-back"_s);
    back->setMinimumSize(84, 32);
    connect(back, &QPushButton::clicked, this, &AssetControlAssetPage::backRequested);
    if (m_inputs.wide) {
        // A QHBoxLayout can change direction, so one layout serves both the wide and the narrow
        // arrangement.
        headerLayout->setDirection(QBoxLayout::LeftToRight);
        auto *backColumn = new QVBoxLayout;
        backColumn->addWidget(back);
        // Keeps the button at the top when the header beside it is taller.
        backColumn->addStretch(1);
        headerLayout->addLayout(backColumn);
        if (m_header)
            headerLayout->addWidget(m_header, 1);
        else
            headerLayout->addStretch(1);
    } else {
        headerLayout->setDirection(QBoxLayout::TopToBottom);
        headerLayout->addWidget(back, 0, Qt::AlignLeft);
        if (m_header)
            headerLayout->addWidget(m_header);
    }
    // Made after the row was shown, inside a nested column: shown here.
    back->show();
    rebuildTabs();
    rebuildContent();
    fitHeader();
}

// The inspector's frame: the asset's tabs under its header, touch-sized
// when narrow, in the workspace's link colour. The overview is drawn again
// with every detail; the panels of the other tabs keep what they loaded.
void AssetControlAssetPage::rebuildInspector()
{
    m_inspector->setAccentColour(AssetControlStyle::link(this));
    m_inspector->setDark(CV::of(this) != CVTheme::light);
    m_inspector->setTouch(!m_inputs.wide);
    // The tabs already set are left alone until a detail for the selected asset arrives.
    if (!ready())
        return;
    QList<NativeAssetInspectorTab> tabs {NativeAssetInspectorTab::overview};
    if (hasBluetooth())
        tabs.append(NativeAssetInspectorTab::bluetooth);
    tabs.append({NativeAssetInspectorTab::activity, NativeAssetInspectorTab::insights});
    const QString key = u"asset-control-inspector-"_s + m_inputs.detail->asset.id;
    // Compared before setTabs() hands over the new key. For an asset already shown, the overview
    // is refilled in place; for a new key, filling is left to inspectorPage().
    const bool fresh = key != m_inspector->key();
    m_inspector->setTabs(key, tabs);
    if (!fresh)
        fillInspectorPage(NativeAssetInspectorTab::overview);
}

// The builder given to the inspector. The host is made without a parent and returned for the
// inspector to place; its entry in m_inspectorPages replaces an earlier one for the same tab, so
// later refills reach the newest page.
QWidget *AssetControlAssetPage::inspectorPage(NativeAssetInspectorTab tab,
                                              AssetInspectorPageState *state)
{
    auto *host = new QWidget;
    host->setObjectName(u"asset-control-inspector-"_s + nativeAssetInspectorTabName(tab));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(16, 16, 16, 0);
    m_inspectorPages[tab] = {host, state};
    // Content is made only when ready, as it reads the detail.
    if (ready())
        fillInspectorPage(tab);
    return host;
}

// Replaces the content of a page already built, and does nothing for a tab that has no page or
// whose host was destroyed, which the QPointer reveals.
void AssetControlAssetPage::fillInspectorPage(NativeAssetInspectorTab tab)
{
    const auto found = m_inspectorPages.find(tab);
    if (found == m_inspectorPages.end() || !found->second.host)
        return;
    QWidget *host = found->second.host;
    while (QLayoutItem *item = host->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Set only while content() runs, so that panels made in it can take the state belonging to
    // this page; the former value returns afterwards.
    const QScopedValueRollback<AssetInspectorPageState *> filling(m_fillingState,
                                                                  found->second.state);
    const AssetPageTab shown = tab == NativeAssetInspectorTab::bluetooth ? AssetPageTab::bluetooth
        : tab == NativeAssetInspectorTab::activity                       ? AssetPageTab::activity
        : tab == NativeAssetInspectorTab::insights                       ? AssetPageTab::insights
                                                                         : AssetPageTab::overview;
    QWidget *content = this->content(shown, host);
    content->show();
    host->layout()->addWidget(content);
}

void AssetControlAssetPage::rebuildTabs()
{
    auto *row = static_cast<QHBoxLayout *>(m_tabs->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Which tabs to offer depends on the detail, so the row is hidden until there is one.
    m_tabs->setVisible(ready());
    if (!ready())
        return;
    // Each button has 12 px of side padding, which the row's margin leaves out: 20 - 12 = 8 when
    // wide and 12 - 12 = 0 when narrow. The first tab's content thus starts at the same 20 or 12
    // as the header and body.
    const int inset = (m_inputs.wide ? 20 : 12) - 12;
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(0);
    const AssetPageTab shown = shownTab();
    const QColor link = AssetControlStyle::link(this);
    const QColor muted = CV::muted(this);
    for (AssetPageTab tab : assetPageOfferedTabs(hasBluetooth())) {
        const bool selected = tab == shown;
        auto *button = new QPushButton(assetPageTabLabel(tab), m_tabs);
        button->setObjectName(u"asset-control-page-tab-"_s + assetPageTabName(tab));
        button->setIcon(
            AssetControlStyle::buttonIcon(assetPageTabIcon(tab), selected ? link : muted));
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        // The look follows shownTab() and not the button's own toggling, so after a fallback the
        // overview is marked and not the chosen tab.
        button->setChecked(selected);
        // Unselected tabs carry a transparent border of the same thickness, so a label does not
        // move when its tab is selected.
        button->setStyleSheet(
            u"QPushButton { color: %1; font-weight: %2; border: none; padding: 0 12px;"
            " border-bottom: %3; background: transparent; }"_s.arg(
                (selected ? link : muted).name(), selected ? u"600"_s : u"500"_s,
                selected ? u"2.5px solid "_s + link.name() : u"2.5px solid transparent"_s));
        connect(button, &QPushButton::clicked, this, [this, tab] { setTab(tab); });
        row->addWidget(button);
    }
    row->addStretch(1);
}

// Records the panel without taking ownership from its parent. An entry under the same key is
// replaced but its widget is not deleted, so ask kept() first.
QWidget *AssetControlAssetPage::keep(const QString &key, QWidget *widget)
{
    m_kept.insert(key, widget);
    return widget;
}

// Gives null both for an unknown key and for a panel that was destroyed since.
QWidget *AssetControlAssetPage::kept(const QString &key)
{
    return m_kept.value(key).data();
}

// Makes the page itself the parent of the kept panels, hidden, so that they survive the deletion
// of the body that held them.
void AssetControlAssetPage::detachKept()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_kept)) {
        if (widget) {
            widget->hide();
            widget->setParent(this);
        }
    }
}

void AssetControlAssetPage::rebuildContent()
{
    // A panel tab keeps its panel through detail refreshes (a panel that is
    // hidden forgets what it loaded); the overview is drawn again.
    const QString bodyKey = ready() ? assetPageTabName(shownTab()) + u'/' + m_inputs.selectedId
            + u'/' + QString::number(int(m_logKind)) + u'/' + QString::number(m_inputs.openingWeb)
                                    : QString();
    if (m_body && !bodyKey.isEmpty() && bodyKey == m_bodyKey
        && shownTab() != AssetPageTab::overview)
        return;
    m_bodyKey = bodyKey;
    if (m_scrollArea)
        m_scroll.insert(assetPageTabName(shownTab()), m_scrollArea->verticalScrollBar()->value());
    // Must come before the body is deleted, because a widget deletes its children. m_body is a
    // QPointer and clears itself, but m_scrollArea is a plain pointer and has to be reset.
    detachKept();
    delete m_body;
    m_scrollArea = nullptr;

    // Tested before ready(), which is also false on an error: otherwise the loading view would
    // hide the message.
    if (m_inputs.detailError) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        // One part of stretch above and two below place the message a third of the way down the
        // free height.
        column->addStretch(1);
        column->addWidget(icon(u"error_outline"_s, box, 32, AssetPageColours::kRed), 0,
                          Qt::AlignHCenter);
        QLabel *title = text(u"Asset unavailable"_s, box, 17, false, QFont::DemiBold);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        QLabel *message = text(*m_inputs.detailError, box, 13, true);
        message->setAlignment(Qt::AlignHCenter);
        message->setObjectName(u"asset-control-page-error"_s);
        column->addWidget(message);
        auto *retry = outlined(u"Try again"_s, u"refresh"_s, AssetControlStyle::link(this), box);
        retry->setObjectName(u"asset-control-page-retry"_s);
        connect(retry, &QPushButton::clicked, this, &AssetControlAssetPage::retryRequested);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(2);
        m_body = box;
        m_bodySlot->addWidget(box);
        return;
    }
    if (!ready()) {
        auto *skeleton = new QWidget(this);
        skeleton->setObjectName(u"asset-control-loading-detail"_s);
        skeleton->setAccessibleName(u"Loading"_s);
        auto *column = new QVBoxLayout(skeleton);
        column->setContentsMargins(20, 20, 20, 20);
        // Grey bars of unequal length that stand in for lines of text: 0.5 gives 180 px, 0.8 gives
        // 288.
        for (double fraction : {0.5, 0.8, 0.65, 0.7}) {
            auto *bone = new QFrame(skeleton);
            bone->setFixedSize(int(360 * fraction), 14);
            bone->setStyleSheet(
                u"background: %1; border-radius: 6px;"_s.arg(CV::field(this).name()));
            column->addWidget(bone);
        }
        column->addStretch(1);
        m_body = skeleton;
        m_bodySlot->addWidget(skeleton);
        return;
    }

    const AssetPageTab tab = shownTab();
    // The native history needs both a builder and an action keyed "map" on the asset. It goes into
    // the body without a scroll area, so it gets the full height. If either is absent, the tab
    // takes the ordinary path and content() offers the web page.
    const bool embedded = tab == AssetPageTab::history && m_services.historyBuilder
        && std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                       [](const AssetControlAction &action) { return action.key == u"map"; });
    if (embedded) {
        QWidget *history = historyTab(this);
        m_body = history;
        history->show();
        m_bodySlot->addWidget(history);
        return;
    }
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(u"asset-page-"_s + assetPageTabName(tab));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parented before its content is made, so that the content finds the
    // theme in force.
    auto *inner = new QWidget(m_scrollArea);
    auto *column = new QVBoxLayout(inner);
    const int inset = m_inputs.wide ? 20 : 12;
    column->setContentsMargins(inset, inset, inset, inset);
    QWidget *shown = content(tab, inner);
    shown->show();
    column->addWidget(shown);
    // Takes up the spare height so that short content stays at the top.
    column->addStretch(1);
    m_scrollArea->setWidget(inner);
    m_body = m_scrollArea;
    m_bodySlot->addWidget(m_scrollArea);
    const int position = m_scroll.value(assetPageTabName(tab));
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    bar->setValue(position);
}

// Makes the content of one tab for both frames, as a child of the given parent. Call it only when
// ready().
QWidget *AssetControlAssetPage::content(AssetPageTab tab, QWidget *parent)
{
    switch (tab) {
    case AssetPageTab::overview:
        return overview(parent);
    case AssetPageTab::bluetooth:
        return bluetoothTab(parent);
    case AssetPageTab::history:
        return webOnly(u"history"_s, u"History is not available for this asset here."_s,
                       u"History"_s, parent);
    case AssetPageTab::activity:
    case AssetPageTab::insights:
        return analysisTab(tab, parent);
    case AssetPageTab::stats:
        return statsTab(parent);
    case AssetPageTab::log:
        return logTab(parent);
    case AssetPageTab::documents:
        return webOnly(u"description"_s,
                       u"Asset documents are managed on the web page for now. Open it to view, "
                       "upload or download files."_s,
                       u"Documents"_s, parent);
    }
    // Reached only for a value outside the listed tabs; callers show the result without a null
    // check, so they still get a widget.
    return new QWidget(parent);
}
