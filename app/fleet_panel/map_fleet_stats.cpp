/*
 * Builds the scrollable statistics sidebar: status checkboxes with live counts, the host's own
 * filter widgets, and foldable fleet insights made of operator rows and one card per tile.
 * setInputs() and the other setters store their argument and call rebuild(), which empties
 * m_content and creates the rows afresh. What must outlast a rebuild is held in members: the
 * inputs, the open sections in m_open and the two host widgets. Clicks on filters and counts don't
 * change the inputs; they go out as signals, and the display follows when new inputs arrive.
 */
#include "app/fleet_panel/map_fleet_stats.h"

#include "app/fleet_panel/map_fleet_summary.h"
#include "app/platform_data/map_json.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace {

// Plain text keeps names and labels such as "Fresh <24h" from being read as markup. Wrapping lets
// long text grow downwards instead of widening the sidebar.
QLabel *plainLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// `leading` goes before the label; `trailing` (else the bold count) at the end.
QWidget *countRow(const QString &key, const QString &label, int count, bool enabled,
                  QWidget *parent, const std::function<void()> &onClick, QWidget *leading = nullptr,
                  QWidget *trailing = nullptr)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setEnabled(enabled);
    // The button has no text of its own: label, count and icon are child widgets in a layout,
    // which lets the label wrap, as a QPushButton's own text can't.
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 2, 8, 2);
    if (leading) {
        // Widgets handed in may have no parent yet; from here the button owns them and deletes
        // them with itself.
        leading->setParent(button);
        layout->addWidget(leading);
    }
    layout->addWidget(plainLabel(label, button), 1);
    if (trailing)
        trailing->setParent(button);
    layout->addWidget(trailing ? trailing : plainLabel(QString::number(count), button, true));
    // QPushButton computes its size from its own text and icon, not from a layout set on it, so
    // the row's height is given here.
    button->setMinimumHeight(32);
    // The button is also the context object, so the callback goes when a rebuild deletes the
    // button.
    QObject::connect(button, &QPushButton::clicked, button, onClick);
    return button;
}

// The metric's dot, 9 by 9.
QLabel *metricDot(const QColor &colour)
{
    const qreal ratio = qApp->devicePixelRatio();
    // The pixmap is made in device pixels and then told its ratio: at a ratio of 2 it is 18 by 18
    // pixels but still draws and lays out as 9 by 9.
    QPixmap pixmap(QSize(9, 9) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, so without this fill the corners around the dot could
    // show noise.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, 9, 9));
    auto *dot = new QLabel;
    dot->setPixmap(pixmap);
    dot->setFixedSize(9, 9);
    return dot;
}

QPixmap iconPixmap(const QString &name, const QColor &colour, int size)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    return pixmap;
}

} // namespace

MapFleetStats::MapFleetStats(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("map-fleet-stats"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Everything wraps to the sidebar's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget(scroll);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(12, 12, 12, 12);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
}

void MapFleetStats::setInputs(MapFleetStatsInputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

// Works on a copy of the selection. With {active} selected, clicking active gives an empty set and
// clicking normal gives {active, normal}; m_inputs itself stays as it is.
QSet<LiveMapStatus> MapFleetStats::toggledStatuses(LiveMapStatus status) const
{
    QSet<LiveMapStatus> statuses = m_inputs.selectedStatuses;
    if (!statuses.remove(status))
        statuses.insert(status);
    return statuses;
}

// Wraps locally known ids in the JSON form that MapFleetBucket parses, so that bucketOpened
// carries the same type for local rows and tile rows. The ids of the shown assets go along as the
// known ones.
MapFleetBucket MapFleetStats::localBucket(const QString &label, const QString &metric,
                                          const QStringList &ids) const
{
    QSet<QString> known;
    for (const LiveMapAsset &asset : m_inputs.shownAssets)
        known.insert(asset.id());
    return MapFleetBucket::fromJson({{QStringLiteral("label"), label},
                                     {QStringLiteral("metric"), metric},
                                     {QStringLiteral("ids"), QJsonArray::fromStringList(ids)}},
                                    known);
}

// The key joins tile and metric, as in "device_health:lost", because a metric name alone could
// occur under several tiles. A pair not listed keeps the bucket's own label.
QString MapFleetStats::bucketLabel(const MapFleetBucket &bucket)
{
    static const QHash<QString, QString> fixed {
        {QStringLiteral("device_health:fresh"), QStringLiteral("Fresh <24h")},
        {QStringLiteral("device_health:stale"), QStringLiteral("Stale 24–72h")},
        {QStringLiteral("device_health:lost"), QStringLiteral("Lost 72h+")},
        {QStringLiteral("device_health:never"), QStringLiteral("Never seen")},
        {QStringLiteral("battery_health:low_internal"), QStringLiteral("Low backup <4V")},
        {QStringLiteral("active_faults:total"), QStringLiteral("Assets with active faults")},
        {QStringLiteral("engine_hours:reporting"), QStringLiteral("Assets reporting")},
    };
    return fixed.value(bucket.tile() + u':' + bucket.metric(), bucket.label());
}

// Looked up by metric alone, so a metric has one colour under every tile. Values are ARGB with
// full opacity; an unlisted metric gets grey.
QColor MapFleetStats::bucketColour(const QString &metric)
{
    static const QHash<QString, QRgb> colours {
        {QStringLiteral("operating"), 0xFF22C55E},
        {QStringLiteral("fresh"), 0xFF22C55E},
        {QStringLiteral("healthy"), 0xFF22C55E},
        {QStringLiteral("installed"), 0xFF22C55E},
        {QStringLiteral("moving"), 0xFF3B82F6},
        {QStringLiteral("reporting"), 0xFF3B82F6},
        {QStringLiteral("idling"), 0xFFF59E0B},
        {QStringLiteral("stale"), 0xFFF59E0B},
        {QStringLiteral("low_internal"), 0xFFF59E0B},
        {QStringLiteral("not_installed"), 0xFFF59E0B},
        {QStringLiteral("sev_2"), 0xFFF59E0B},
        {QStringLiteral("immobilised"), 0xFFEF4444},
        {QStringLiteral("lost"), 0xFFEF4444},
        {QStringLiteral("wired_no_power"), 0xFFEF4444},
        {QStringLiteral("total"), 0xFFEF4444},
        {QStringLiteral("low"), 0xFFEF4444},
        {QStringLiteral("sev_1"), 0xFFEF4444},
    };
    return QColor::fromRgba(colours.value(metric, 0xFF9AA5AF));
}

// 42.0 prints as "42" and 12.5 goes on to jsonText(); a missing or null value becomes a dash.
QString MapFleetStats::display(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("—");
    if (const std::optional<double> number = detail::jsonNumber(value)) {
        // Below 1e15 a double holds whole numbers exactly and fits in qint64, so the cast loses
        // nothing.
        if (std::floor(*number) == *number && std::abs(*number) < 1e15)
            return QString::number(qint64(*number));
    }
    return detail::jsonText(value);
}

QList<MapFleetLowFuelChip> MapFleetStats::lowFuelChips(const QJsonObject &context) const
{
    QSet<QString> shown;
    for (const LiveMapAsset &asset : m_inputs.shownAssets)
        shown.insert(asset.id());
    QList<MapFleetLowFuelChip> chips;
    for (const QJsonValue &entry : context.value(QLatin1StringView("assets")).toArray()) {
        // Tested before the entry is read: at most three chips are made, and entries that aren't
        // objects don't use up a place.
        if (chips.size() == 3)
            break;
        if (!entry.isObject())
            continue;
        const QJsonObject asset = entry.toObject();
        const std::optional<QString> label
            = detail::jsonOptionalText(asset.value(QLatin1StringView("label")));
        const QString id = detail::jsonText(asset.value(QLatin1StringView("id")));
        MapFleetLowFuelChip chip;
        chip.assetId = id;
        // Label "Truck 4" with level_pct 12.0 gives "Truck 4 12%".
        chip.text = label.value_or(tr("Asset")) + u' '
            + display(asset.value(QLatin1StringView("level_pct"))) + u'%';
        // Just a JSON true counts; a missing key, 1 or "true" leaves the chip uncritical.
        chip.critical = asset.value(QLatin1StringView("critical")) == QJsonValue(true);
        chip.enabled = !id.isEmpty() && shown.contains(id);
        chip.bucket = localBucket(label.value_or(tr("Low fuel asset")),
                                  QStringLiteral("low_fuel_asset"), {id});
        chips.append(chip);
    }
    return chips;
}

QStringList MapFleetStats::fleetStatusNotes(const QJsonObject &context)
{
    QStringList notes;
    if (context.contains(QLatin1StringView("total")))
        notes.append(display(context.value(QLatin1StringView("total"))) + tr(" tracked"));
    const QJsonValue idle = context.value(QLatin1StringView("idle_def"));
    const QJsonObject idleRule = idle.toObject();
    // The sentence needs both numbers: radius_m 50 and min_minutes 5 read "Idling: ignition on,
    // stationary within 50 m for 5+ minutes." With one missing the note is left out.
    if (idle.isObject() && idleRule.contains(QLatin1StringView("radius_m"))
        && idleRule.contains(QLatin1StringView("min_minutes")))
        notes.append(tr("Idling: ignition on, stationary within ")
                     + detail::jsonText(idleRule.value(QLatin1StringView("radius_m")))
                     + tr(" m for ")
                     + detail::jsonText(idleRule.value(QLatin1StringView("min_minutes")))
                     + tr("+ minutes."));
    if (context.contains(QLatin1StringView("stale_minutes")))
        notes.append(tr("Not reporting: silent for ")
                     + display(context.value(QLatin1StringView("stale_minutes")))
                     + tr("+ minutes; counted as parked until they report again."));
    return notes;
}

QString MapFleetStats::tileIconName(const QString &key)
{
    static const QHash<QString, QString> icons {
        {QStringLiteral("fleet_status"), QStringLiteral("speed")},
        {QStringLiteral("device_health"), QStringLiteral("sensors")},
        {QStringLiteral("battery_health"), QStringLiteral("battery_charging_full")},
        {QStringLiteral("trackers_not_installed"), QStringLiteral("build")},
        {QStringLiteral("active_faults"), QStringLiteral("warning")},
        {QStringLiteral("low_fuel"), QStringLiteral("local_gas_station")},
        {QStringLiteral("engine_hours"), QStringLiteral("schedule")},
    };
    return icons.value(key, QStringLiteral("bar_chart"));
}

// Builds a foldable box and hands back through body the layout that the caller fills. The caller
// also has to place the returned box in a layout; until then it is merely a child of this widget.
QWidget *MapFleetStats::section(const QString &key, const QString &title, const QString &subtitle,
                                bool startsOpen, QVBoxLayout *&body)
{
    auto *box = new QWidget(this);
    box->setObjectName(key);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *toggle = new QToolButton(box);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setCheckable(true);
    // The user's last choice for this key wins; startsOpen counts until the section is first
    // toggled. Keeping the choice in m_open is what makes a section stay open across rebuild().
    const bool open = m_open.value(key + QStringLiteral("-expanded"), startsOpen);
    toggle->setChecked(open);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // A button's text is plain; "&" would become a shortcut.
    toggle->setText(CV::literalLabel(title));
    // The subtitle beside it wraps in a narrow sidebar, where a button's
    // text would only be cut.
    auto *header = new QHBoxLayout;
    header->addWidget(toggle);
    if (!subtitle.isEmpty()) {
        QLabel *note = plainLabel(subtitle, box);
        note->setObjectName(key + QStringLiteral("-subtitle"));
        note->setForegroundRole(QPalette::PlaceholderText);
        header->addWidget(note, 1);
    } else {
        header->addStretch(1);
    }
    layout->addLayout(header);
    auto *content = new QWidget(box);
    body = new QVBoxLayout(content);
    body->setContentsMargins(8, 0, 0, 0);
    content->setVisible(open);
    layout->addWidget(content);
    // Connected after setChecked() above, which would otherwise emit toggled() for a section
    // starting open and record the default as the user's choice.
    connect(toggle, &QToolButton::toggled, this, [this, key, toggle, content](bool checked) {
        m_open.insert(key + QStringLiteral("-expanded"), checked);
        toggle->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(checked);
    });
    return box;
}

void MapFleetStats::addStatusGroup(const QString &name, const QList<LiveMapStatus> &statuses,
                                   bool collapsible)
{
    // Counts are taken over contextAssets, the total in the summary line, and not over
    // shownAssets.
    const MapFleetSummary summary(m_inputs.contextAssets);
    QVBoxLayout *body = m_content;
    int selected = 0;
    for (LiveMapStatus status : statuses)
        selected += m_inputs.selectedStatuses.contains(status) ? 1 : 0;
    if (collapsible) {
        // A group with two selected statuses starts open with the subtitle "2 selected", one with
        // none starts folded, so an active filter isn't hidden at first. A choice stored in m_open
        // overrides this.
        m_content->addWidget(
            section(QStringLiteral("fleet-status-group-") + name.toLower(), name,
                    selected ? QString::number(selected) + tr(" selected") : QString(),
                    selected > 0, body));
    } else {
        m_content->addWidget(plainLabel(name, this, true));
    }
    for (LiveMapStatus status : statuses) {
        auto *row = new QCheckBox(this);
        row->setObjectName(QStringLiteral("status-filter-") + liveMapStatusCode(status));
        QString text = liveMapStatusLabel(status) + QStringLiteral("  ")
            + QString::number(summary.count(status));
        row->setText(CV::literalLabel(text));
        row->setChecked(m_inputs.selectedStatuses.contains(status));
        if (m_statusIndicator) {
            row->setIcon(m_statusIndicator(status));
            row->setIconSize(QSize(18, 18));
        }
        // clicked() comes from the user, while setChecked() emits toggled(); rebuilding the boxes
        // therefore sends no statusesChanged. The new set is worked out from m_inputs, not from
        // the box's own state.
        connect(row, &QCheckBox::clicked, this,
                [this, status] { Q_EMIT statusesChanged(toggledStatuses(status)); });
        body->addWidget(row);
    }
}

void MapFleetStats::rebuild()
{
    // The screen's own widgets outlive the rebuild.
    for (QWidget *kept : {m_statusChips.data(), m_moreFilters.data()}) {
        if (kept) {
            // The more-filters widget sits inside a section that is about to be deleted, and Qt
            // deletes children with their parent. Moving both widgets up to this one first keeps
            // them alive.
            kept->hide();
            kept->setParent(this);
        }
    }
    while (QLayoutItem *item = m_content->takeAt(0)) {
        // takeAt() hands over the item, and an item doesn't own its widget, so both are deleted. A
        // stretch has no widget, and deleting null does nothing.
        QWidget *widget = item->widget();
        if (widget != m_statusChips && widget != m_moreFilters)
            delete widget;
        delete item;
    }
    m_content->addWidget(plainLabel(tr("Fleet status"), this, true));
    auto *summaryRow = new QHBoxLayout;
    auto *summary = plainLabel(QString::number(m_inputs.shownAssets.size()) + tr(" of ")
                                   + QString::number(m_inputs.contextAssets.size()) + tr(" assets"),
                               this);
    summary->setObjectName(QStringLiteral("fleet-status-summary"));
    summaryRow->addWidget(summary, 1);
    auto *reset = new QPushButton(tr("Reset filters"), this);
    reset->setObjectName(QStringLiteral("fleet-status-show-all"));
    reset->setEnabled(m_inputs.otherFilters || !m_inputs.selectedStatuses.isEmpty());
    connect(reset, &QPushButton::clicked, this, &MapFleetStats::resetRequested);
    summaryRow->addWidget(reset);
    // The row is wrapped in a widget because the clearing loop above deletes the widgets of
    // m_content, not the contents of nested layouts.
    auto *summaryHolder = new QWidget(this);
    summaryHolder->setLayout(summaryRow);
    m_content->addWidget(summaryHolder);
    m_content->addWidget(
        plainLabel(tr("Live counts. Select statuses to filter the map and assets."), this));
    if (m_statusChips) {
        m_content->addWidget(m_statusChips);
        m_statusChips->show();
    }

    QList<LiveMapStatus> general {LiveMapStatus::normal, LiveMapStatus::active,
                                  LiveMapStatus::transporting, LiveMapStatus::immobilised};
    // Unknown appears when an asset has it, and also while it is selected with a count of zero, so
    // that the selection can still be taken back.
    const bool unknownShown = m_inputs.selectedStatuses.contains(LiveMapStatus::unknown)
        || MapFleetSummary(m_inputs.contextAssets).count(LiveMapStatus::unknown) > 0;
    if (unknownShown)
        general.append(LiveMapStatus::unknown);
    addStatusGroup(tr("General"), general, false);
    addStatusGroup(tr("Communications"),
                   {LiveMapStatus::noComms24Hours, LiveMapStatus::noComms72Hours}, false);
    addStatusGroup(tr("Pre-starts"),
                   {LiveMapStatus::preStartedInUse, LiveMapStatus::preStartedStd,
                    LiveMapStatus::preStartFailed, LiveMapStatus::preStartImbActive,
                    LiveMapStatus::preStarted, LiveMapStatus::preStartBreach},
                   true);
    addStatusGroup(tr("Maintenance"),
                   {LiveMapStatus::serviceDue, LiveMapStatus::serviceOverdue,
                    LiveMapStatus::serviceNotRequired},
                   true);
    if (m_moreFilters) {
        QVBoxLayout *body = nullptr;
        m_content->addWidget(section(QStringLiteral("fleet-status-more-filters"),
                                     tr("More filters"), QString(), false, body));
        body->addWidget(m_moreFilters);
        // This undoes the hide() at the top of rebuild(); in a folded section the widget stays
        // invisible until the section opens.
        m_moreFilters->show();
    }
    if (m_inputs.insights)
        addInsights();
    // Takes up the spare height so that the rows stay at the top; it must come last.
    m_content->addStretch(1);
}

void MapFleetStats::setStatusIndicator(std::function<QIcon(LiveMapStatus)> indicator)
{
    m_statusIndicator = std::move(indicator);
    rebuild();
}

void MapFleetStats::setStatusChips(QWidget *chips)
{
    // The previous widget belongs to this object and is deleted when another, or null, replaces
    // it. Passing the same widget again keeps it and just rebuilds.
    if (m_statusChips != chips)
        delete m_statusChips;
    m_statusChips = chips;
    rebuild();
}

void MapFleetStats::setMoreFilters(QWidget *filters)
{
    if (m_moreFilters != filters)
        delete m_moreFilters;
    m_moreFilters = filters;
    rebuild();
}

void MapFleetStats::addInsights()
{
    QVBoxLayout *body = nullptr;
    m_content->addWidget(section(QStringLiteral("map-fleet-insights"), tr("Fleet insights"),
                                 tr("Operators, activity, health and more"), false, body));
    body->addWidget(plainLabel(tr("Operators"), this, true));
    // Operators are taken from shownAssets, so these rows follow the current filters, unlike the
    // status counts.
    const MapOperatorSummary operators(m_inputs.shownAssets);
    const QStringList today = operators.assetsToday();
    const QStringList all = operators.assetsWithOperator();
    // The number counts operators, while the bucket opened on click is built from the ids of
    // assetsToday(), so the two can differ. The lambda holds its own copy of the list, as
    // operators ends with this method.
    body->addWidget(countRow(QStringLiteral("map-stat-operators-today"), tr("Operators today"),
                             int(operators.operatorsToday().size()),
                             !operators.operatorsToday().isEmpty(), this, [this, today] {
                                 Q_EMIT bucketOpened(localBucket(tr("Operators today"),
                                                                 QStringLiteral("operators_today"),
                                                                 today));
                             }));
    body->addWidget(countRow(
        QStringLiteral("map-stat-operators-all"), tr("Operators (last pre-start)"),
        int(operators.operators().size()), !operators.operators().isEmpty(), this, [this, all] {
            Q_EMIT bucketOpened(localBucket(tr("Operators (last pre-start)"),
                                            QStringLiteral("operators_all"), all));
        }));
    auto *nowRow = new QHBoxLayout;
    nowRow->addWidget(plainLabel(tr("Fleet now"), this, true), 1);
    auto *refresh = new QToolButton(this);
    refresh->setText(tr("Refresh"));
    refresh->setToolTip(tr("Refresh fleet statistics"));
    refresh->setEnabled(!m_inputs.loading);
    connect(refresh, &QToolButton::clicked, this, &MapFleetStats::refreshRequested);
    nowRow->addWidget(refresh);
    auto *nowHolder = new QWidget(this);
    nowHolder->setLayout(nowRow);
    body->addWidget(nowHolder);
    if (m_inputs.loading) {
        auto *progress = new QProgressBar(this);
        // A range of 0 to 0 makes QProgressBar show a busy indicator without a percentage.
        progress->setRange(0, 0);
        body->addWidget(progress);
    }
    if (m_inputs.bucketMessage)
        body->addWidget(plainLabel(*m_inputs.bucketMessage, this));
    // The general failure text appears when nothing more specific does: not while loading and not
    // beside a bucket message. errorText, if present, replaces the default.
    if (!m_inputs.contextLoaded && !m_inputs.loading && !m_inputs.bucketMessage)
        body->addWidget(plainLabel(m_inputs.errorText.value_or(tr(
                                       "Fleet statistics are unavailable. Refresh to try again.")),
                                   this));
    // Without shown assets no tile is built. The explanation needs a loaded context; before that
    // the messages above stand alone.
    if (m_inputs.shownAssets.isEmpty()) {
        if (m_inputs.contextLoaded)
            body->addWidget(plainLabel(tr("No assets match the current filters."), this));
        return;
    }
    QVBoxLayout *saved = m_content;
    // addTile() appends to m_content, so the member points at the section's layout for the loop.
    // It must be restored: rebuild() still adds the stretch to it, and the next rebuild empties
    // it.
    m_content = body;
    for (const MapFleetStatsTile &tile : m_inputs.tiles)
        addTile(tile);
    m_content = saved;
}

void MapFleetStats::addTile(const MapFleetStatsTile &tile)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("map-fleet-tile-") + tile.key);
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(card);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(iconPixmap(tileIconName(tile.key), CV::muted(this), 18));
    header->addWidget(icon);
    header->addWidget(plainLabel(tile.title, card, true), 1);
    layout->addLayout(header);
    // Placed before the early returns below, so a tile without data still shows its title and a
    // note.
    m_content->addWidget(card);
    const QJsonObject &context = tile.context;
    if (tile.failureNote) {
        layout->addWidget(plainLabel(*tile.failureNote, card));
        return;
    }
    // No bucket list means there are no figures to draw; an empty list is an answer and goes on
    // below.
    if (!tile.buckets) {
        layout->addWidget(plainLabel(m_inputs.loading
                                         ? tr("Loading statistics…")
                                         : tr("Statistics unavailable. Refresh to try again."),
                                     card));
        return;
    }
    // Just an explicit false counts here; a missing has_data goes on. Tiles other than these two
    // go on even with false and draw whatever buckets they have.
    if (context.value(QLatin1StringView("has_data")) == QJsonValue(false)) {
        if (tile.key == u"low_fuel")
            return layout->addWidget(
                plainLabel(tr("No CANbus fuel-level data from these assets yet."), card));
        if (tile.key == u"engine_hours")
            return layout->addWidget(
                plainLabel(tr("No CANbus engine-hour data from these assets yet."), card));
    }
    const auto value
        = [&context](const char *key) { return context.value(QLatin1StringView(key)); };
    if (tile.key == u"engine_hours" && context.contains(QLatin1StringView("week_hours"))) {
        layout->addWidget(
            plainLabel(display(value("week_hours")) + QStringLiteral(" h"), card, true));
        layout->addWidget(plainLabel(tr("engine hours run, last 7 days"), card));
        if (context.contains(QLatin1StringView("yesterday_hours")))
            layout->addWidget(
                plainLabel(display(value("yesterday_hours")) + tr(" h yesterday"), card));
    }
    const QString opening = m_inputs.openingBucket.value_or(QString());
    for (const MapFleetBucket &bucket : *tile.buckets) {
        // openingBucket has the form "tile:metric", for example "device_health:lost"; the row that
        // matches shows a spinner in place of its count.
        const bool isOpening = opening == tile.key + u':' + bucket.metric();
        QWidget *spinner = nullptr;
        if (isOpening) {
            spinner = new CVProgressIndicator(14, 2, CV::accent(this));
            spinner->setObjectName(QStringLiteral("map-fleet-bucket-opening"));
        }
        // While one bucket is opening every bucket row is disabled, not just its own. A count of
        // zero disables a row at all times.
        QWidget *row = countRow(
            QStringLiteral("map-fleet-bucket-") + tile.key + u'-' + bucket.metric(),
            bucketLabel(bucket), bucket.count(), bucket.count() >= 1 && !m_inputs.openingBucket,
            card, [this, bucket] { Q_EMIT bucketOpened(bucket); },
            metricDot(bucketColour(bucket.metric())), spinner);
        layout->addWidget(row);
    }
    if (tile.key == u"low_fuel" && context.contains(QLatin1StringView("threshold"))
        && context.contains(QLatin1StringView("tracked")))
        layout->addWidget(plainLabel(tr("Fuel at or below ") + display(value("threshold"))
                                         + QStringLiteral("% · ") + display(value("tracked"))
                                         + tr(" tracked"),
                                     card));
    if (tile.key == u"low_fuel") {
        auto *chipRow = new QHBoxLayout;
        for (const MapFleetLowFuelChip &chip : lowFuelChips(context)) {
            auto *button = new QToolButton(card);
            button->setObjectName(QStringLiteral("map-fleet-low-fuel-") + chip.assetId);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIcon(iconPixmap(QStringLiteral("local_gas_station"),
                                       QColor(chip.critical ? 0xFFEF4444 : 0xFFF97316), 16));
            button->setText(CV::literalLabel(chip.text));
            button->setEnabled(chip.enabled);
            // Copied for the lambda, since chip refers into a temporary list that ends with the
            // loop.
            const MapFleetBucket bucket = chip.bucket;
            connect(button, &QToolButton::clicked, this,
                    [this, bucket] { Q_EMIT bucketOpened(bucket); });
            chipRow->addWidget(button);
        }
        chipRow->addStretch(1);
        layout->addLayout(chipRow);
    }
    if (tile.key == u"fleet_status") {
        for (const QString &note : fleetStatusNotes(context))
            layout->addWidget(plainLabel(note, card));
    }
    if (tile.key == u"device_health" && context.contains(QLatin1StringView("total")))
        layout->addWidget(plainLabel(display(value("total")) + tr(" tracked"), card));
    if (tile.key == u"battery_health" && context.contains(QLatin1StringView("total")))
        layout->addWidget(plainLabel(display(value("total")) + tr(" monitored"), card));
    // The context's message fills in for an empty bucket list. engine_hours is left out, as it can
    // have no buckets and still show its hours above.
    if (tile.buckets->isEmpty() && tile.key != u"engine_hours"
        && context.contains(QLatin1StringView("message")))
        layout->addWidget(plainLabel(detail::jsonText(value("message")), card));
}
