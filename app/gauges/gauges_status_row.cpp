/*
 * Shows how fresh gauge data is in one line: the live CAN feed, the tracker's age, the age of the
 * displayed CAN readings, and buttons for details and customising. setInputs() replaces all
 * inputs, derives the texts through GaugeStatusDetails::of(), then places the buttons and
 * repaints. Painting and tooltips both take their geometry from slotsFor(), so a tip matches what
 * is drawn under the pointer. The details dialog is built from the same derived texts. Ages are
 * measured against the instant in the inputs, so they advance only with the next setInputs().
 */
#include "app/gauges/gauges_status_row.h"

#include "app/gauges/gauge_reading_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString stampAndAge(const std::optional<HistoryInstant> &time, HistoryInstant now)
{
    if (!time)
        return u"Unavailable"_s;
    return gaugeNumericTimestamp(*time) + u" ("_s + gaugeStatusAge(time, now) + u')';
}

// Used both to measure in slotsFor() and to draw in paintEvent(); with two different fonts the
// slots would not fit their texts.
QFont rowFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

} // namespace

QString gaugeStatusAge(const std::optional<HistoryInstant> &time, HistoryInstant now)
{
    if (!time)
        return u"—"_s;
    // A time ahead of now, as from a device clock that runs fast, gets its own wording and never
    // reaches gaugeAge().
    if (*time > now)
        return u"future time"_s;
    return gaugeAge(*time, now);
}

QString gaugeStatusShortAge(const std::optional<HistoryInstant> &time, HistoryInstant now)
{
    if (!time)
        return u"—"_s;
    if (*time > now)
        return u"future"_s;
    QString age = gaugeAge(*time, now);
    // Removes the four characters of " ago", so an age like "3 min ago" would become "3 min". Text
    // without that ending is left alone.
    if (const qsizetype at = age.indexOf(u" ago"); at >= 0)
        age.remove(at, 4);
    if (const qsizetype at = age.indexOf(u"just now"); at >= 0)
        age.replace(at, 8, u"now"_s);
    return age;
}

// Walks the values once, counting CAN readings and collecting their recorded times, then words the
// result by whether those times are absent, equal or different.
GaugeStatusDetails GaugeStatusDetails::of(const GaugesStatusInputs &inputs)
{
    GaugeStatusDetails details;
    const HistoryInstant now = inputs.now;
    // Live is tested first, so a paused feed reads "Paused" even while a connection is still up.
    details.feedLabel = !inputs.live ? u"Paused"_s
        : inputs.connected           ? u"Connected"_s
        : inputs.connecting          ? u"Connecting…"_s
                                     : u"Disconnected"_s;
    details.feedDescription = u"Live CAN feed "_s + details.feedLabel.toLower();
    details.trackerAge = gaugeStatusAge(inputs.trackerReceivedAt, now);
    details.tracker = stampAndAge(inputs.trackerReceivedAt, now);
    QList<HistoryInstant> times;
    int untimed = 0;
    int readings = 0;
    for (const GaugeValue &value : inputs.values) {
        if (value.source != GaugeSource::can)
            continue;
        // A field without a reading counts as missing only; its held flag and record time are
        // ignored.
        if (!value.hasReading()) {
            ++details.missingCount;
            continue;
        }
        ++readings;
        details.heldCount += value.held;
        if (value.recordTime)
            times.append(*value.recordTime);
        else
            ++untimed;
    }
    // After sorting, first is the oldest and last the newest, so comparing these two is enough to
    // tell whether all the times are equal.
    std::sort(times.begin(), times.end());
    if (times.isEmpty()) {
        details.canAge = details.shortCanAge = u"—"_s;
        // Having no times can mean two things: readings exist but none carries a time, or there is
        // no CAN reading at all.
        details.canDescription = readings > 0
            ? u"Recorded time is unavailable for displayed CAN readings."_s
            : u"No displayed CAN measurements."_s;
    } else if (times.first() == times.last() && untimed == 0) {
        details.canAge = gaugeStatusAge(times.first(), now);
        details.shortCanAge = gaugeStatusShortAge(times.first(), now);
        details.canDescription
            = u"Displayed CAN readings recorded "_s + stampAndAge(times.first(), now) + u'.';
    } else {
        // Also reached when the known times agree but some reading has none. Two readings of
        // 10:00:00 and one untimed give "mixed", the same oldest and newest, and "1 reading has no
        // recorded time."
        details.canAge = details.shortCanAge = u"mixed"_s;
        details.canDescription
            = u"Displayed CAN readings have different recorded times.\nOldest: "_s
            + stampAndAge(times.first(), now) + u".\nNewest: "_s + stampAndAge(times.last(), now)
            + u'.';
        if (untimed > 0)
            details.canDescription += u'\n' + QString::number(untimed)
                + (untimed == 1 ? u" reading has"_s : u" readings have"_s)
                + u" no recorded time."_s;
    }
    // These come from the latest CAN message in the inputs, not from the displayed values, so they
    // can be newer than the ages above.
    details.lastCanRecorded = stampAndAge(inputs.canRecordedAt, now);
    details.lastCanReceived = stampAndAge(inputs.canReceivedAt, now);
    if (!inputs.canRecordedAt || !inputs.canReceivedAt) {
        details.deliveryDelay = u"Unavailable"_s;
    } else if (*inputs.canReceivedAt < *inputs.canRecordedAt) {
        // A negative delay is explained in words instead of being shown as a number.
        details.deliveryDelay = u"Received before the recorded time; device clock may differ."_s;
    } else {
        // The cast drops fractions: a delay of 2.9 seconds reads "2s".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            *inputs.canReceivedAt - *inputs.canRecordedAt);
        details.deliveryDelay
            = QString::number(seconds.count()) + u"s (received minus recorded time)"_s;
    }
    return details;
}

// The geometry and texts of the row for one width. It is worked out anew on each request and not
// stored, so it cannot lag behind a resize or new inputs.
struct GaugesStatusRow::Slots
{
    bool feedLabel = false;
    bool shortRow = false;
    QString tracker;
    QString can;
    QRectF feed;
    QRectF trackerSlot;
    QRectF canSlot;
};

GaugesStatusRow::GaugesStatusRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"gauges-status-row"_s);
    m_info = new CVIconButton(u"info_outline"_s, u"Reading status and timestamps"_s, QSize(36, 36),
                              18, this);
    m_info->setObjectName(u"gauges-status-info"_s);
    connect(m_info, &CVIconButton::clicked, this, &GaugesStatusRow::showDetails);
    m_customise = new CVIconButton(u"tune"_s, u"Customise gauges"_s, QSize(36, 36), 18, this);
    m_customise->setObjectName(u"gauges-status-customise"_s);
    m_customiseLabel = new QPushButton(u"Customise gauges"_s, this);
    m_customiseLabel->setObjectName(u"gauges-status-customise"_s);
    m_customiseLabel->setFlat(true);
    // Both customise buttons share one handler, which reads m_onCustomise at the click;
    // setInputs() can therefore swap the callback without reconnecting.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_customise),
                                    static_cast<QAbstractButton *>(m_customiseLabel)})
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_onCustomise)
                m_onCustomise();
        });
    m_customiseLabel->hide();
}

GaugesStatusRow::~GaugesStatusRow()
{
    // The dialog goes with the row, after the current frame.
    for (QWidget *widget = m_dialog; widget; widget = widget->parentWidget()) {
        // Climbs from the dialog to the route that carries it, since the route is what has to go.
        // Deletion waits for the event loop, and a route that no longer has a navigator by then is
        // left alone.
        if (auto *route = qobject_cast<Route *>(widget)) {
            QPointer<Route> held(route);
            QTimer::singleShot(0, route, [held] {
                if (held && held->navigator())
                    held->deleteLater();
            });
            break;
        }
    }
}

void GaugesStatusRow::setInputs(GaugesStatusInputs inputs, std::function<void()> onCustomise)
{
    m_inputs = std::move(inputs);
    m_onCustomise = std::move(onCustomise);
    // Must read m_inputs, as the parameter has just been moved from.
    m_details = GaugeStatusDetails::of(m_inputs);
    const int side = buttonSide();
    m_info->setExtent(side, 18);
    m_customise->setExtent(side, 18);
    m_info->setColour(CV::ink(this));
    m_customise->setColour(CV::ink(this));
    m_customiseLabel->setIcon(cvIcon(u"tune"_s, CV::ink(this), 16));
    // Without a callback both buttons are disabled, so they never look usable while doing nothing.
    m_customise->setEnabled(bool(m_onCustomise));
    m_customiseLabel->setEnabled(bool(m_onCustomise));
    m_customise->setVisible(!m_inputs.showCustomiseLabel);
    m_customiseLabel->setVisible(m_inputs.showCustomiseLabel);
    setFixedHeight(m_inputs.touch ? 48 : 40);
    setAccessibleName(m_details.feedDescription);
    // Called explicitly, after the height is set, because a change of button or size need not
    // change the row's own size and so may bring no resize event. Placement centres the buttons on
    // the height.
    placeButtons();
    update();
}

// Chooses among three forms by width: feed label with full ages, feed icon with full ages, or
// short ages. The remaining space is then shared between the two ages by text width.
GaugesStatusRow::Slots GaugesStatusRow::slotsFor(qreal width) const
{
    const QFontMetricsF metrics(rowFont());
    const auto m = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const qreal b = buttonSide();
    const qreal customise
        = m_inputs.showCustomiseLabel ? 4 + m_customiseLabel->sizeHint().width() : b;
    const qreal buttons = b + customise;
    Slots slots;
    slots.tracker = u"Tracker "_s + m_details.trackerAge;
    slots.can = u"CAN "_s + m_details.canAge;
    // The 23 is the 18 pixel icon and a gap of 5; the 38 covers two dividers of 15 and leaves 8
    // over. With a label of 60, tracker text 90, CAN text 70 and buttons 72, the label shows from
    // 353 pixels, and the short form starts below 288.
    slots.feedLabel
        = width >= 23 + m(m_details.feedLabel) + m(slots.tracker) + m(slots.can) + 38 + buttons;
    slots.shortRow
        = !slots.feedLabel && width < 18 + m(slots.tracker) + m(slots.can) + 38 + buttons;
    if (slots.shortRow) {
        // The short tracker text drops the word "Tracker"; paintEvent() puts a clock icon before
        // it when there is room.
        slots.tracker = gaugeStatusShortAge(m_inputs.trackerReceivedAt, m_inputs.now);
        slots.can = u"CAN "_s + m_details.shortCanAge;
    }
    const qreal feed = 18 + (slots.feedLabel ? 5 + m(m_details.feedLabel) : 0);
    slots.feed = QRectF(0, 0, feed, height());
    const qreal divider = 15;
    // Clamped at zero, so a very narrow row gives empty slots instead of negative widths.
    const qreal free = std::max<qreal>(0, width - feed - 2 * divider - buttons);
    // The 18 reserves the clock icon of 14 and its gap of 4, the same offset paintEvent() applies.
    // Continuing the example at 353 pixels, 168 are free; weights 91 and 71 give the tracker about
    // 94.4 and CAN about 73.6.
    const qreal trackerWeight = std::ceil(m(slots.tracker) + (slots.shortRow ? 18 : 0)) + 1;
    const qreal canWeight = std::ceil(m(slots.can)) + 1;
    const qreal trackerWidth = free * trackerWeight / (trackerWeight + canWeight);
    slots.trackerSlot = QRectF(feed + divider, 0, trackerWidth, height());
    slots.canSlot = QRectF(slots.trackerSlot.right() + divider, 0, free - trackerWidth, height());
    return slots;
}

bool GaugesStatusRow::shortRow() const
{
    return slotsFor(width()).shortRow;
}

void GaugesStatusRow::placeButtons()
{
    const int side = buttonSide();
    const int top = (height() - side) / 2;
    // Works leftwards from the right edge. In a row 360 wide with sides of 36, the icon button
    // lands at 324 and info at 288. The widths and the gap of 4 before a labelled button must
    // agree with slotsFor(), or the texts would run under the buttons.
    int right = width();
    QWidget *customise
        = m_inputs.showCustomiseLabel ? static_cast<QWidget *>(m_customiseLabel) : m_customise;
    const int customiseWidth = m_inputs.showCustomiseLabel ? customise->sizeHint().width() : side;
    right -= customiseWidth;
    customise->setGeometry(right, top, customiseWidth, side);
    right -= m_inputs.showCustomiseLabel ? 4 + side : side;
    m_info->setGeometry(right, top, side, side);
}

void GaugesStatusRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void GaugesStatusRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Slots slots = slotsFor(width());
    // Tests the states in the same order as the feed label, so icon and wording cannot disagree.
    const QString icon = !m_inputs.live ? u"pause_circle_outline"_s
        : m_inputs.connected            ? u"sensors"_s
        : m_inputs.connecting           ? u"sync"_s
                                        : u"sensors_off"_s;
    const QColor iconColour
        = m_inputs.live && m_inputs.connected ? CV::accent(this) : CV::muted(this);
    const qreal middle = height() / 2.0;
    paintCVIcon(painter, QRectF(0, middle - 9, 18, 18), icon, iconColour, 18);
    painter.setFont(rowFont());
    painter.setPen(CV::ink(this));
    const QFontMetricsF metrics(painter.font());
    if (slots.feedLabel)
        painter.drawText(QRectF(23, 0, slots.feed.width() - 23, height()), Qt::AlignVCenter,
                         m_details.feedLabel);
    painter.setPen(QPen(CV::border(this), 1));
    // Half of the 15 pixel divider, which centres each line between its neighbours.
    for (qreal x : {slots.feed.right() + 7.5, slots.trackerSlot.right() + 7.5})
        painter.drawLine(QPointF(x, middle - 6), QPointF(x, middle + 6));
    painter.setPen(CV::ink(this));
    QRectF tracker = slots.trackerSlot;
    // Below 40 pixels the clock is left out and the text takes the whole slot; from 40 up at least
    // 22 remain beside it.
    if (slots.shortRow && tracker.width() >= 40) {
        paintCVIcon(painter, QRectF(tracker.left(), middle - 7, 14, 14), u"schedule"_s,
                    CV::muted(this), 14);
        tracker.setLeft(tracker.left() + 18);
    }
    painter.setPen(CV::ink(this));
    painter.drawText(tracker, Qt::AlignVCenter,
                     metrics.elidedText(slots.tracker, Qt::ElideRight, tracker.width()));
    painter.drawText(slots.canSlot, Qt::AlignVCenter,
                     metrics.elidedText(slots.can, Qt::ElideRight, slots.canSlot.width()));
}

bool GaugesStatusRow::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const Slots slots = slotsFor(width());
    QString tip;
    if (slots.feed.contains(help->pos()))
        tip = m_details.feedDescription + u". This is the live CAN feed, not tracker freshness."_s;
    else if (slots.trackerSlot.contains(help->pos()))
        tip = u"Tracker received: "_s + m_details.tracker;
    else if (slots.canSlot.contains(help->pos()))
        tip = m_details.canDescription;
    // Over a divider, or anywhere else outside the three slots, a tip still on screen is taken
    // down.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // The event counts as handled even without a tip, so it does not go on to the parent.
    return true;
}

QSize GaugesStatusRow::sizeHint() const
{
    return {360, m_inputs.touch ? 48 : 40};
}

QSize GaugesStatusRow::minimumSizeHint() const
{
    return {2 * buttonSide() + 80, m_inputs.touch ? 48 : 40};
}

namespace {

// Builds the dialog's content from a finished set of texts. Theme and available height are read
// from the row, because the new widgets are not yet under a navigator.
QWidget *detailsDialog(const GaugeStatusDetails &details, const QWidget *row)
{
    auto *surface = new QFrame;
    surface->setObjectName(u"gauges-status-details"_s);
    auto *host = new CVThemeHost(surface, false);
    const bool dark = CV::of(row) != CVTheme::light;
    surface->setAutoFillBackground(true);
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x24, 0x29, 0x30) : CV::surface(row));
    surface->setPalette(palette);
    surface->setFixedWidth(408);
    auto *outer = new QVBoxLayout(surface);
    outer->setContentsMargins(24, 20, 24, 16);
    CVTextStyle title = CV::heading(surface);
    title.size = 20;
    outer->addWidget(title.label(u"Reading status"_s, surface));
    auto *scroll = new QScrollArea(surface);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    const auto text = [&column, content](const QString &line) {
        QLabel *label = CV::body(content).label(line, content);
        // Plain text keeps values from being read as markup and preserves the line breaks in the
        // CAN description.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    };
    const auto detail = [&column, content](const QString &name, const QString &value) {
        CVTextStyle label = CV::body(content);
        label.weight = 600;
        label.size = 14;
        column->addWidget(label.label(name, content));
        column->addSpacing(3);
        QLabel *shown = CV::body(content).label(value, content);
        shown->setTextFormat(Qt::PlainText);
        shown->setObjectName(u"gauges-status-detail"_s);
        column->addWidget(shown);
        column->addSpacing(12);
    };
    const auto divider = [&column, content](int height) {
        // The height is split evenly around the line: 24 gives 12 above and 12 below.
        column->addSpacing(height / 2);
        auto *line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        column->addSpacing(height / 2);
    };
    text(details.feedDescription);
    column->addSpacing(8);
    text(
        u"Connection describes the live CAN feed, not when the tracker or readings last reported."_s);
    column->addSpacing(8);
    text(
        u"Cards retain the last available readings with their recorded ages. Use Customise gauges to choose and pin the readings you need."_s);
    divider(24);
    detail(u"Tracker received"_s, details.tracker);
    detail(u"Displayed CAN readings"_s, details.canDescription);
    // The retained and unavailable sections appear only when their counts are above zero, so an
    // ordinary state stays short.
    if (details.heldCount >= 1)
        detail(u"Retained readings"_s,
               QString::number(details.heldCount) + u" last known CAN "_s
                   + (details.heldCount == 1 ? u"reading"_s : u"readings"_s)
                   + u" retained at the original recorded time."_s);
    if (details.missingCount > 0)
        detail(u"Unavailable readings"_s,
               QString::number(details.missingCount) + u" displayed CAN "_s
                   + (details.missingCount == 1 ? u"field has"_s : u"fields have"_s)
                   + u" no measurement."_s);
    divider(16);
    detail(u"Latest CAN message recorded"_s, details.lastCanRecorded);
    detail(u"Latest CAN message received"_s, details.lastCanReceived);
    detail(u"CAN delivery delay"_s, details.deliveryDelay);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *close = new QPushButton(u"Close"_s, surface);
    close->setObjectName(u"gauges-status-close"_s);
    QObject::connect(close, &QPushButton::clicked, surface, [surface] {
        // Looked up at the click, when the surface sits inside the navigator that shows it.
        if (Navigator *navigator = Navigator::of(surface))
            navigator->maybePop();
    });
    outer->addWidget(close, 0, Qt::AlignRight);
    // As tall as its texts need, within the window; it scrolls beyond that.
    const Navigator *navigator = Navigator::of(row);
    const int room = navigator ? navigator->height() - 64 : 820;
    // Everything but the scrolled texts: margins, title, button and spacing. It is right only once
    // all of these are in the layout.
    const int chrome = outer->sizeHint().height() - scroll->sizeHint().height();
    // 360 is the fixed width of 408 less the two side margins of 24. Wrapped labels grow taller as
    // they narrow, so the height has to be asked for at this width.
    const int texts = content->hasHeightForWidth() ? content->heightForWidth(360)
                                                   : content->sizeHint().height();
    const int needed = chrome + texts;
    // With a navigator 700 tall there is room for 636: texts needing 500 get 500, and 900 is cut
    // to 636 and scrolls. The floor of 200 wins even when the room is smaller.
    surface->setFixedHeight(std::max(200, std::min(needed, room)));
    return host;
}

} // namespace

void GaugesStatusRow::showDetails()
{
    // Allows one dialog at a time, and does nothing when the row is not inside a navigator.
    if (m_dialogOpen || !Navigator::of(this))
        return;
    m_dialogOpen = true;
    // The dialog gets the texts as they are now; later setInputs() calls do not change one that is
    // open.
    QWidget *dialog = detailsDialog(m_details, this);
    m_dialog = dialog;
    DialogOptions options;
    options.routeName = u"gauges-status-details"_s;
    QCoro::Task<QVariant> shown = showModalDialog(this, dialog, options);
    // Tied to the row, so the handler does not run once the row is destroyed. Clearing both
    // members when the dialog closes lets it open again and leaves the destructor nothing to
    // remove.
    QCoro::connect(std::move(shown), this, [this](const QVariant &) {
        m_dialogOpen = false;
        m_dialog = nullptr;
    });
}
