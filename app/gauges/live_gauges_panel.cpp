/*
 * Shows one asset's live gauges and keeps them in step with a LiveGaugesController that the panel
 * creates. The controller's changed signal does not touch the widgets directly: it queues a
 * rebuild, and rebuild() reads the state afresh and pushes it into child widgets that the
 * constructor made once. User actions go the other way, from the Retry and Load earlier buttons
 * back to the controller. Show and hide events and the app lifecycle tell the controller whether
 * the panel is in use. The layout editor opens through customise(), and m_customising blocks a
 * second one until the first closes.
 */
#include "app/gauges/live_gauges_panel.h"

#include "app/desktop/app_lifecycle.h"
#include "app/gauges/compact_gauges_panel.h"
#include "app/gauges/equal_gauge_tiles.h"
#include "app/gauges/gauge_editor_screen.h"
#include "app/gauges/gauge_reading_look.h"
#include "app/gauges/gauges_status_row.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Meter readings count as compact by their source, whatever their key; the telematics ones are
// named by key. compactReadings() and tileReadings() share this test, so with tilesOnly off a
// visible reading lands in exactly one of the two lists.
bool isCompactGauge(const GaugeValue &value)
{
    static const QSet<QString> keys {
        u"__telematics__battery_voltage"_s, u"__telematics__external_voltage"_s,
        u"__telematics__temperature"_s, u"__telematics__cellular_quality"_s,
        u"__telematics__altitude"_s};
    return value.source == GaugeSource::meter || keys.contains(value.key);
}

// The line starts hidden, and rebuild() sets its text and shows it. The label comes back through
// the text parameter because the caller has to change it later.
QWidget *retryLine(QWidget *parent, QLabel **text, std::function<void()> retry)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    *text = CV::small(parent).label(QString(), line);
    (*text)->setTextFormat(Qt::PlainText);
    row->addWidget(*text, 1);
    auto *button = new QPushButton(u"Retry"_s, line);
    button->setFlat(true);
    // With the line as context object the connection ends when the line is destroyed, so the
    // callback cannot run after that.
    QObject::connect(button, &QPushButton::clicked, line, std::move(retry));
    row->addWidget(button);
    line->hide();
    return line;
}

} // namespace

// Drops readings that are not compact and puts the odometer first, then engine hours, then the
// others in their incoming order. For example, hours, temperature, RPM, odometer becomes odometer,
// hours, temperature.
QList<GaugeValue> LiveGaugesPanel::compactReadings(const QList<GaugeValue> &values)
{
    QList<GaugeValue> first;
    QList<GaugeValue> second;
    QList<GaugeValue> rest;
    for (const GaugeValue &value : values) {
        if (!isCompactGauge(value))
            continue;
        if (value.key == u"__meter_odo__1")
            first.append(value);
        else if (value.key == u"__meter_hours__1")
            second.append(value);
        else
            rest.append(value);
    }
    return first + second + rest;
}

// Without tilesOnly this is a plain filter that keeps the incoming order. With it, pinned readings
// lead, even a pinned meter, and the unpinned ones follow in groups: ordinary gauges, telematics
// values, engine hours, other meters. For example, odometer, hours, battery voltage, RPM and a
// pinned fuel level come out as fuel level, RPM, battery voltage, hours, odometer.
QList<GaugeValue> LiveGaugesPanel::tileReadings(const QList<GaugeValue> &visible,
                                                const GaugeLayout &layout, bool tilesOnly)
{
    QList<GaugeValue> tiles;
    if (!tilesOnly) {
        for (const GaugeValue &value : visible) {
            if (!isCompactGauge(value))
                tiles.append(value);
        }
        return tiles;
    }
    QList<GaugeValue> unpinned;
    for (const GaugeValue &value : visible) {
        if (layout.isPinned(value.key))
            tiles.append(value);
        else
            unpinned.append(value);
    }
    for (const GaugeValue &value : unpinned) {
        if (!isCompactGauge(value))
            tiles.append(value);
    }
    // compactReadings() returns meters too; they are left out here because the two loops below
    // place them.
    for (const GaugeValue &value : compactReadings(unpinned)) {
        if (value.source != GaugeSource::meter)
            tiles.append(value);
    }
    for (const GaugeValue &value : unpinned) {
        if (value.key == u"__meter_hours__1")
            tiles.append(value);
    }
    // The hours key is excluded because the loop above has already added it.
    for (const GaugeValue &value : unpinned) {
        if (value.source == GaugeSource::meter && value.key != u"__meter_hours__1")
            tiles.append(value);
    }
    return tiles;
}

LiveGaugesPanel::LiveGaugesPanel(QPointer<LiveMapApi> api, LiveMapAsset asset,
                                 LiveGaugesPanelOptions options, QWidget *parent)
    : QFrame(parent)
    , m_options(options)
{
    // The id has to be read before the next line moves the asset away.
    setObjectName(u"live-gauges-"_s + asset.id());
    m_controller = new LiveGaugesController(std::move(api), std::move(asset), this);
    // A change signalled during construction does no harm: scheduleRebuild() waits for the event
    // loop, and by then the child widgets exist.
    connect(m_controller, &LiveGaugesController::changed, this, &LiveGaugesPanel::scheduleRebuild);
    AppLifecycle &lifecycle = AppLifecycle::instance();
    // Hands over the present state first, since the connection below reports later changes and not
    // the current value.
    m_controller->setAppResumed(lifecycle.resumed());
    connect(&lifecycle, &AppLifecycle::resumedChanged, m_controller,
            &LiveGaugesController::setAppResumed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(8);
    m_status = new GaugesStatusRow(this);
    column->addWidget(m_status);
    m_layoutError = retryLine(this, &m_layoutErrorText, [this] { m_controller->retryLayout(); });
    m_layoutError->setObjectName(u"gauges-layout-error"_s);
    column->addWidget(m_layoutError);
    m_streamError = retryLine(this, &m_streamErrorText, [this] { m_controller->retryStream(); });
    m_streamError->setObjectName(u"gauges-stream-error"_s);
    column->addWidget(m_streamError);
    m_tiles = new EqualGaugeTiles(this);
    column->addWidget(m_tiles);
    m_compact = new CompactGaugesPanel(this);
    column->addWidget(m_compact);
    m_hint = CV::body(this).label(QString(), this);
    m_hint->setObjectName(u"gauges-hint"_s);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setMargin(12);
    column->addWidget(m_hint);
    m_history = CV::small(this).label(QString(), this);
    m_history->setObjectName(u"gauges-history"_s);
    m_history->setTextFormat(Qt::PlainText);
    column->addWidget(m_history);
    m_historyError = retryLine(this, &m_historyErrorText, [this] { m_controller->retryHistory(); });
    m_historyError->setObjectName(u"gauges-history-error"_s);
    column->addWidget(m_historyError);
    m_earlier = new QPushButton(u"Load earlier CAN readings (6 days)"_s, this);
    m_earlier->setObjectName(u"gauges-load-earlier"_s);
    m_earlier->setFlat(true);
    m_earlier->setIcon(cvIcon(u"history"_s, CV::ink(this), 18));
    connect(m_earlier, &QPushButton::clicked, m_controller, &LiveGaugesController::loadEarlier);
    column->addWidget(m_earlier, 0, Qt::AlignLeft);
    column->addStretch(1);
    rebuild();
}

LiveGaugesPanel::~LiveGaugesPanel() = default;

// Keeps the controller's current client and swaps the asset alone.
void LiveGaugesPanel::setAsset(LiveMapAsset asset)
{
    m_controller->setInputs(m_controller->api(), std::move(asset));
}

void LiveGaugesPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    m_controller->setOnScreen(isVisible());
}

void LiveGaugesPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Asks isVisible() instead of passing false, because a minimised window also sends hide events
    // while Qt still counts its widgets as visible.
    m_controller->setOnScreen(isVisible());
}

void LiveGaugesPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = CV::ink(this);
    fill.setAlphaF(0.03);
    QColor border = CV::border(this);
    border.setAlphaF(border.alphaF() * 0.7);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it from being
    // clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // The divider under the status row.
    const qreal y = m_status->geometry().bottom() + 4.5;
    // bottom() is the last pixel row inside the status row. If that is 39, y is 43.5, the centre
    // of pixel row 43, which lies in the middle of the column's 8-pixel gap (rows 40 to 47).
    painter.setPen(QPen(CV::border(this), 1));
    painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
}

void LiveGaugesPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A theme change repaints every part in the new colours.
    if (event->type() == QEvent::PaletteChange)
        scheduleRebuild();
}

// Merges a burst of changes into one rebuild on the next pass of the event loop. The panel is the
// timer's context, so nothing runs once it is destroyed.
void LiveGaugesPanel::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change raised while it runs can queue another one.
        m_rebuildQueued = false;
        rebuild();
    });
}

// Does not cancel a rebuild that is already queued; that one still runs later and reads the state
// again.
void LiveGaugesPanel::rebuildNow()
{
    m_rebuildQueued = false;
    rebuild();
}

void LiveGaugesPanel::rebuild()
{
    const LiveGaugesController &data = *m_controller;
    // Taken once, so that visibility, parked state, tiles and status row are judged at the same
    // instant.
    const HistoryInstant now = data.now();
    const GaugeLayout layout = data.layout();
    const LiveGaugeState &state = data.state();
    const QList<GaugeValue> visible = state.visible(layout, now);
    const QList<GaugeValue> &available = state.available();
    const bool parked = state.activityAt(now).parked;

    GaugesStatusInputs status;
    status.now = now;
    status.live = data.active();
    status.connected = data.connected();
    status.connecting = data.connecting();
    status.trackerReceivedAt = state.trackerReceivedAt();
    status.canRecordedAt = state.canRecordedAt();
    status.canReceivedAt = state.canReceivedAt();
    for (const GaugeValue &value : visible) {
        if (value.source == GaugeSource::can)
            status.values.append(value);
    }
    status.showCustomiseLabel = m_options.showCustomiseLabel;
    // Stays empty until a layout document has loaded, so the status row gets no customise action
    // before there is something to edit.
    std::function<void()> onCustomise;
    if (data.document())
        onCustomise = [this] { customise(); };
    m_status->setInputs(std::move(status), std::move(onCustomise));

    m_layoutErrorText->setText(data.layoutError().value_or(QString()));
    m_layoutError->setVisible(data.layoutError().has_value());
    m_streamErrorText->setText(data.streamError().value_or(QString()));
    m_streamError->setVisible(data.streamError().has_value());

    const QList<GaugeValue> tiles = tileReadings(visible, layout, m_options.tilesOnly);
    const QList<GaugeValue> compact
        = m_options.tilesOnly ? QList<GaugeValue>() : compactReadings(visible);
    m_tiles->setInputs(visible.isEmpty() ? QList<GaugeValue>() : tiles, now, m_options.maxColumns,
                       m_options.dense, m_options.accented);
    m_compact->setInputs(visible.isEmpty() ? QList<GaugeValue>() : compact, now, layout);

    QString hint;
    if (visible.isEmpty()) {
        // The parked hint also needs available readings, since pinning cannot help when none have
        // arrived. That case falls through to the last text.
        hint = parked && !available.isEmpty()
            ? u"No readings are selected for the parked view. Pin extra readings in Customise gauges."_s
            : !available.isEmpty()
            ? u"No gauges are currently shown. Check Customise gauges for available readings."_s
            : u"No gauge readings for this asset yet. Values appear when the tracker reports."_s;
    }
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());

    // Looks at the available readings and not the visible ones: a CAN reading hidden by the layout
    // still proves that the history holds some.
    const bool anyCan = std::any_of(available.begin(), available.end(), [](const GaugeValue &v) {
        return v.source == GaugeSource::can;
    });
    QString history;
    if (data.historyLoading())
        history = u"Loading last known CAN readings…"_s;
    else if (!data.historyError() && !anyCan)
        history
            = u"No CAN readings in the loaded history. Load an earlier period or wait for a new tracker message."_s;
    m_history->setText(history);
    m_history->setVisible(!history.isEmpty());
    // While a retry is loading, the old error stays hidden and the loading text stands alone.
    const bool historyFailed = !data.historyLoading() && data.historyError();
    m_historyErrorText->setText(data.historyError().value_or(QString()));
    m_historyError->setVisible(historyFailed);
    m_earlier->setEnabled(data.active() && !data.historyLoading());
}

// Uses isVisibleTo(), which ignores whether the panel itself is shown, so the answer also holds
// for a panel that is not on screen.
QString LiveGaugesPanel::historyText() const
{
    if (m_historyError->isVisibleTo(this))
        return m_historyErrorText->text();
    return m_history->isVisibleTo(this) ? m_history->text() : QString();
}

void LiveGaugesPanel::customise()
{
    // openEditor() dereferences the document without a check of its own, so this guard must stay
    // ahead of it.
    if (m_customising || !m_controller->document())
        return;
    openEditor();
}

void LiveGaugesPanel::openEditor()
{
    // Returns before m_customising is set, so a later attempt is not blocked.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const LiveMapAsset &asset = m_controller->asset();
    // The readings callback is handed to the editor and may be called after the panel and its
    // controller are gone; the guarded pointer then yields an empty list.
    QPointer<LiveGaugesController> data(m_controller);
    GaugeEditorInputs inputs {
        .api = m_controller->api(),
        .assetId = asset.id(),
        .assetTitle = asset.reference().isEmpty() ? asset.name() : asset.reference(),
        .document = *m_controller->document(),
        .readings = [data] { return data ? data->state().available() : QList<GaugeValue>(); },
        .asDialog = m_options.editorAsDialog,
    };
    // Built inside its theme host, so that it reads the theme in force.
    auto *host = new CVThemeHost(nullptr, true);
    auto *editor = new GaugeEditorScreen(std::move(inputs), host);
    host->setChild(editor);
    m_customising = true;
    QPointer<LiveGaugesPanel> self(this);
    if (m_options.editorAsDialog) {
        host->setCornerRadius(14);
        editor->layout()->setContentsMargins(32, 32, 32, 32);
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        const QSize area = navigator->size().isEmpty() ? screen.size() : navigator->size();
        // Leaves 32 pixels free on each side, up to a fixed maximum. An area of 1000 by 700 gives
        // 936 by 636, and one of 1600 by 1000 gives 1100 by 820.
        host->setFixedSize(std::min(1100, area.width() - 64), std::min(820, area.height() - 64));
        DialogOptions options;
        options.barrierDismissible = false;
        options.routeName = u"gauge-editor"_s;
        QCoro::Task<QVariant> shown = showModalDialog(this, host, options);
        // The panel is the context, so the callback is dropped if the panel is destroyed first.
        // Closing the dialog also requests the layout again while the controller is active; the
        // page branch below just clears the flag.
        QCoro::connect(std::move(shown), this, [this](const QVariant &) {
            m_customising = false;
            if (m_controller->active())
                m_controller->retryLayout();
        });
        return;
    }
    QCoro::Task<QVariant> shown = navigator->push(new Route(u"gauge-editor"_s, host));
    QCoro::connect(std::move(shown), this, [this](const QVariant &) { m_customising = false; });
}
