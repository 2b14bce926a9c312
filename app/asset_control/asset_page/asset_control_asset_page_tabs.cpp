/*
 * Builds the tabs whose content is mostly panels with their own data, choosing between a new
 * panel, one kept from an earlier build and a substitute with a link to the web page. Kept panels
 * are stored under a prefix plus the asset id, so returning to a tab finds the earlier panel while
 * another asset gets its own. The boxes around them are made anew and the kept panel is moved in.
 * Clicks and panel callbacks mostly leave as signals of the page. The activity and insights panels
 * share one pinned session.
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
#include "app/platform_data/native_history_session.h"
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

// The tabs that show other panels: Bluetooth, activity, insights, history, the log, the statistics,
// and the web-only blocks.

using namespace Qt::StringLiterals;
using namespace AssetPageViews;

namespace {

// A widget the page keeps across its builds, shown again in this one.
QWidget *shownIn(QWidget *kept, QWidget *parent)
{
    // Qt hides a widget when it gets a new parent, so show() has to come after. The move also
    // takes the panel out of its previous box, whose deletion then no longer deletes the panel.
    kept->setParent(parent);
    kept->show();
    return kept;
}

} // namespace

// Takes the place of a tab's content when it cannot be shown here; logTab uses it when there is no
// history API.
QWidget *AssetControlAssetPage::webOnly(const QString &iconName, const QString &message,
                                        const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->addWidget(icon(iconName, box, 22, CV::muted(this)), 0, Qt::AlignTop);
    QLabel *label = text(message, box, 13);
    label->setObjectName(u"asset-control-page-web-only"_s);
    row->addWidget(label, 1);
    column->addLayout(row);
    column->addWidget(openWebButton(box), 0, Qt::AlignLeft);
    return block(title, box, parent);
}

QPushButton *AssetControlAssetPage::openWebButton(QWidget *parent)
{
    auto *open = outlined(u"Open web asset page"_s, u"open_in_browser"_s,
                          AssetControlStyle::link(this), parent);
    open->setObjectName(u"asset-control-page-open-web"_s);
    // Disabled while a web page is being opened, so another click cannot repeat the request. The
    // state is read at build time and needs a new build to change.
    open->setEnabled(!m_inputs.openingWeb);
    // The path is fixed when the button is built, so a click opens the asset it was made for even
    // if the inputs have since moved on to another.
    const QString path = kWebAssetPage + m_inputs.detail->asset.id;
    connect(open, &QPushButton::clicked, this, [this, path] { Q_EMIT openWebRequested(path); });
    return open;
}

// Unlike webOnly this returns a bare box without a titled block. The section name begins the
// sentence, so it must be passed as a capitalised display name.
QWidget *AssetControlAssetPage::sectionUnavailable(const QString &section, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-section-unavailable"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        text(section + u" is available from the full asset page for this subscription."_s, box, 12,
             true));
    column->addWidget(openWebButton(box), 0, Qt::AlignLeft);
    return box;
}

// Builds the history once per asset and then reuses it. The builder is called without a test, so
// historyBuilder must be set before this tab is shown.
QWidget *AssetControlAssetPage::historyTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const QString key = u"asset-page-history-"_s + asset.id;
    if (QWidget *existing = kept(key))
        return shownIn(existing, parent);
    QWidget *history = m_services.historyBuilder(asset, parent);
    history->setObjectName(key);
    return keep(key, history);
}

namespace {

// The pointer is a by-value parameter, so it is copied into the coroutine frame and stays valid
// after the lambda that made the call has returned.
QCoro::Task<std::optional<QString>> readPlatformSession(QPointer<LiveMapApi> api)
{
    // A QPointer becomes null when its object is destroyed, which is how a closed API is noticed.
    // The exception surfaces where the task is awaited, not where this function is called.
    if (!api)
        throw LiveMapStateException(u"Live map API is closed."_s);
    const QString session = co_await api->readSession();
    co_return std::optional<QString>(session);
}

} // namespace

// Made on first use and then shared. It dereferences m_services.api, so callers must test that
// first, as analysisTab does.
std::shared_ptr<NativeHistorySession> AssetControlAssetPage::analysisSession()
{
    // One pin for the page's analysis panels: a result they keep while
    // their tab is hidden shows again only under the same session.
    if (!m_analysisSession) {
        // The shared session can outlive the API object, so it holds a QPointer that is checked on
        // each read instead of a plain pointer.
        const QPointer<LiveMapApi> api(&m_services.api->platform());
        m_analysisSession = std::make_shared<NativeHistorySession>(
            [api] { return readPlatformSession(api); }, std::function<bool()>());
    }
    return m_analysisSession;
}

// Any tab other than activity gets the insights panel; statsTab relies on this when it passes
// stats to place insights below its own panel.
QWidget *AssetControlAssetPage::analysisTab(AssetPageTab tab, QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const bool activity = tab == AssetPageTab::activity;
    // Both panels need the API and an active subscription; without either the user gets a link to
    // the web page instead.
    if (!m_services.api || asset.status != AssetControlStatus::active)
        return sectionUnavailable(activity ? u"Activity"_s : u"Insights"_s, parent);
    const QString key = (activity ? u"asset-activity-"_s : u"asset-insights-"_s) + asset.id;
    // Only a panel created below receives this context; a kept one goes on with the context it was
    // built with. The state of the page being filled takes precedence over the panel's own state.
    AssetInspectorPageContext context {
        .api = &m_services.api->platform(),
        .asset = LiveMapAsset::fromJson(asset.id, asset.snapshot()),
        .expectedWebsiteUserId = m_services.api->websiteUserId(),
        .onError = m_services.onAnalysisError,
        .pinnedSession = analysisSession(),
        .state = m_fillingState ? m_fillingState : m_panelState,
    };
    if (QWidget *existing = kept(key))
        return shownIn(existing, parent);
    if (!activity)
        return keep(key, new NativeAssetInsightsPanel(context, parent));
    auto *panel = new NativeAssetActivityPanel(context, parent);
    // Connected only when the panel is created. Repeating this for a kept panel would make the
    // page emit its signal several times for one request.
    connect(panel, &NativeAssetActivityPanel::openHistoryRequested, this,
            &AssetControlAssetPage::openHistoryRequested);
    connect(panel, &NativeAssetActivityPanel::openPrestartRequested, this,
            &AssetControlAssetPage::openRecordedPrestartRequested);
    return keep(key, panel);
}

// Has two independent parts, one for beacons attached to the asset and one for an asset that reads
// beacons itself. An asset may show both, one or, like a page without an API, an empty widget.
QWidget *AssetControlAssetPage::bluetoothTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    if (!m_services.api)
        return new QWidget(parent);
    // The client id is merged into the snapshot so that the panels below find it in the asset
    // data; an asset without a client gets an empty string.
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot())
                                  .merge({{u"client_id"_s, asset.clientId.value_or(QString())}});
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!live.bluetoothBeacons().isEmpty()) {
        AssetBeaconDetailsInputs inputs {.asset = live};
        inputs.api = &m_services.api->platform();
        inputs.clientId = asset.clientId;
        // The position is ignored: a click on a point just requests the map action for the asset.
        inputs.onFocusPoint = [this](const MapPosition &) { Q_EMIT actionRequested(u"map"_s); };
        column->addWidget(new AssetBeaconDetails(inputs, box));
        // The location history is offered only when the asset's actions include the map, even
        // though the click requests a different action key.
        const bool map
            = std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                          [](const AssetControlAction &action) { return action.key == u"map"; });
        if (map) {
            auto *history = outlined(u"Bluetooth location history"_s, u"history"_s,
                                     AssetControlStyle::link(this), box);
            history->setObjectName(u"asset-control-bluetooth-history"_s);
            connect(history, &QPushButton::clicked, this,
                    [this] { Q_EMIT actionRequested(u"bluetooth-history"_s); });
            column->addWidget(history, 0, Qt::AlignLeft);
        }
    }
    // An asset that cannot read beacons now but did so earlier still gets this part, so its past
    // detections remain reachable.
    if (live.bluetoothReaderCapable() || live.bluetoothReaderHasHistory()) {
        ReceiverBluetoothAssetsInputs receiver {.receiver = live};
        receiver.api = &m_services.api->platform();
        receiver.onOpen
            = [this](const QString &assetId, const QString &, const std::optional<MapPosition> &) {
                  Q_EMIT selectRequested(assetId);
              };
        auto *detected = new ReceiverBluetoothAssets(receiver, box);
        // It reads while its page is on screen, and stops while hidden.
        AssetInspectorPageState *state = m_fillingState ? m_fillingState : m_panelState;
        // The current state is set by hand first because activeChanged reports only later changes.
        // The connection ends when this panel is destroyed, which matters because a new one is
        // made on every build.
        detected->setTickerEnabled(state->active());
        connect(state, &AssetInspectorPageState::activeChanged, detected,
                &ReceiverBluetoothAssets::setTickerEnabled);
        column->addWidget(detected);
        const QString key = u"asset-discoveries-"_s + asset.id;
        // Unlike the detected list above, this panel is kept, so a rebuild does not discard what
        // it holds.
        QWidget *discoveries = kept(key);
        if (!discoveries) {
            BeaconDiscoveriesInputs inputs;
            inputs.api = &m_services.api->platform();
            inputs.receiverId = asset.id;
            inputs.clientId = asset.clientId;
            inputs.enrollment = m_services.api->beaconEnrollment();
            // The callback can run long after this build, so it captures a copy of the id and not
            // the reference to the asset.
            const QString assetId = asset.id;
            inputs.onRegistered = [this, assetId] { Q_EMIT reinitialiseRequested(assetId); };
            discoveries = keep(key, new BeaconDiscoveries(inputs, box));
        }
        column->addWidget(shownIn(discoveries, box));
    }
    return box;
}

// Shows a two-way switch above the panel for the chosen kind. The switch is rebuilt each time,
// which is how its highlight follows m_logKind.
QWidget *AssetControlAssetPage::logTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    if (!m_services.historyApi)
        return webOnly(u"receipt_long"_s,
                       u"Change history and the device log are on the web page."_s, u"Log"_s,
                       parent);
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *segments = new QWidget(box);
    segments->setObjectName(u"asset-control-page-log-kind"_s);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<AssetControlHistoryKind, std::pair<QString, QString>> kinds[] = {
        {AssetControlHistoryKind::changes, {u"Changes"_s, u"edit_note"_s}},
        {AssetControlHistoryKind::deviceLog, {u"Device log"_s, u"sensors"_s}},
    };
    const QColor link = AssetControlStyle::link(this);
    for (const auto &[kind, look] : kinds) {
        const bool chosen = kind == m_logKind;
        auto *segment = new QPushButton(look.first, segments);
        segment->setObjectName(
            u"asset-control-page-log-"_s
            + (kind == AssetControlHistoryKind::changes ? u"changes"_s : u"device"_s));
        segment->setIcon(AssetControlStyle::buttonIcon(look.second, chosen ? Qt::white : link));
        segment->setStyleSheet(
            u"QPushButton { color: %1; background: %2; border: 1px solid %3;"
            " padding: 6px 14px; }"_s.arg(chosen ? u"white"_s : link.name(),
                                          chosen ? CV::brand().name() : u"transparent"_s,
                                          rgba(link, 0.5)));
        // The click handler outlives the loop and its local array, so it needs its own copy of the
        // kind.
        const AssetControlHistoryKind picked = kind;
        connect(segment, &QPushButton::clicked, this, [this, picked] { setLogKind(picked); });
        row->addWidget(segment);
    }
    row->addStretch(1);
    column->addWidget(segments);

    // The kind is part of the key, so changes and device log keep separate panels and switching
    // back finds the earlier one. Asset 42 uses "page-log-42-changes" and "page-log-42-deviceLog".
    const QString key = u"page-log-"_s + asset.id + u'-'
        + (m_logKind == AssetControlHistoryKind::changes ? u"changes"_s : u"deviceLog"_s);
    QWidget *panel = kept(key);
    if (!panel) {
        NativeAssetControlHistoryPanel::Inputs inputs;
        inputs.api = m_services.historyApi;
        inputs.assetId = asset.id;
        inputs.clientId = asset.clientId;
        inputs.kind = m_logKind;
        inputs.scrollable = false;
        const QString assetId = asset.id;
        // The session handler sees the error first and ends the matter by returning true. Of what
        // remains, only a 403 is acted on, for the asset the panel was built for, which may no
        // longer be the one on the page.
        inputs.onError = [this, assetId](const AssetControlException &error) {
            if (m_services.onSessionError && m_services.onSessionError(error))
                return;
            if (error.statusCode() == 403)
                logRefused(assetId);
        };
        inputs.onOpenAssetPage
            = [this, assetId] { Q_EMIT openWebRequested(kWebAssetPage + assetId); };
        panel = keep(key, new NativeAssetControlHistoryPanel(inputs, box));
        panel->setObjectName(key);
    }
    column->addWidget(shownIn(panel, box));
    return box;
}

// With an API the statistics panel is shown and the summary serves as its fallback; without one
// the summary is shown directly. The insights part, or its substitute, follows in both cases.
QWidget *AssetControlAssetPage::statsTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    if (m_services.api) {
        const QString key = u"asset-stats-"_s + asset.id;
        QWidget *panel = kept(key);
        if (!panel) {
            AssetStatsPanel::Inputs inputs;
            inputs.api = m_services.api;
            inputs.assetId = asset.id;
            inputs.onOpenWeb = [this](const QString &path) { Q_EMIT openWebRequested(path); };
            inputs.onSessionError = m_services.onSessionError;
            // Runs when the panel asks for it, so the summary is built from the inputs of that
            // moment and not those of the panel's creation.
            inputs.fallback = [this](QWidget *host) { return statsSummary(host); };
            panel = keep(key, new AssetStatsPanel(inputs, box));
            panel->setObjectName(key);
        }
        column->addWidget(shownIn(panel, box));
    } else {
        column->addWidget(statsSummary(box));
    }
    column->addWidget(analysisTab(AssetPageTab::stats, box));
    return box;
}

// Needs no API, only the inputs and the cached pre-start. The parent must not be null, since its
// width is read.
QWidget *AssetControlAssetPage::statsSummary(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    const QDateTime now = m_inputs.header.now;
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-stats-summary"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // A parent that has not been laid out yet reports a small default width, so the page width
    // less 40 is used when it is larger.
    const double width = std::max(parent->width(), this->width() - 40);
    const int columns = assetPageStatColumns(width);
    QList<QWidget *> cards;
    for (const AssetPageStat &stat : assetPageStats(asset, live, now))
        cards.append(statCard(stat, box));
    // Comes after the other cards and may start the pre-start fetch, whose answer later rebuilds
    // the page.
    cards.append(prestartStat(box));
    // Fills the grid row by row: with three columns the fifth card has at = 4 and lands in row 1,
    // column 1.
    for (int at = 0; at < cards.size(); ++at)
        grid->addWidget(cards[at], at / columns, at % columns);
    column->addLayout(grid);
    column->addWidget(notice({u"open_in_browser"_s, u"More on the web page"_s,
                              u"Driver behaviour, CANbus faults, speeding and service "
                              "notifications are on the web asset page for now."_s,
                              AssetControlStyle::link(this)},
                             box));
    return box;
}
