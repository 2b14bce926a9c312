/*
 * Shows an asset's statistics as a grid of cards that load independently of each other. The first
 * show event starts _start, which fetches the tile list, lays out the cards and launches one _load
 * per tile. Each load writes its result into the TileState for its key and calls rebuildTile,
 * which replaces that card; cards are drawn from the state and never patched. Coroutines hold a
 * QPointer and the generation they began in, and after waiting they stop if the panel is gone or
 * clear() has raised the generation. Polling, periodic reloads and user choices go through _load
 * too.
 */
#include "app/asset_control/views/asset_stats_panel.h"

#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/views/asset_stats_blocks.h"
#include "app/desktop/app_lifecycle.h"
#include "app/widgets/cv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using namespace AssetControlStyle;

// Gives the options a tile remembers for its next load. "refresh" belongs to the single request
// that refresh() makes; if it were kept, each periodic reload would send it again.
QList<QPair<QString, QString>> withoutRefresh(const QList<QPair<QString, QString>> &options)
{
    QList<QPair<QString, QString>> kept = assetStatsOptions(options);
    kept.removeIf([](const QPair<QString, QString> &option) { return option.first == u"refresh"; });
    return kept;
}

// A key missing from the table gets the general "insights" icon, so a tile of an unknown kind
// still has one.
QString iconOf(const QString &key)
{
    static const QHash<QString, QString> icons {
        {QStringLiteral("fleet_status"), QStringLiteral("satellite_alt")},
        {QStringLiteral("utilisation"), QStringLiteral("bar_chart")},
        {QStringLiteral("device_health"), QStringLiteral("health_and_safety")},
        {QStringLiteral("battery_health"), QStringLiteral("battery_charging_full")},
        {QStringLiteral("active_faults"), QStringLiteral("warning")},
        {QStringLiteral("fleet_fuel"), QStringLiteral("local_gas_station")},
        {QStringLiteral("low_fuel"), QStringLiteral("local_gas_station")},
        {QStringLiteral("engine_hours"), QStringLiteral("schedule")},
        {QStringLiteral("distance_service"), QStringLiteral("route")},
        {QStringLiteral("driver_behaviour"), QStringLiteral("speed")},
        {QStringLiteral("prestarts"), QStringLiteral("checklist")},
        {QStringLiteral("service_notifications"), QStringLiteral("build")},
        {QStringLiteral("speeding"), QStringLiteral("shutter_speed")},
    };
    return icons.value(key, QStringLiteral("insights"));
}

// A tile: a card with corners of 10.
class TileCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { AssetControlStyle::paintCard(this, 10); }
};

} // namespace

// Each limit belongs to the wider layout: 879 gives 2 columns, 880 gives 3. Five columns do not
// occur, and a result above 6 would also need the loop over column stretches in layoutGrid()
// extended.
int assetStatsColumns(int width)
{
    if (width >= 1500)
        return 6;
    if (width >= 1180)
        return 4;
    if (width >= 880)
        return 3;
    if (width >= 560)
        return 2;
    return 1;
}

// Builds the three pages and loads nothing yet; that waits for the first show event. showList()
// selects the pages by index, so the order in which they are added matters: 0 loading, 1 message,
// 2 tiles.
AssetStatsPanel::AssetStatsPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("asset-stats-") + m_inputs.assetId);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    auto *loading = new QProgressBar(m_stack);
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setAccessibleName(QStringLiteral("Loading stats"));
    loading->setMaximumWidth(160);
    m_stack->addWidget(loading);
    m_message = new QWidget(m_stack);
    // The layout starts empty and is installed on m_message by its constructor; showList() fills
    // it when there is something to say.
    new QVBoxLayout(m_message);
    m_stack->addWidget(m_message);
    auto *panel = new QWidget(m_stack);
    panel->setObjectName(QStringLiteral("asset-stats-panel"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *refreshButton = new QPushButton(QStringLiteral("⟳ Refresh"), panel);
    refreshButton->setObjectName(QStringLiteral("asset-stats-refresh"));
    refreshButton->setFlat(true);
    panelLayout->addWidget(refreshButton, 0, Qt::AlignRight);
    m_grid = new QWidget(panel);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(12);
    panelLayout->addWidget(m_grid);
    panelLayout->addStretch(1);
    m_stack->addWidget(panel);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });

    // The timer is only prepared here and starts with the first show event.
    m_refreshTimer.setInterval(m_inputs.refreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { periodic(); });
}

// Requests still under way are not cancelled. Their coroutines find the QPointer null when they
// resume and end without touching the panel.
AssetStatsPanel::~AssetStatsPanel()
{
    m_refreshTimer.stop();
    clear();
}

void AssetStatsPanel::setInputs(Inputs inputs)
{
    // Compared before the move below overwrites the old inputs. Only another API object or asset
    // calls for a new list; changed callbacks are picked up at their next use. Before the first
    // show nothing is started, as showEvent() will do so with the new inputs.
    const bool restart = inputs.api != m_inputs.api || inputs.assetId != m_inputs.assetId;
    m_inputs = std::move(inputs);
    if (restart && m_shown)
        start();
}

// Looks up without inserting, unlike operator[], and gives null for a tile that has no state yet.
// The pointer leads into m_states, so it must not be kept across a change to the container or a
// co_await.
const AssetStatsPanel::TileState *AssetStatsPanel::tileState(const QString &key) const
{
    const auto found = m_states.constFind(key);
    return found == m_states.constEnd() ? nullptr : &*found;
}

// Makes the field on first use and then returns the same one, hidden until a tile's speed limit
// view takes it in. The QPointer covers the case where a card is deleted with the field still
// inside, as when the new card has no speed limit: the entry turns null and the next call makes an
// empty field.
QLineEdit *AssetStatsPanel::limitField(const QString &key)
{
    QPointer<QLineEdit> &field = m_limitFields[key];
    if (!field) {
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("asset-stats-limit-") + key);
        field->setFixedSize(64, 32);
        field->setMaxLength(3);
        // The validator lets through up to three digits, including none, so Return on an empty
        // field still reaches applyLimit(), which checks the range and tells the user.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,3}$")), field));
        connect(field, &QLineEdit::returnPressed, this, [this, key] { applyLimit(key); });
        field->hide();
    }
    return field;
}

// Raising the generation makes the results of all loads and mails under way stale. The timers are
// stopped before their states go, so no follow-up fires for a tile that has been dropped.
void AssetStatsPanel::clear()
{
    ++m_generation;
    for (TileState &state : m_states) {
        if (state.pollTimer)
            state.pollTimer->stop();
    }
    m_states.clear();
}

QCoro::Task<void> AssetStatsPanel::start()
{
    co_await _start(this);
}

// Works through the QPointer instead of `this`, because the panel can be deleted while the request
// is running. The parameter is taken by value and so lives in the coroutine's frame.
QCoro::Task<void> AssetStatsPanel::_start(QPointer<AssetStatsPanel> self)
{
    self->clear();
    // Read after clear(), which raises the number; taken earlier, it would make this very run look
    // stale.
    const quint64 generation = self->m_generation;
    self->m_listLoading = true;
    self->m_listFailed = false;
    self->m_tiles.clear();
    self->showList();
    // Copied before the wait, since setInputs() may replace m_inputs in the meantime.
    NativeAssetControlApi *api = self->m_inputs.api;
    const QString assetId = self->m_inputs.assetId;
    QList<AssetStatTileRef> tiles;
    std::exception_ptr failure;
    try {
        const QString html = co_await api->readStatsTiles(assetId);
        tiles = parseAssetStatTiles(html);
    } catch (...) {
        // The error is only stored here, so that the check below comes first and a failure from an
        // abandoned run is neither reported nor shown.
        failure = std::current_exception();
    }
    // The pointer is tested first; the generation can be read only if the panel still exists.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_listLoading = false;
    if (failure) {
        self->offer(failure);
        self->m_listFailed = true;
        self->showList();
        co_return;
    }
    self->m_tiles = tiles;
    // The cards have to exist before the loads start, because rebuildTile() does nothing for a key
    // without a card.
    self->showList();
    // The tasks are not awaited, so the tiles load side by side and a slow one does not hold up
    // the rest. The loop runs over the local list, which a later change to m_tiles leaves alone.
    for (const AssetStatTileRef &tile : tiles)
        _load(self, tile.key, {}, false);
}

// Rethrowing is the way to get the type back out of an exception_ptr. True means that the session
// handler has taken the error and the caller need not show it. Without a handler, or for any other
// kind of exception, the answer is false.
bool AssetStatsPanel::offer(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException &failure) {
        return m_inputs.onSessionError && m_inputs.onSessionError(failure);
    } catch (...) {
        return false;
    }
}

// Loads one tile. A quiet load, used for polling and periodic reloads, shows no progress and
// leaves the card as it is until the answer arrives. The options replace the remembered ones
// instead of adding to them, so callers pass everything that should stay in force.
QCoro::Task<void> AssetStatsPanel::_load(QPointer<AssetStatsPanel> self, QString key,
                                         QList<QPair<QString, QString>> options, bool quiet)
{
    const quint64 generation = self->m_generation;
    // Used only up to the co_await. The container may change during the wait, so the state is
    // looked up again afterwards.
    TileState &state = self->m_states[key];
    // This load takes the place of a follow-up that was still due; left running, the timer would
    // start a second load with older options.
    if (state.pollTimer)
        state.pollTimer->stop();
    state.pollTimer.reset();
    state.options = withoutRefresh(options);
    if (!quiet) {
        state.loading = true;
        state.failed = false;
        state.message.reset();
        self->rebuildTile(key);
    }
    NativeAssetControlApi *api = self->m_inputs.api;
    const QString assetId = self->m_inputs.assetId;
    std::optional<AssetStatTile> tile;
    std::exception_ptr failure;
    try {
        // Sends the options as passed in, with "refresh" if present, and not the reduced set
        // stored in the state.
        const QString html = co_await api->readStatsTile(assetId, key, options);
        tile = parseAssetStatTile(html);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_generation != generation)
        co_return;
    TileState &loaded = self->m_states[key];
    if (failure) {
        if (self->offer(failure))
            co_return;
        loaded.loading = false;
        // A tile from an earlier load is kept, and tileCard() then goes on showing it; the error
        // text appears only when there has been no content at all.
        loaded.failed = true;
        self->rebuildTile(key);
        co_return;
    }
    if (const std::optional<StatSpeedLimit> limit = tile->speedLimit()) {
        QLineEdit *field = self->limitField(key);
        // Must be read before the new tile replaces the old one. With 80 loaded and 95 typed, a
        // quiet load leaves 95; with 80 untouched and 90 arriving, the field changes to 90. On the
        // first load there is no previous value, so an empty field counts as untouched. A load
        // that is not quiet overwrites the field in every case.
        const std::optional<StatSpeedLimit> previous
            = loaded.tile ? loaded.tile->speedLimit() : std::nullopt;
        // A value the user is typing survives a quiet refresh.
        const QString shown = previous ? previous->value : QString();
        if (!quiet || field->text() == shown)
            field->setText(limit->value);
    }
    loaded.tile = tile;
    loaded.loading = false;
    loaded.failed = false;
    // The answer itself asks for another load by naming its options. The timer fires once, and
    // polling goes on only as long as each new answer asks again. The panel is the connection's
    // context, so the slot is not called after the panel is gone.
    if (tile->followUpOptions) {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        const QList<QPair<QString, QString>> followUp = *tile->followUpOptions;
        connect(timer.get(), &QTimer::timeout, self.data(),
                [self, key, followUp] { _load(self, key, followUp, true); });
        timer->start(self->m_inputs.pollDelay);
        loaded.pollTimer = timer;
    }
    self->rebuildTile(key);
}

void AssetStatsPanel::periodic()
{
    // The timer keeps running while the panel is hidden or the application is not resumed; such a
    // tick is simply passed over and the next one tries again.
    if (!isVisible() || !AppLifecycle::instance().resumed())
        return;
    for (auto state = m_states.begin(); state != m_states.end(); ++state) {
        // Passes over tiles that are busy, have no content yet, or are polled by their own
        // follow-up timer.
        if (state->loading || state->sending || !state->tile || state->tile->followUpOptions)
            continue;
        _load(this, state.key(), state->options, true);
    }
}

// Reloads the tiles that already have a state, keeping the options each was last loaded with.
// These loads are not quiet, so the cards show progress and a limit typed but not applied gives
// way to the loaded one.
void AssetStatsPanel::refresh()
{
    const QStringList keys = m_states.keys();
    for (const AssetStatTileRef &tile : std::as_const(m_tiles)) {
        if (!keys.contains(tile.key))
            continue;
        QList<QPair<QString, QString>> options = m_states.value(tile.key).options;
        options.append({QStringLiteral("refresh"), QStringLiteral("1")});
        _load(this, tile.key, options, false);
    }
}

// Loads the tile for another window and carries over what stands in the limit field, applied or
// not. If a rule set 80 and the field still says 80, the request has limit=80 and
// limit_source=rule; with 95 typed it has limit=95 alone.
void AssetStatsPanel::chooseWindow(const QString &key, const QString &window)
{
    QList<QPair<QString, QString>> options {{QStringLiteral("window"), window}};
    const TileState *state = tileState(key);
    const std::optional<StatSpeedLimit> limit
        = state && state->tile ? state->tile->speedLimit() : std::nullopt;
    // Asked first, because limitField() would create a field for a tile that has no speed limit.
    if (limit) {
        static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,2}$"));
        const QString typed = limitField(key)->text().trimmed();
        // An empty field, "0" or "080" does not match, and the request then goes out without a
        // limit.
        if (digits.match(typed).hasMatch())
            options.append({QStringLiteral("limit"), typed});
        if (limit->fromRule && typed == limit->value)
            options.append({QStringLiteral("limit_source"), QStringLiteral("rule")});
    }
    _load(this, key, options, false);
}

// Return in the field and the Apply button both end here. Text that is empty or outside 1 to 300
// sends no request; the card is rebuilt with a message, and the field moves to the new card with
// its text unchanged.
void AssetStatsPanel::applyLimit(const QString &key)
{
    bool whole = false;
    const int limit = limitField(key)->text().trimmed().toInt(&whole);
    if (!whole || limit < 1 || limit > 300) {
        m_states[key].message = QStringLiteral("Enter a whole km/h, 1–300.");
        rebuildTile(key);
        return;
    }
    QList<QPair<QString, QString>> options;
    const TileState *state = tileState(key);
    if (state && state->tile) {
        // The window has to be passed along, since the new options replace the old ones and the
        // tile would otherwise lose the chosen window.
        if (const std::optional<StatWindowSelect> window = state->tile->window())
            options.append({QStringLiteral("window"), window->window});
    }
    // Written from the number and not the text, so "080" is sent as 80.
    options.append({QStringLiteral("limit"), QString::number(limit)});
    _load(this, key, options, false);
}

void AssetStatsPanel::email(const QString &key, const AssetStatEmail &item)
{
    const TileState *state = tileState(key);
    if (!state || state->sending)
        return;
    // The coroutine runs at once up to its first wait, so `sending` is already set when this
    // returns and a second click is turned away above.
    _email(this, key, item);
}

QCoro::Task<void> AssetStatsPanel::_email(QPointer<AssetStatsPanel> self, QString key,
                                          AssetStatEmail item)
{
    const quint64 generation = self->m_generation;
    self->m_states[key].sending = true;
    self->m_states[key].message.reset();
    self->rebuildTile(key);
    NativeAssetControlApi *api = self->m_inputs.api;
    const QString assetId = self->m_inputs.assetId;
    QString message;
    std::exception_ptr failure;
    try {
        // The reply is a fragment of a tile's foot. Wrapped in that element, it can go through the
        // ordinary tile parser, and its chips are then found as foot items.
        const QString reply = co_await api->emailStatsReport(assetId, item);
        const AssetStatTile parsed = parseAssetStatTile(
            QStringLiteral("<div class=\"ac2-tile-foot\">") + reply + QStringLiteral("</div>"));
        QStringList chips;
        for (const StatBlock &block : parsed.blocks) {
            if (const auto *foot = std::get_if<StatFoot>(&block)) {
                for (const StatFootItem &footItem : foot->items) {
                    if (const auto *chip = std::get_if<StatChip>(&footItem))
                        chips.append(chip->label);
                }
            }
        }
        // Chip labels are joined with a space: "Queued" and "PDF" give "Queued PDF". A reply
        // without chips still counts as success and gets the standard sentence.
        message = chips.isEmpty() ? QStringLiteral("Report queued. It will be emailed to you.")
                                  : chips.join(u' ');
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (failure) {
        if (self->offer(failure))
            co_return;
        message = QStringLiteral("Could not send the report. Try again.");
    }
    // Looked up again, as the container may have changed during the wait. The message stays on the
    // card until another mail or a load that is not quiet resets it.
    TileState &state = self->m_states[key];
    state.sending = false;
    state.message = message;
    self->rebuildTile(key);
}

void AssetStatsPanel::openWeb(const QString &path)
{
    if (m_inputs.onOpenWeb)
        m_inputs.onOpenWeb(path);
}

QString AssetStatsPanel::title(const QString &key) const
{
    for (const AssetStatTileRef &tile : m_tiles) {
        if (tile.key == key)
            return tile.title;
    }
    return key;
}

// Picks the page from the list's state. Loading goes before the other two, so a restart hides an
// earlier failure at once.
void AssetStatsPanel::showList()
{
    if (m_listLoading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_listFailed || m_tiles.isEmpty()) {
        QLayout *layout = m_message->layout();
        // takeAt() hands over the layout item but not its widget, so each is dealt with
        // separately. The widget is hidden immediately and deleted later, because the Retry button
        // among them may still be inside its click handler.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // A fallback stands in for the built-in message both when loading failed and when the list
        // is empty.
        if (m_inputs.fallback) {
            layout->addWidget(m_inputs.fallback(m_message));
        } else {
            auto *row = new QWidget(m_message);
            auto *rowLayout = new QHBoxLayout(row);
            QLabel *text = mutedLabel(
                m_listFailed ? QStringLiteral("Could not load stats for this asset.")
                             : QStringLiteral("No stats are available for this asset."),
                row);
            text->setObjectName(QStringLiteral("asset-stats-message"));
            rowLayout->addWidget(text, 1);
            auto *retry = new QPushButton(QStringLiteral("⟳ Retry"), row);
            retry->setObjectName(QStringLiteral("asset-stats-retry"));
            retry->setFlat(true);
            connect(retry, &QPushButton::clicked, this, [this] { start(); });
            rowLayout->addWidget(retry);
            layout->addWidget(row);
        }
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    layoutGrid();
}

void AssetStatsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later show events, such as a return from another tab, keep the loaded tiles; the periodic
    // timer brings them up to date.
    if (m_shown)
        return;
    m_shown = true;
    start();
    m_refreshTimer.start();
}

void AssetStatsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cards are rebuilt only when the number of columns changes. From 900 to 1100 wide it
    // stays at 3 and the layout just stretches them; at 1180 it becomes 4.
    if (assetStatsColumns(width()) != m_columns)
        layoutGrid();
}

// Throws away the cards and builds new ones from the states, without loading anything. The old
// cards are deleted only once control is back in the event loop, so the new ones can first take
// over the limit fields with the text typed in them.
void AssetStatsPanel::layoutGrid()
{
    m_columns = assetStatsColumns(width());
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_cards.clear();
    // Runs over the largest column count and not the present one, so that columns left over from a
    // wider layout give up their share of the width.
    for (int column = 0; column < 6; ++column)
        m_gridLayout->setColumnStretch(column, column < m_columns ? 1 : 0);
    for (qsizetype index = 0; index < m_tiles.size(); ++index) {
        QWidget *card = tileCard(m_tiles[index]);
        m_cards.insert(m_tiles[index].key, card);
        // Fills row by row: with 3 columns, index 5 lands in row 1, column 2.
        m_gridLayout->addWidget(card, int(index / m_columns), int(index % m_columns));
    }
}

// Replaces one card in its place in the grid and leaves the others alone. Without a card for the
// key there is nothing to do; the state is kept and used when the grid is next laid out.
void AssetStatsPanel::rebuildTile(const QString &key)
{
    const QPointer<QWidget> old = m_cards.value(key);
    if (!old)
        return;
    int index = m_gridLayout->indexOf(old);
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    // The position has to be read while the old card is still in the layout.
    m_gridLayout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    for (const AssetStatTileRef &tile : std::as_const(m_tiles)) {
        if (tile.key != key)
            continue;
        // Built before the old card goes, so that the speed limit field moves across with its
        // text. The old card is deleted later because the call can come from a click on one of its
        // own buttons.
        QWidget *card = tileCard(tile);
        m_gridLayout->removeWidget(old);
        old->hide();
        old->deleteLater();
        m_gridLayout->addWidget(card, row, column);
        m_cards.insert(key, card);
    }
}

// Draws a card from the tile's current state. Content from an earlier load goes on being shown
// during a reload or after a failed one; the body has a progress ring or an error only while there
// is no content.
QWidget *AssetStatsPanel::tileCard(const AssetStatTileRef &ref)
{
    auto *card = new TileCard(m_grid);
    card->setObjectName(QStringLiteral("asset-stats-tile-") + ref.key);
    // The grid's width decides the columns; a tile's content never widens it.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The palette follows the theme without filling, as TileCard paints its own rounded
    // background.
    follow(card, false);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    const TileState *state = tileState(ref.key);
    bool stretched = false;
    auto *header = new QHBoxLayout;
    header->addWidget(sectionTitle(iconOf(ref.key), ref.title, card), 1);
    // A reload is shown by a small ring in the header, above the content that is still there.
    if (state && state->loading && state->tile) {
        auto *ring = new QProgressBar(card);
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedWidth(28);
        header->addWidget(ring);
    }
    layout->addLayout(header);
    auto *divider = new QWidget(card);
    divider->setFixedHeight(1);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, CV::border(this));
    divider->setPalette(line);
    // A plain QWidget paints its Window colour only with this switched on; without it the line
    // would not be seen.
    divider->setAutoFillBackground(true);
    layout->addWidget(divider);
    if (!state || (state->loading && !state->tile)) {
        auto *ring = new QProgressBar(card);
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedWidth(40);
        layout->addWidget(ring, 0, Qt::AlignLeft);
    } else if (state->failed && !state->tile) {
        auto *row = new QHBoxLayout;
        row->addWidget(mutedLabel(QStringLiteral("Could not load."), card), 1);
        auto *retry = new QPushButton(QStringLiteral("⟳"), card);
        retry->setObjectName(QStringLiteral("asset-stats-retry-") + ref.key);
        retry->setToolTip(QStringLiteral("Retry ") + ref.title);
        const QString key = ref.key;
        // The options are read at the moment of the click, so the retry repeats the tile's latest
        // request and not the one in force when the card was built.
        connect(retry, &QPushButton::clicked, this,
                [this, key] { _load(this, key, m_states.value(key).options, false); });
        row->addWidget(retry);
        layout->addLayout(row);
    } else if (state->tile) {
        const QList<StatBlock> &blocks = state->tile->blocks;
        // Walks back over the foot blocks at the end to find the first of them. With two other
        // blocks followed by two feet it goes from 4 to 2, and the stretch is put in front of
        // index 2.
        qsizetype trailingFoot = blocks.size();
        while (trailingFoot > 0 && std::holds_alternative<StatFoot>(blocks[trailingFoot - 1]))
            --trailingFoot;
        // False when no foot ends the list and also when the tile consists of feet only; these
        // then stay at the top under the header.
        const bool footAtBottom = trailingFoot > 0 && trailingFoot < blocks.size();
        for (qsizetype index = 0; index < blocks.size(); ++index) {
            // Trailing foot rows sit at the bottom, level across the row.
            if (index == trailingFoot && footAtBottom)
                layout->addStretch(1);
            if (QWidget *view = assetStatBlockView(this, ref.key, blocks[index], card))
                layout->addWidget(view);
        }
        stretched = footAtBottom;
    }
    // Shown beneath whatever the body holds, so a rejected limit or the outcome of a mail appears
    // together with the tile's content.
    if (state && state->message) {
        QLabel *status = mutedLabel(*state->message, card, 12);
        status->setObjectName(QStringLiteral("asset-stats-status-") + ref.key);
        layout->addWidget(status);
    }
    // One stretch is enough: a second one here would share the spare height and lift the foot off
    // the bottom.
    if (!stretched)
        layout->addStretch(1);
    return card;
}
