/*
 * Builds the overview content of an asset page from the page's current inputs, as a new tree of
 * widgets for each build. The inspector gets a row of small chips and a link to the full page,
 * while the full page gets map, photo, status, telematics, gauge and pre-start cards; readings,
 * site, tracker and specifications follow in both. The pre-start record is fetched by a coroutine
 * and cached by asset id, so a first build can show a waiting text and the arriving answer causes
 * another build. The map and the gauge panel are held by key and moved into the new tree.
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

// The overview: notices, the page cards or the glance, readings, site and tracker, specifications
// and the latest pre-start.

using namespace Qt::StringLiterals;
using namespace AssetPageViews;

// Hands back the cached answer for an asset and starts the fetch on the first request for it, so
// building a widget can launch a load. A failed answer is cached like a good one and is not
// fetched again while its entry stays in the map.
AssetPagePrestart AssetControlAssetPage::prestartFor(const QString &assetId)
{
    if (!m_prestarts.contains(assetId)) {
        // With no fetch service the answer is settled at once as loaded without a record, so the
        // block falls back on the tracker's status instead of waiting.
        if (!m_services.latestPrestart) {
            m_prestarts.insert(assetId, {AssetPagePrestart::State::loaded, std::nullopt});
        } else {
            // The entry must exist before the load starts, because loadPrestart drops its result
            // when the id has no entry. It also keeps a second build from starting another fetch
            // while the first is pending.
            m_prestarts.insert(assetId, {});
            loadPrestart(assetId);
        }
    }
    // Looks the id up again because a coroutine runs in its caller until it first suspends, so the
    // load may already have replaced the entry.
    return m_prestarts.value(assetId);
}

// The id is taken by value because the coroutine goes on after its caller has returned, when a
// reference to the caller's string could dangle.
QCoro::Task<void> AssetControlAssetPage::loadPrestart(QString assetId)
{
    // This copy of the shared flag lives in the coroutine frame, so it can still be read after the
    // await even if the page has been destroyed meanwhile.
    const std::shared_ptr<bool> alive = m_alive;
    // Starts as failed and is overwritten only when the await returns normally, so a caught
    // exception leaves the failed state in place.
    AssetPagePrestart result {AssetPagePrestart::State::failed, std::nullopt};
    try {
        std::optional<QJsonObject> record = co_await m_services.latestPrestart(assetId);
        result = {AssetPagePrestart::State::loaded, std::move(record)};
    } catch (const std::exception &) { }
    // The flag is tested first because m_prestarts belongs to the page and must not be touched
    // once the page is gone. An id that has left the map no longer wants its answer, and inserting
    // it would bring back a dropped entry.
    if (!*alive || !m_prestarts.contains(assetId))
        co_return;
    m_prestarts.insert(assetId, result);
    // With m_inspector set just the overview tab is refilled, otherwise the whole content is
    // rebuilt. Either way the builders then find the stored answer, so they do not fetch again.
    if (m_inspector)
        fillInspectorPage(NativeAssetInspectorTab::overview);
    else
        rebuildContent();
}

// Reads the same cache as prestartBlock, so the statistics card and the overview block agree and
// cost one fetch between them.
QWidget *AssetControlAssetPage::prestartStat(QWidget *parent)
{
    const QString id = m_inputs.detail->asset.id;
    return statCard(assetPagePrestartStat(prestartFor(id), m_inputs.header.now), parent);
}

// Shows a waiting line while loading, then the verdict on the latest record or, without a record,
// a verdict drawn from the asset's live status.
QWidget *AssetControlAssetPage::prestartBlock(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const AssetPagePrestart prestart = prestartFor(asset.id);
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-latest-prestart-"_s + asset.id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (prestart.state == AssetPagePrestart::State::loading) {
        column->addWidget(text(u"Checking the latest pre-start…"_s, box, 12, true));
        return block(u"Latest pre-start"_s, box, parent);
    }
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    // The live status stands in both when the asset has no record and when the fetch failed; the
    // note further down is what tells the user about a failure.
    const AssetPageVerdict verdict = prestart.record ? assetPagePrestartVerdict(*prestart.record)
                                                     : assetPagePrestartStateVerdict(live.status());
    // A verdict without a colour gets a muted badge, while its title keeps the default text colour
    // because the later test looks at the optional itself.
    const QColor shade = verdict.colour.value_or(CV::muted(this));
    const QColor readable = AssetControlStyle::readable(shade, this);
    auto *row = new QHBoxLayout;
    QLabel *badge = icon(verdict.icon, box, 19, readable);
    // The style's radius of 17 is half of this 34 pixel side, which makes the badge a circle, so
    // the two must change together.
    badge->setFixedSize(34, 34);
    badge->setStyleSheet(u"background: %1; border-radius: 17px;"_s.arg(rgba(shade, 0.12)));
    row->addWidget(badge);
    QLabel *title = text(verdict.text, box, 14, false, QFont::DemiBold);
    title->setObjectName(u"asset-control-latest-prestart"_s);
    if (verdict.colour)
        colour(title, readable);
    row->addWidget(title, 1);
    column->addLayout(row);
    if (prestart.record) {
        QStringList line;
        // The operator's name and the start time may each be missing from the record. Those
        // present are joined with a dot, and with neither no line is added.
        const QString operatorName = prestart.record->value(u"operator_name").toString().trimmed();
        if (!operatorName.isEmpty())
            line.append(operatorName);
        if (const auto start = assetPagePrestartStart(*prestart.record)) {
            line.append(assetPageTimestamp(*start) + u" ("_s
                        + assetControlAgo(*start, m_inputs.header.now) + u")"_s);
        }
        if (!line.isEmpty())
            column->addWidget(text(line.join(u" · "_s), box, 12, true));
    } else if (prestart.state == AssetPagePrestart::State::failed) {
        column->addWidget(text(u"Pre-start history is unavailable right now; showing what the "
                               "tracker reports."_s,
                               box, 11.5, true));
    }
    // The button depends on the actions listed for this asset, so it appears only where the action
    // its click requests is on offer.
    const bool canOpen
        = std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                      [](const AssetControlAction &action) { return action.key == u"prestart"; });
    if (canOpen) {
        auto *open
            = outlined(u"Open pre-starts"_s, u"checklist"_s, AssetControlStyle::link(this), box);
        open->setObjectName(u"asset-control-open-prestarts"_s);
        connect(open, &QPushButton::clicked, this,
                [this] { Q_EMIT actionRequested(u"prestart"_s); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    return block(u"Latest pre-start"_s, box, parent);
}

// The detail is dereferenced without a test, so the inputs must hold one before this is called.
// The order of the steps below is the order on screen.
QWidget *AssetControlAssetPage::overview(QWidget *parent)
{
    const AssetControlDetail &detail = *m_inputs.detail;
    const AssetControlAsset &asset = detail.asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    const QDateTime now = m_inputs.header.now;
    // The usable width is the page width less 40 when wide or 24 otherwise, and at least 320: a
    // wide page of 1000 gives 960, a narrow one of 300 gives 320. The page is measured because the
    // new box has not been laid out yet.
    const double width = std::max(320, this->width() - (m_inputs.wide ? 40 : 24));
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-overview"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    for (const AssetPageNotice &one : assetPageNotices(asset, live, now))
        column->addWidget(notice(one, box));
    // The glance is one widget, added here; pageCards adds several rows and therefore gets the
    // column itself.
    if (m_services.inspector)
        column->addWidget(glance(live, box));
    else
        pageCards(detail, live, width, box, column);

    // Readings.
    const std::pair<QString, QString> readingRows[] = {
        {u"engine_hours"_s, u"Engine hours"_s},
        {u"odometer_km"_s, u"Odometer"_s},
        {u"fuel_percent"_s, u"Fuel level"_s},
        {u"supply_voltage"_s, u"Supply voltage"_s},
    };
    auto *readings = new QWidget(box);
    auto *grid = new QGridLayout(readings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // Four tiles in a row need a width of at least 672, since 672 - 32 = 640; below that there are
    // two.
    const int perRow = width - 32 >= 640 ? 4 : 2;
    // Counts the tiles placed, not the rows visited, so a skipped reading leaves no gap. With two
    // per row the third tile has at = 2 and lands in row 1, column 0.
    int at = 0;
    for (const auto &[key, label] : readingRows) {
        // A reading may be absent, or present without a value. Both count as not valued, which
        // gives a dash on the full page and no tile in the inspector.
        const std::optional<AssetControlReading> reading = detail.reading(key);
        const bool valued = reading && reading->value;
        // The inspector lists only what has a value and the header does not
        // already show as a stored total.
        const bool inHeader = (key == u"engine_hours" && asset.engineHours)
            || (key == u"odometer_km" && asset.odometer);
        if (m_services.inspector && (!valued || inHeader))
            continue;
        auto *tile = new QFrame(readings);
        tile->setObjectName(u"asset-control-reading-"_s + key);
        const QColor shade = valued ? AssetControlStyle::link(this) : CV::muted(this);
        tile->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius:"
                            " 10px; }"_s.arg(tile->objectName(), rgba(shade, valued ? 0.07 : 0.04),
                                             rgba(shade, 0.18)));
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->addWidget(text(label, tile, 12, true, QFont::Medium));
        QLabel *value
            = text(valued ? assetControlNumber(reading->value) + u' ' + reading->unit : u"—"_s,
                   tile, 21, false, QFont::Bold);
        colour(value, shade);
        tileColumn->addWidget(value);
        QString footer = u"Not available"_s;
        if (valued) {
            // A value without an observation time is labelled as a stored one instead of being
            // given a date.
            footer = reading->observedAt ? assetPageTimestamp(*reading->observedAt)
                                         : u"Stored meter / reading"_s;
        }
        tileColumn->addWidget(text(footer, tile, 11, true));
        grid->addWidget(tile, at / perRow, at % perRow);
        ++at;
    }
    // In the inspector all the readings may have been skipped. The empty widget is already a child
    // of box, so it has to be deleted; merely leaving it out of the layout would keep it there.
    if (at > 0)
        column->addWidget(block(u"Readings"_s, readings, box));
    else
        delete readings;

    // Site and tracker.
    QList<std::tuple<QString, QString, QString>> site {
        {u"location_on"_s, u"Site"_s,
         asset.siteName.isEmpty() ? u"No site allocated"_s : asset.siteName}};
    if (!asset.customerName.isEmpty())
        site.append({u"folder"_s, u"Customer"_s, asset.customerName});
    if (!asset.clientName.isEmpty())
        site.append({u"business"_s, u"Client"_s, asset.clientName});
    // A missing address and an empty one are treated alike: the row is left out instead of showing
    // a blank.
    if (const auto address = live.address(); address && !address->isEmpty())
        site.append({u"my_location"_s, u"Last reported location"_s, *address});
    QStringList categories;
    for (const AssetControlCategory &category : asset.categories)
        categories.append(category.name);
    // These three rows are present for all assets, with a fallback text where a value is empty;
    // the rows appended after them appear only when they have something to show.
    QList<std::tuple<QString, QString, QString>> tracker {
        {u"sensors"_s, u"Tracker"_s,
         asset.trackerLabel.isEmpty() ? u"Not assigned"_s : asset.trackerLabel},
        {u"memory"_s, u"Serial"_s,
         asset.serialNumber.isEmpty() ? u"Not available"_s : asset.serialNumber},
        {u"verified"_s, u"Subscription"_s, asset.statusLabel()},
    };
    if (!categories.isEmpty())
        tracker.append({u"sell"_s, u"Categories"_s, categories.join(u", "_s)});
    // The time a report was received and the time on the device's record are separate values, so
    // each has its own row and either may be absent.
    if (live.lastUpdated())
        tracker.append(
            {u"schedule"_s, u"Last report received"_s, assetPageTimestamp(*live.lastUpdated())});
    if (live.recordTime())
        tracker.append({u"history_toggle_off"_s, u"Device record time"_s,
                        assetPageTimestamp(*live.recordTime())});
    column->addWidget(pair(block(u"Site allocation"_s, facts(site, box), box),
                           block(u"Tracker & subscription"_s, facts(tracker, box), box), 1, width,
                           box));

    const QList<QPair<QString, QString>> specifications = asset.specifications();
    if (!specifications.isEmpty()) {
        QList<std::tuple<QString, QString, QString>> rows;
        for (const auto &[label, value] : specifications)
            rows.append({QString(), label, value});
        column->addWidget(block(u"Asset specifications"_s, facts(rows, box), box));
    }
    if (m_services.inspector)
        column->addWidget(openPageLink(box), 0, Qt::AlignLeft);
    return box;
}

// Fills the caller's column directly instead of returning a widget, so the order of the calls is
// the order of the cards. The map and gauge panel are looked up under keys that contain the asset
// id, so one asset never picks up another's.
void AssetControlAssetPage::pageCards(const AssetControlDetail &detail, const LiveMapAsset &live,
                                      double width, QWidget *box, QVBoxLayout *column)
{
    const AssetControlAsset &asset = detail.asset;
    const QDateTime now = m_inputs.header.now;
    const QString mapKey = u"asset-location-"_s + asset.id;
    // The cast is unchecked, so no other type of widget may be kept under this key. A map found
    // here is given the current asset data instead of being built again.
    auto *map = static_cast<AssetControlLocationMap *>(kept(mapKey));
    if (map) {
        map->setParent(box);
        map->setAsset(live);
    } else {
        map = new AssetControlLocationMap(live,
                                          m_services.api ? &m_services.api->platform() : nullptr,
                                          AssetControlStyle::link(this), box);
        map->setObjectName(mapKey);
        keep(mapKey, map);
    }
    map->setFixedHeight(220);
    // Qt hides a widget when its parent is changed, so a reused map would stay invisible without
    // this call.
    map->show();
    auto *location = new QWidget(box);
    auto *locationColumn = new QVBoxLayout(location);
    locationColumn->setContentsMargins(0, 0, 0, 0);
    locationColumn->addWidget(map);
    QStringList fix;
    if (live.lastUpdated())
        fix.append(u"Last fix "_s + assetPageTimestamp(*live.lastUpdated()));
    if (const auto address = live.address(); address && !address->isEmpty())
        fix.append(*address);
    if (!fix.isEmpty())
        locationColumn->addWidget(text(fix.join(u" · "_s), location, 11.5, true));
    // The panel's width: a third of the row beside the map, else the row;
    // the photo takes it less its margins, from 80 to 260.
    const double panel = (width >= 760 ? (width - 15) / 3 : width) - 32;
    // For a width of 960 the panel is 945 / 3 - 32 = 283, and 283 - 24 gives a photo side of 259.
    // For 320 the cards take the full row, so 320 - 32 - 24 = 264 is cut to 260.
    const int side = int(std::clamp(std::min(panel - 24, 266.0), 80.0, 260.0));
    auto *photo = new AssetPhoto(side, true, u"local_shipping"_s, box);
    photo->setDark(CV::of(this) != CVTheme::light);
    // Without an API object no image URL is passed, even if the asset has one.
    photo->setPhoto(m_services.api ? live.imageUrl() : std::nullopt, m_services.origin,
                    assetControlAssetTitle(asset));
    auto *images = new QFrame(box);
    images->setObjectName(u"asset-control-images"_s);
    images->setFixedHeight(290);
    images->setStyleSheet(
        u"QFrame#asset-control-images { background: %1; border-radius: 10px; }"_s.arg(
            CV::field(this).name()));
    auto *imagesColumn = new QVBoxLayout(images);
    imagesColumn->addWidget(photo, 0, Qt::AlignCenter);
    column->addWidget(pair(block(u"Live location"_s, location, box),
                           block(u"Images"_s, images, box), 2, width, box));

    // The tracker's status, judged at the page's own time, is used only for an active
    // subscription. In other cases the subscription label takes its place, so old tracker data is
    // not presented as a live state.
    const QString liveState = asset.status == AssetControlStatus::active
        ? liveMapStatusLabel(live.effectiveStatus(now))
        : asset.statusLabel();
    column->addWidget(pair(
        block(u"Status"_s,
              facts({{u"monitor_heart"_s, u"Live state"_s, liveState},
                     {u"power_settings_new"_s, u"Ignition"_s,
                      mapFleetColumnText(live, u"ignition"_s)},
                     {u"directions_car"_s, u"Movement"_s, mapFleetColumnText(live, u"movement"_s)},
                     {u"bolt"_s, u"External voltage"_s, mapFleetColumnText(live, u"voltage"_s)}},
                    box),
              box),
        block(u"Telematics"_s,
              facts({{u"schedule"_s, u"Last update"_s,
                      live.lastUpdated() ? assetPageTimestamp(*live.lastUpdated()) : u"—"_s},
                     {QString(), u"Speed"_s, mapFleetColumnText(live, u"speed"_s)},
                     {QString(), u"Heading"_s, mapFleetColumnText(live, u"heading"_s)},
                     {QString(), u"GPS"_s, mapFleetColumnText(live, u"gps"_s)},
                     {QString(), u"Battery"_s, mapFleetColumnText(live, u"battery"_s)},
                     {QString(), u"Signal"_s, mapFleetColumnText(live, u"signal"_s)}},
                    box),
              box),
        1, width, box));

    // The whole card depends on the API object because the panel's builder needs its platform,
    // although the chips are worked out from the asset data alone.
    if (m_services.api) {
        auto *gauges = new QWidget(box);
        auto *gaugesColumn = new QVBoxLayout(gauges);
        gaugesColumn->setContentsMargins(0, 0, 0, 0);
        auto *chips = new QWidget(gauges);
        auto *wrap = new CVWrapLayout(6, 6, chips);
        for (const AssetPageGaugeChip &chip : assetPageGaugeChips(live, now)) {
            const QColor shade = chip.colour.value_or(CV::muted(this));
            QLabel *label = text(chip.label + u' ' + chip.value, chips, 12, false, QFont::DemiBold);
            label->setObjectName(u"asset-control-gauges-chip-"_s + chip.id);
            label->setStyleSheet(
                u"QLabel { background: %1; border: 1px solid %2; border-radius: 12px;"
                " padding: 3px 10px; color: %3; }"_s.arg(
                    rgba(shade, 0.1), rgba(shade, 0.3),
                    AssetControlStyle::readable(shade, this).name()));
            label->setWordWrap(false);
            wrap->addWidget(label);
        }
        gaugesColumn->addWidget(chips);
        // The live panel outlives a rebuild of the overview: it keeps its
        // stream and the readings it loaded while the asset stays.
        const QString panelKey = u"asset-gauges-"_s + asset.id;
        QWidget *panel = kept(panelKey);
        // The builder is optional and runs only when no panel is kept. With neither, the card
        // holds just the chips.
        if (!panel && m_services.gaugesBuilder)
            panel = keep(panelKey,
                         m_services.gaugesBuilder(m_services.api->platform(), live, gauges));
        if (panel) {
            // This changes nothing for a panel just built. A kept one is moved out of the earlier
            // tree, and show() then undoes the hiding that comes with a new parent.
            panel->setParent(gauges);
            panel->show();
            gaugesColumn->addWidget(panel);
        }
        column->addWidget(block(u"Gauges"_s, gauges, box));
    }
    column->addWidget(prestartBlock(box));
}

// An asset whose subscription is not active gets an empty box instead of a null pointer, so the
// caller can add the result without a test. Values that are not known get no chip.
QWidget *AssetControlAssetPage::glance(const LiveMapAsset &live, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-glance"_s);
    auto *wrap = new CVWrapLayout(8, 8, box);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.detail->asset.status != AssetControlStatus::active)
        return box;
    const QColor muted = CV::muted(this);
    // Captures locals by reference, so it must not be stored or connected to a signal; it is
    // called only before this method returns.
    const auto chip = [&](const QString &kind, const QString &iconName, const QString &label,
                          const QColor &shade) {
        auto *pill = new QFrame(box);
        pill->setObjectName(u"asset-control-glance-"_s + kind);
        pill->setStyleSheet(
            u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius:"
            " 12px; }"_s.arg(pill->objectName(), rgba(shade, 0.1), rgba(shade, 0.25)));
        auto *row = new QHBoxLayout(pill);
        row->setContentsMargins(8, 3, 10, 3);
        row->setSpacing(4);
        const QColor readable = AssetControlStyle::readable(shade, this);
        row->addWidget(icon(iconName, pill, 14, readable));
        QLabel *value = text(label, pill, 12, false, QFont::DemiBold);
        value->setWordWrap(false);
        // Muted chips take the normal ink colour for their text so that it stays legible, while
        // coloured chips use the same shade for text and icon.
        colour(value, shade == muted ? CV::ink(this) : readable);
        row->addWidget(value);
        wrap->addWidget(pill);
    };
    const QString ignition = mapFleetColumnText(live, u"ignition"_s);
    // The tests here compare display text, so they depend on the exact wording of
    // mapFleetColumnText: the dash for no value, "On" and "Moving". A change of wording there must
    // be matched here.
    if (ignition != u"—")
        chip(u"ignition"_s, u"power_settings_new"_s, u"Ignition "_s + ignition,
             ignition == u"On" ? AssetPageColours::kGreen : muted);
    // Any text other than "Moving" and the dash is shown as "Parked", whatever it says.
    const QString movement = mapFleetColumnText(live, u"movement"_s);
    if (movement == u"Moving")
        chip(u"movement"_s, u"directions_car"_s, u"Moving"_s, CV::brand());
    else if (movement != u"—")
        chip(u"movement"_s, u"local_parking"_s, u"Parked"_s, muted);
    const QString speed = mapFleetColumnText(live, u"speed"_s);
    if (speed != u"—")
        chip(u"speed"_s, u"speed"_s, speed,
             AssetControlStyle::readable(QColor(0x4F, 0x57, 0xCF), this));
    // The age is measured against the time in the inputs, so the label stays as it is until the
    // next build.
    if (live.lastUpdated())
        chip(u"heard"_s, u"schedule"_s, assetControlAgo(*live.lastUpdated(), m_inputs.header.now),
             muted);
    return box;
}

// The click only emits an action key; opening the page is left to whoever handles actionRequested.
QWidget *AssetControlAssetPage::openPageLink(QWidget *parent)
{
    auto *open = new QPushButton(
        AssetControlStyle::buttonIcon(u"open_in_full"_s, AssetControlStyle::link(this)),
        u"Open full asset page"_s, parent);
    open->setObjectName(u"asset-control-open-page-link"_s);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(u"QPushButton { color: %1; border: none; padding: 4px 0; }"_s.arg(
        AssetControlStyle::link(this).name()));
    connect(open, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(u"open-page"_s); });
    return open;
}
