#include "app/live_map/screen/map_asset_details_panel.h"

#include "app/asset_inspector/asset_inspector_pages.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_status.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kButton = 36;
constexpr qreal kIconShare = 0.6;
constexpr int kNavigationButton = 32;
constexpr int kStatusDot = 12;
constexpr int kBluetoothMark = 16;
const QColor kFavouriteStar(0xFF, 0xCF, 0x56);

QLabel *plainLabel(QWidget *parent, const QString &name, bool wrap = true)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Platform text is shown as it stands, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

CVIconButton *iconButton(QWidget *parent, const QString &name, const QString &icon,
                         const QString &tooltip, int size)
{
    auto *button = new CVIconButton(icon, tooltip, QSize(size, size), size * kIconShare, parent);
    button->setObjectName(name);
    return button;
}

QString placeText(const LiveMapAsset &asset)
{
    if (const std::optional<QString> address = asset.address(); address && !address->isEmpty())
        return *address;
    if (const std::optional<MapPosition> &position = asset.mapPosition())
        return QString::number(position->latitude, 'f', 5) + QStringLiteral(", ")
            + QString::number(position->longitude, 'f', 5);
    return QStringLiteral("No position reported");
}

// Where a Bluetooth-only asset's position comes from.
QString receiverPlaceText(const LiveMapAsset &asset)
{
    if (!asset.locatedBeacon())
        return QStringLiteral("No receiver position available");
    const std::optional<ToolReader> &reader = asset.latestBeaconReader();
    return QStringLiteral("Location reported by ")
        + (reader && !reader->name().isEmpty() ? reader->name()
                                               : QStringLiteral("receiving asset"));
}

bool sameRecords(const QList<LiveMapAsset> &a, const QList<LiveMapAsset> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(),
        [](const LiveMapAsset &x, const LiveMapAsset &y) { return x.sharesDataWith(y); });
}

QPixmap iconPixmap(const QString &name, const QColor &colour, qreal ratio)
{
    QPixmap pixmap(QSize(18, 18) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 18, 18), name, colour, 18);
    return pixmap;
}

} // namespace

bool MapAssetDetailsContent::sameFactsAs(const MapAssetDetailsContent &other) const
{
    return asset.sharesDataWith(other.asset) && followed == other.followed
        && counterText == other.counterText && navigationLabel == other.navigationLabel
        && canPrevious == other.canPrevious && canNext == other.canNext
        && sidebarLayout == other.sidebarLayout && favourite == other.favourite
        && canEditFavourite == other.canEditFavourite && historyTabs == other.historyTabs
        && immobilisation == other.immobilisation && clientName == other.clientName
        && movement == other.movement && movementKey == other.movementKey
        && headerClient == other.headerClient && inspectorKey == other.inspectorKey
        && sameRecords(detectedAssets, other.detectedAssets) && sheetExpanded == other.sheetExpanded
        && canShare == other.canShare && cameras == other.cameras;
}

bool MapAssetDetailsContent::sameAs(const MapAssetDetailsContent &other) const
{
    return now == other.now && sameFactsAs(other);
}

void MapAssetDetailsContent::setNavigation(const MapAssetNavigation &navigation)
{
    counterText = navigation.counterText();
    navigationLabel = navigation.label();
    canPrevious = navigation.canPrevious();
    canNext = navigation.canNext();
}

MapAssetDetailsPanel::MapAssetDetailsPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("asset-details"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 14);
    column->setSpacing(8);

    // The sheet's handle: a bar to drag the sheet up and down by.
    m_handle = new QWidget(this);
    m_handle->setObjectName(QStringLiteral("asset-sheet-handle"));
    m_handle->setFixedHeight(32);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto *grip = new QWidget(m_handle);
    grip->setObjectName(QStringLiteral("asset-sheet-grip"));
    grip->setFixedSize(36, 4);
    auto *handleRow = new QHBoxLayout(m_handle);
    handleRow->setContentsMargins(0, 14, 0, 14);
    handleRow->addWidget(grip, 0, Qt::AlignCenter);
    m_handle->installEventFilter(this);
    // Beside the handle, at its right end (placed with the header).
    m_expand = new QPushButton(m_handle);
    m_expand->setObjectName(QStringLiteral("map-expand-asset-sheet"));
    m_expand->setFlat(true);
    m_expand->setCursor(Qt::PointingHandCursor);
    m_expand->setFocusPolicy(Qt::NoFocus);
    connect(m_expand, &QPushButton::clicked, this, &MapAssetDetailsPanel::sheetExpandRequested);

    // The floating panel's title bar: "Asset", the step through the fleet
    // and the close control.
    m_titleBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    auto *panelTitle = plainLabel(m_titleBar, QStringLiteral("asset-details-title"), false);
    panelTitle->setText(QStringLiteral("Asset"));
    m_navigation = new QWidget(m_titleBar);
    m_navigation->setObjectName(QStringLiteral("map-asset-steps"));
    auto *steps = new QHBoxLayout(m_navigation);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(2);
    m_previous = iconButton(m_navigation, QStringLiteral("map-previous-asset"),
                            QStringLiteral("chevron_left"),
                            QStringLiteral("Previous asset in filtered fleet"), kNavigationButton);
    m_counter = plainLabel(m_navigation, QStringLiteral("map-asset-counter"), false);
    m_counter->setAlignment(Qt::AlignCenter);
    m_next = iconButton(m_navigation, QStringLiteral("map-next-asset"),
                        QStringLiteral("chevron_right"),
                        QStringLiteral("Next asset in filtered fleet"), kNavigationButton);
    steps->addWidget(m_previous);
    steps->addWidget(m_counter, 1);
    steps->addWidget(m_next);
    m_close = iconButton(m_titleBar, QStringLiteral("asset-details-close"), QStringLiteral("close"),
                         QStringLiteral("Close asset details"), kNavigationButton);
    bar->addWidget(panelTitle, 1);
    bar->addWidget(m_navigation);
    bar->addSpacing(6);
    bar->addWidget(m_close);
    column->addWidget(m_titleBar);

    // The asset's identity and its actions.
    m_status = plainLabel(this, QStringLiteral("asset-status-indicator"), false);
    m_status->setFixedSize(kStatusDot, kStatusDot);
    m_title = plainLabel(this, QStringLiteral("asset-details-heading"));
    QFont heading = m_title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    heading.setWeight(QFont::DemiBold);
    m_title->setFont(heading);
    m_favourite = iconButton(this, QStringLiteral("asset-favourite"), QStringLiteral("star_border"),
                             QStringLiteral("Add to favourites"), kButton);
    m_follow = iconButton(this, QStringLiteral("asset-follow-toggle"),
                          QStringLiteral("gps_not_fixed"), QStringLiteral("Follow asset"), kButton);
    m_openDetails
        = iconButton(this, QStringLiteral("asset-open-details"), QStringLiteral("open_in_new"),
                     QStringLiteral("Asset details"), kButton);
    m_history = iconButton(this, QStringLiteral("asset-history"), QStringLiteral("history"),
                           QStringLiteral("Location history"), kButton);
    m_directions = iconButton(this, QStringLiteral("asset-directions"),
                              QStringLiteral("directions"), QStringLiteral("Directions"), kButton);
    m_immobiliser = iconButton(this, QStringLiteral("asset-immobiliser"), QStringLiteral("lock"),
                               QStringLiteral("Immobilisation"), kButton);
    m_share = iconButton(this, QStringLiteral("asset-share-link"), QStringLiteral("share"),
                         QStringLiteral("Share link"), kButton);
    m_share->hide();
    connect(m_share, &CVIconButton::clicked, this, &MapAssetDetailsPanel::shareRequested);
    m_headerClose
        = iconButton(this, QStringLiteral("asset-details-header-close"), QStringLiteral("close"),
                     QStringLiteral("Close asset details"), kButton);
    m_movement = new RecentMovementMenu(this);
    // The title block beside the buttons while they fit, else above them.
    auto *titleBlock = new QWidget(this);
    auto *titleColumn = new QVBoxLayout(titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_status, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_title, 1);
    titleColumn->addLayout(titleRow);
    m_client = plainLabel(titleBlock, QStringLiteral("map-asset-client"));
    m_client->setContentsMargins(kStatusDot + 8, 0, 0, 0);
    titleColumn->addWidget(m_client);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    for (CVIconButton *button : headerButtons())
        buttons->addWidget(button);
    m_header = new QBoxLayout(QBoxLayout::LeftToRight);
    m_header->setSpacing(4);
    m_header->addWidget(titleBlock, 1);
    m_header->addLayout(buttons);
    // The asset's header: its identity, its actions and the way to its
    // trips, at the top of the inspector.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("asset-details-header"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 8);
    headerColumn->setSpacing(8);
    headerColumn->addLayout(m_header);
    m_trips = new QPushButton(header);
    m_trips->setObjectName(QStringLiteral("asset-trips-and-stops"));
    m_trips->setMinimumHeight(kButton);
    m_trips->setCursor(Qt::PointingHandCursor);
    headerColumn->addWidget(m_trips);

    // The overview's parts follow the content the screen hands in, so one
    // set serves every asset; each new inspector key gets a new page
    // around them.
    m_overview = new QWidget(this);
    m_overview->setObjectName(QStringLiteral("asset-overview"));
    m_overview->hide();
    auto *overviewColumn = new QVBoxLayout(m_overview);
    overviewColumn->setContentsMargins(0, 8, 0, 4);
    overviewColumn->setSpacing(8);
    m_photo = new QLabel(m_overview);
    m_photo->setObjectName(QStringLiteral("asset-photo"));
    m_photo->setFixedSize(72, 72);
    m_photo->setAccessibleName(QStringLiteral("Asset photo"));
    m_name = plainLabel(m_overview, QStringLiteral("asset-details-name"));
    m_place = plainLabel(m_overview, QStringLiteral("asset-details-place"));
    auto *identity = new QVBoxLayout;
    identity->setSpacing(2);
    identity->addWidget(m_name);
    identity->addWidget(m_place);
    identity->addStretch(1);
    auto *photoRow = new QHBoxLayout;
    photoRow->setSpacing(10);
    photoRow->addWidget(m_photo, 0, Qt::AlignTop);
    photoRow->addLayout(identity, 1);
    overviewColumn->addLayout(photoRow);
    m_statusFact = factLabel(QStringLiteral("asset-details-status"));
    m_reportedFact = factLabel(QStringLiteral("asset-details-reported"));
    m_speedFact = factLabel(QStringLiteral("asset-details-speed"));
    m_siteFact = factLabel(QStringLiteral("asset-details-site"));
    for (QLabel *label : {m_statusFact, m_reportedFact, m_speedFact, m_siteFact})
        overviewColumn->addWidget(label);

    // The narrow layout's step through the fleet, in full.
    m_navigationRow = new QWidget(m_overview);
    auto *row = new QHBoxLayout(m_navigationRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_rowPrevious = iconButton(m_navigationRow, QStringLiteral("map-previous-asset"),
                               QStringLiteral("chevron_left"),
                               QStringLiteral("Previous asset in filtered fleet"), 48);
    m_navigationLabel = plainLabel(m_navigationRow, QStringLiteral("map-asset-navigation"));
    m_navigationLabel->setAlignment(Qt::AlignCenter);
    m_rowNext = iconButton(m_navigationRow, QStringLiteral("map-next-asset"),
                           QStringLiteral("chevron_right"),
                           QStringLiteral("Next asset in filtered fleet"), 48);
    row->addWidget(m_rowPrevious);
    row->addWidget(m_navigationLabel, 1);
    row->addWidget(m_rowNext);
    overviewColumn->addWidget(m_navigationRow);
    m_gaugesDivider = new QFrame(m_overview);
    m_gaugesDivider->setObjectName(QStringLiteral("asset-gauges-divider"));
    m_gaugesDivider->setFixedHeight(1);
    overviewColumn->addWidget(m_gaugesDivider);
    m_gauges = new QWidget(m_overview);
    m_gauges->setObjectName(QStringLiteral("live-gauges"));
    auto *gaugesColumn = new QVBoxLayout(m_gauges);
    gaugesColumn->setContentsMargins(0, 0, 0, 0);
    overviewColumn->addWidget(m_gauges);
    overviewColumn->addStretch(1);
    m_overviewColumn = overviewColumn;
    m_photoRow = photoRow;
    m_identity = identity;

    m_inspector = new NativeAssetInspector(
        header,
        [this](NativeAssetInspectorTab tab, AssetInspectorPageState *state) {
            return buildPage(tab, state);
        },
        this);
    m_inspector->setHeaderMaxHeight(220);
    m_inspector->setSheetControls(m_handle);
    column->addWidget(m_inspector, 1);
    connect(m_movement, &RecentMovementMenu::minutesChosen, this,
            &MapAssetDetailsPanel::movementChosen);
    connect(m_movement, &RecentMovementMenu::refreshRequested, this,
            &MapAssetDetailsPanel::movementRefreshRequested);
    for (CVIconButton *button : {m_close, m_headerClose})
        connect(button, &CVIconButton::clicked, this, &MapAssetDetailsPanel::closeRequested);
    for (CVIconButton *button : {m_previous, m_rowPrevious})
        connect(button, &CVIconButton::clicked, this, &MapAssetDetailsPanel::previousRequested);
    for (CVIconButton *button : {m_next, m_rowNext})
        connect(button, &CVIconButton::clicked, this, &MapAssetDetailsPanel::nextRequested);
    connect(m_follow, &CVIconButton::clicked, this, &MapAssetDetailsPanel::followToggled);
    connect(m_favourite, &CVIconButton::clicked, this, &MapAssetDetailsPanel::favouriteToggled);
    connect(m_history, &CVIconButton::clicked, this, &MapAssetDetailsPanel::historyRequested);
    connect(m_directions, &CVIconButton::clicked, this, &MapAssetDetailsPanel::directionsRequested);
    connect(m_trips, &QPushButton::clicked, this, &MapAssetDetailsPanel::tripsRequested);
    connect(m_immobiliser, &CVIconButton::clicked, this,
            &MapAssetDetailsPanel::immobilisationRequested);
    connect(m_openDetails, &CVIconButton::clicked, this,
            &MapAssetDetailsPanel::openDetailsRequested);
    setDark(false);
}

bool MapAssetDetailsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() & Qt::LeftButton)
            Q_EMIT sheetDragged(int(move->globalPosition().y()));
    }
    return QFrame::eventFilter(watched, event);
}

QLabel *MapAssetDetailsPanel::factLabel(const QString &name)
{
    QLabel *label = plainLabel(this, name);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.92);
    label->setFont(small);
    return label;
}

void MapAssetDetailsPanel::setTitleRowShown(bool shown)
{
    // A frame's header carries the title, the close button and the step
    // through the fleet; without the frame the step comes back here.
    if (shown && m_navigation->parentWidget() != m_titleBar) {
        m_navigation->setParent(m_titleBar);
        static_cast<QHBoxLayout *>(m_titleBar->layout())->insertWidget(1, m_navigation);
        m_navigation->show();
    }
    // The frame's header is dark glass in every theme.
    for (CVIconButton *button : {m_previous, m_next})
        button->setColour(shown ? ink() : QColor(Qt::white));
    m_counter->setStyleSheet(shown ? QString() : QStringLiteral("color: white;"));
    m_titleBar->setVisible(shown && (!m_shown || m_shown->sidebarLayout));
}

double MapAssetDetailsPanel::navigationWidth() const
{
    return MapAssetNavigation::preferredHeaderWidth(
        m_counter->fontMetrics().horizontalAdvance(m_counter->text()));
}

void MapAssetDetailsPanel::setContent(const MapAssetDetailsContent &content)
{
    // The screen hands the content again whenever anything it is made from
    // may have changed: only what differs is set, since re-texting labels
    // and restyling them lays the panel out again.
    const MapAssetDetailsContent *shown = m_shown ? &*m_shown : nullptr;
    m_assetId = content.asset.id();
    if (!shown || shown->sidebarLayout != content.sidebarLayout)
        setLayoutContent(content);
    if (!shown || shown->counterText != content.counterText
        || shown->navigationLabel != content.navigationLabel
        || shown->canPrevious != content.canPrevious || shown->canNext != content.canNext)
        setNavigationContent(content);
    const bool sameRecord = shown && shown->asset.sharesDataWith(content.asset);
    const bool sameFacts = sameRecord && shown->now == content.now;
    if (!sameFacts)
        setFactsContent(content);
    const bool sameActions = sameRecord && shown->followed == content.followed
        && shown->clientName == content.clientName && shown->favourite == content.favourite
        && shown->canEditFavourite == content.canEditFavourite
        && shown->historyTabs == content.historyTabs
        && shown->immobilisation == content.immobilisation && shown->canShare == content.canShare;
    if (!sameActions)
        setActionsContent(content);
    setInspectorContent(content, shown);
    if (!sameActions || shown->movement != content.movement
        || shown->sheetExpanded != content.sheetExpanded) {
        followColour();
        favouriteColour();
        placeHeader();
    }
    m_shown = content;
}

void MapAssetDetailsPanel::setLayoutContent(const MapAssetDetailsContent &content)
{
    m_titleBar->setVisible(content.sidebarLayout && m_navigation->parentWidget() == m_titleBar);
    m_handle->setVisible(!content.sidebarLayout);
    // The narrow layout's sheet scrolls the whole panel as one list.
    m_inspector->setSheetScrolling(!content.sidebarLayout);
    m_headerClose->setVisible(!content.sidebarLayout);
    m_navigationRow->setVisible(!content.sidebarLayout);
}

void MapAssetDetailsPanel::setNavigationContent(const MapAssetDetailsContent &content)
{
    m_counter->setText(content.counterText);
    for (QWidget *navigation : {static_cast<QWidget *>(m_counter), m_navigationRow}) {
        navigation->setToolTip(content.navigationLabel);
        navigation->setAccessibleName(content.navigationLabel);
    }
    m_navigationLabel->setText(content.navigationLabel);
    for (CVIconButton *button : {m_previous, m_rowPrevious})
        button->setEnabled(content.canPrevious);
    for (CVIconButton *button : {m_next, m_rowNext})
        button->setEnabled(content.canNext);
}

void MapAssetDetailsPanel::setFactsContent(const MapAssetDetailsContent &content)
{
    const LiveMapAsset &asset = content.asset;
    const LiveMapStatus status = asset.effectiveStatus(content.now);
    paintStatusMark(asset, status, mapStatusColour(mapAssetColourName(asset, content.now)).name());
    const QString title = mapAssetTitle(asset);
    m_title->setText(title);
    m_name->setText(asset.name());
    m_name->setVisible(!asset.name().isEmpty() && asset.name() != title);
    m_place->setText(asset.bluetoothOnly() ? receiverPlaceText(asset) : placeText(asset));
    delete m_beaconSummary;
    if (asset.bluetoothOnly()) {
        m_beaconSummary = new AssetBeaconSummary(asset, content.now, m_overview);
        m_overviewColumn->insertWidget(m_overviewColumn->indexOf(m_statusFact), m_beaconSummary);
    }
    m_statusFact->setText(QStringLiteral("Status: ") + liveMapStatusLabel(status));
    m_reportedFact->setText(QStringLiteral("Last report: ")
                            + FleetFreshness::age(asset.lastUpdated(), content.now));
    const std::optional<double> speed = asset.speed();
    m_speedFact->setVisible(speed.has_value());
    if (speed)
        m_speedFact->setText(QStringLiteral("Speed: ") + QString::number(qRound(*speed))
                             + QStringLiteral(" km/h"));
    const std::optional<QString> site = asset.siteName();
    m_siteFact->setVisible(site && !site->isEmpty());
    if (site)
        m_siteFact->setText(QStringLiteral("Site: ") + *site);
}

void MapAssetDetailsPanel::paintStatusMark(const LiveMapAsset &asset, LiveMapStatus status,
                                           const QString &colour)
{
    // An asset tracked only through its tags is marked by them, not by a
    // status its missing tracker cannot report.
    const bool bluetooth = asset.bluetoothOnly();
    m_status->setAccessibleName(bluetooth
                                    ? QStringLiteral("Bluetooth unit")
                                    : QStringLiteral("Status: ") + liveMapStatusLabel(status));
    const QString mark = bluetooth
        ? (m_dark ? QStringLiteral("bluetooth-dark") : QStringLiteral("bluetooth"))
        : colour;
    if (mark == m_statusMark)
        return;
    m_statusMark = mark;
    if (bluetooth) {
        m_status->setStyleSheet(QString());
        m_status->setFixedSize(kBluetoothMark, kBluetoothMark);
        m_status->setPixmap(beaconWidgets::iconPixmap(this, QStringLiteral("bluetooth"),
                                                      CV::accent(this), kBluetoothMark));
        return;
    }
    m_status->setPixmap(QPixmap());
    m_status->setFixedSize(kStatusDot, kStatusDot);
    // A style sheet set again, even the same one, polishes the label anew.
    m_status->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(colour).arg(kStatusDot / 2));
}

void MapAssetDetailsPanel::setActionsContent(const MapAssetDetailsContent &content)
{
    const LiveMapAsset &asset = content.asset;
    m_follow->setIconName(content.followed ? QStringLiteral("gps_fixed")
                                           : QStringLiteral("gps_not_fixed"));
    m_follow->setLabel(content.followed ? QStringLiteral("Stop following asset")
                                        : QStringLiteral("Follow asset"));
    m_follow->setCheckable(true);
    m_follow->setChecked(content.followed);
    m_follow->setEnabled(content.followed || asset.hasMapPosition());

    m_client->setObjectName(QStringLiteral("map-asset-client-") + asset.id());
    m_client->setVisible(content.clientName.has_value());
    m_client->setText(QStringLiteral("Client: ") + content.clientName.value_or(QString()));
    m_favourite->setIconName(content.favourite ? QStringLiteral("star")
                                               : QStringLiteral("star_border"));
    m_favourite->setLabel(content.favourite ? QStringLiteral("Remove from favourites")
                                            : QStringLiteral("Add to favourites"));
    m_favourite->setEnabled(content.canEditFavourite);
    const bool bluetoothOnly = asset.bluetoothOnly();
    m_history->setLabel(bluetoothOnly             ? QStringLiteral("Bluetooth location history")
                            : content.historyTabs ? QStringLiteral("Open history in new tab")
                                                  : QStringLiteral("Location history"));
    m_directions->setEnabled(asset.hasMapPosition());
    m_immobiliser->setVisible(content.immobilisation && !bluetoothOnly);
    m_share->setVisible(content.canShare);
    m_trips->setObjectName(bluetoothOnly ? QStringLiteral("asset-bluetooth-history")
                                         : QStringLiteral("asset-trips-and-stops"));
    // "&&": a lone ampersand would mark a shortcut letter.
    m_trips->setText(bluetoothOnly ? QStringLiteral("Bluetooth location history")
                                   : QStringLiteral("Trips && stops"));
}

void MapAssetDetailsPanel::setInspectorContent(const MapAssetDetailsContent &content,
                                               const MapAssetDetailsContent *shown)
{
    const LiveMapAsset &asset = content.asset;
    const bool bluetoothOnly = asset.bluetoothOnly();
    if (content.movementKey != m_movementKey) {
        m_movementKey = content.movementKey;
        m_movement->restart();
    }
    if (!shown || shown->movement != content.movement) {
        m_movement->setVisible(content.movement.has_value());
        if (content.movement)
            m_movement->setInputs(*content.movement);
    }
    if (!shown || shown->sheetExpanded != content.sheetExpanded) {
        m_expand->setText(content.sheetExpanded ? QStringLiteral("Show more map")
                                                : QStringLiteral("Expand details"));
        paintExpandControl(content.sheetExpanded);
    }
    const bool sameAsset = shown && shown->asset.sharesDataWith(asset);
    if (!sameAsset) {
        m_gaugesDivider->setVisible(!bluetoothOnly);
        m_gauges->setVisible(!bluetoothOnly);
    }
    const bool receiver = receiverPageWanted(asset, content.detectedAssets.size());
    const bool bluetooth = !asset.bluetoothBeacons().isEmpty() || receiver;
    const bool sameTime = shown && shown->now == content.now;
    m_pageContent = content;
    if (m_activityPage && (!sameAsset || !sameTime))
        m_activityPage->setContent(asset, content.now);
    const QString key = content.inspectorKey.isEmpty() ? asset.id() : content.inspectorKey;
    if (key != m_inspector->key() && m_overview->parentWidget() != this) {
        // Kept out of the page that the new key drops.
        m_overview->hide();
        m_overview->setParent(this);
    }
    m_inspector->setTabs(key, nativeAssetInspectorTabs(bluetooth, content.cameras));
    m_place->setVisible(!m_addressLine || m_addressLine->isHidden());
}

void MapAssetDetailsPanel::paintExpandControl(bool expanded)
{
    m_expand->setIcon(
        QIcon(iconPixmap(expanded ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                         ink(), devicePixelRatioF())));
    m_expand->adjustSize();
}

void MapAssetDetailsPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeHeader();
}

void MapAssetDetailsPanel::placeHeader()
{
    // The buttons, a gap and room for a short title, or the title goes
    // above them.
    int buttons = 0;
    for (const CVIconButton *button : headerButtons())
        buttons += button->isVisibleTo(this) ? 1 : 0;
    const int available = contentsRect().width() - layout()->contentsMargins().left()
        - layout()->contentsMargins().right();
    const bool fits = available >= buttons * m_buttonSize + 20 + 84;
    m_expand->move(m_handle->width() - m_expand->width(),
                   (m_handle->height() - m_expand->height()) / 2);
    m_header->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QList<CVIconButton *> MapAssetDetailsPanel::headerButtons() const
{
    return {m_favourite,  m_follow, m_openDetails, m_history,    m_movement,
            m_directions, m_share,  m_immobiliser, m_headerClose};
}

void MapAssetDetailsPanel::setButtonSize(int size)
{
    if (size == m_buttonSize)
        return;
    m_buttonSize = size;
    // The recent-movement menu takes its size with the next content.
    for (CVIconButton *button : headerButtons()) {
        if (button != m_movement)
            button->setExtent(size, size * kIconShare);
    }
    m_trips->setMinimumHeight(size);
    m_inspector->setCompact(size < 44);
    placeHeader();
}

void MapAssetDetailsPanel::favouriteColour()
{
    m_favourite->setColour(m_favourite->iconName() == QStringLiteral("star") ? kFavouriteStar
                                                                             : ink());
}

void MapAssetDetailsPanel::followColour()
{
    // A followed asset's toggle takes the accent colour.
    m_follow->setColour(m_follow->isChecked() ? QColor(0x2f, 0x80, 0xed) : ink());
}

QColor MapAssetDetailsPanel::ink() const
{
    return m_dark ? QColor(0xf4, 0xf6, 0xf8) : QColor(0x1d, 0x23, 0x29);
}

void MapAssetDetailsPanel::setDark(bool dark)
{
    m_dark = dark;
    setStyleSheet((dark ? QStringLiteral("#asset-details { background: rgba(35,35,35,235);"
                                         " border-radius: %1px; } QLabel { color: #f4f6f8; }"
                                         " #asset-sheet-grip { background: #8a9096;"
                                         " border-radius: 2px; } QPushButton { color: #f4f6f8;"
                                         " background: transparent; border: 1px solid #5b6167;"
                                         " border-radius: 10px; padding: 6px 12px; }")
                        : QStringLiteral("#asset-details { background: rgba(255,255,255,240);"
                                         " border-radius: %1px; } QLabel { color: #1d2329; }"
                                         " #asset-sheet-grip { background: #a7adb3;"
                                         " border-radius: 2px; } QPushButton { color: #1d2329;"
                                         " background: transparent; border: 1px solid #c4c9ce;"
                                         " border-radius: 10px; padding: 6px 12px; }"))
                      .arg(kCornerRadius));
    for (CVIconButton *button : findChildren<CVIconButton *>())
        button->setColour(ink());
    paintPhotoPlaceholder();
    paintExpandControl(m_shown && m_shown->sheetExpanded);
    if (m_shown)
        setFactsContent(*m_shown);
    m_inspector->setDark(dark);
    followColour();
    favouriteColour();
}

void MapAssetDetailsPanel::paintPhotoPlaceholder()
{
    // No photo is fetched: the placeholder stands in for every asset.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(72, 72) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_dark ? QColor(0x3a, 0x3f, 0x44) : QColor(0xe3, 0xe7, 0xeb));
    painter.drawRoundedRect(QRectF(0, 0, 72, 72), 12, 12);
    paintCVIcon(painter, QRectF(0, 0, 72, 72), QStringLiteral("image"),
                m_dark ? QColor(0x8a, 0x90, 0x96) : QColor(0x7a, 0x80, 0x86), 32);
    painter.end();
    m_photo->setPixmap(pixmap);
    m_gaugesDivider->setStyleSheet(m_dark ? QStringLiteral("background: #4a5056;")
                                          : QStringLiteral("background: #d5dade;"));
}

QRegion MapAssetDetailsPanel::surfaceRegion() const
{
    const QRect box = rect();
    return QRegion(box.adjusted(kCornerRadius, 0, -kCornerRadius, 0))
        + QRegion(box.adjusted(0, kCornerRadius, 0, -kCornerRadius));
}

bool MapAssetDetailsPanel::headerInOneRow() const
{
    return m_header->direction() == QBoxLayout::LeftToRight;
}

void MapAssetDetailsPanel::setTrackerDetails(QWidget *view)
{
    m_overviewColumn->insertWidget(m_overviewColumn->indexOf(m_navigationRow), view);
}

void MapAssetDetailsPanel::setGauges(QWidget *gauges)
{
    delete m_gaugesPanel.data();
    m_gaugesPanel = gauges;
    m_gauges->layout()->addWidget(gauges);
}

void MapAssetDetailsPanel::setPhoto(QWidget *photo)
{
    // The layout hands back the placeholder's item, which is ours to delete.
    delete m_photoRow->replaceWidget(m_photo, photo);
    m_photo->hide();
}

void MapAssetDetailsPanel::setAddressLine(QWidget *line)
{
    m_addressLine = line;
    m_identity->insertWidget(m_identity->indexOf(m_place) + 1, line);
}

void MapAssetDetailsPanel::setPageFactory(PageFactory factory)
{
    m_pageFactory = std::move(factory);
}

QWidget *MapAssetDetailsPanel::buildPage(NativeAssetInspectorTab tab,
                                         AssetInspectorPageState *state)
{
    if (tab == NativeAssetInspectorTab::overview) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_overview);
        m_overview->show();
        return page;
    }
    if (m_pageFactory) {
        if (QWidget *page = m_pageFactory(tab, state))
            return page;
    }
    if (tab == NativeAssetInspectorTab::activity) {
        auto *page = new AssetActivityPage;
        connect(page, &AssetActivityPage::historyRequested, this,
                &MapAssetDetailsPanel::historyRequested);
        if (m_pageContent)
            page->setContent(m_pageContent->asset, m_pageContent->now);
        m_activityPage = page;
        return page;
    }
    if (tab == NativeAssetInspectorTab::insights) {
        auto *page = new AssetInsightsPage;
        connect(page, &AssetInsightsPage::openDetailsRequested, this,
                &MapAssetDetailsPanel::openDetailsRequested);
        return page;
    }
    return nullptr;
}
