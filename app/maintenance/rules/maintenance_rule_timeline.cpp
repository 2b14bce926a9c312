/*
 * Draws service schedules as horizontal tracks of evenly spaced markers, and wraps them in a panel
 * that loads its own data. The panel awaits its loader, stores the result and rebuilds its whole
 * body: one track for each basis that has points, then one legend shared by them. Within a track,
 * painting, hit testing and centring share the slot width and the scroll bar value, so relayout
 * has to run whenever the points or the viewport width change. The sizing and wording rules are
 * free functions that need no widget.
 */
#include "app/maintenance/rules/maintenance_rule_timeline.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kDone(0xFF16A34A);
const QColor kOverdue(0xFFC0392B);
const QColor kNext(0xFFF59E0B);
constexpr int kReadingHeight = 20;
constexpr int kBand = 34;
// Height of one line of guide text. Each guide is given two such lines, so 36 px.
constexpr int kGuideLine = 18;

// An unknown status reads as upcoming, which matches the marker painter: it draws the hollow ring
// for anything it does not recognise.
QString statusName(const QString &status)
{
    if (status == u"completed")
        return QStringLiteral("Completed");
    if (status == u"overdue")
        return QStringLiteral("Overdue");
    if (status == u"active")
        return QStringLiteral("Due next");
    return QStringLiteral("Upcoming");
}

QString reading(double value, const QString &basis)
{
    return maintenanceReading(MaintenanceValue(value), basis);
}

} // namespace

// Shares the width out evenly within limits. At 1000 px, 5 points get 200 each; 20 points would
// get 50, are raised to 128 and so need scrolling; 2 points are held to 220 and leave space on the
// right. No points returns early to avoid dividing by zero.
double maintenanceTimelineSlotWidth(double available, qsizetype points)
{
    if (points == 0)
        return 128;
    return std::clamp(available / double(points), 128.0, 220.0);
}

// Finds the scroll value that centres the first active point. With slots of 128, a viewport of 600
// and index 6 this is 768 + 64 - 300 = 532; index 0 gives -236, which becomes 0. None means no
// point is active, and the caller then leaves the scroll position alone.
std::optional<int> maintenanceTimelineDueOffset(const QList<MaintenanceRuleTimelinePoint> &points,
                                                double slot, int viewport, int maximum)
{
    for (qsizetype i = 0; i < points.size(); ++i)
        if (points.at(i).status == u"active")
            return std::clamp(int(i * slot + slot / 2 - viewport / 2.0), 0, std::max(0, maximum));
    return std::nullopt;
}

// An interval of zero or less is left out, so the tip is then the status name alone.
QString maintenanceTimelinePointTip(const MaintenanceRuleTimelinePoint &point, const QString &basis)
{
    QString tip = statusName(point.status);
    if (point.interval > 0)
        tip += QStringLiteral(" \u00b7 ") + reading(point.interval, basis)
            + QStringLiteral(" interval");
    return tip;
}

// Builds rich text, so the readings are escaped before they go between the tags. The result is
// empty when the basis has no map or its value is null, and the panel then adds no box. A null
// interval drops only the middle clause.
QString maintenanceTimelineLastService(const MaintenanceValue &lastServices, const QString &basis)
{
    const MaintenanceValue &last = lastServices[basis];
    if (!last.isMap() || last[u"value"].isNull())
        return {};
    QString text = QStringLiteral("Last service notification was at <b>")
        + maintenanceReading(last[u"value"], basis).toHtmlEscaped() + QStringLiteral("</b>");
    if (!last[u"interval"].isNull())
        text += QStringLiteral(" as part of the <b>")
            + maintenanceReading(last[u"interval"], basis).toHtmlEscaped()
            + QStringLiteral(" interval</b>");
    text += last[u"cleared"].isTrue() ? QStringLiteral(", and it has been serviced.")
                                      : QStringLiteral(".");
    return text;
}

// Draws one marker around its centre, for both the track and the legend. The colour stays invalid
// unless the status is completed, overdue or active, and that invalid colour selects the hollow
// ring below.
void paintMaintenanceTimelineMarker(QPainter &painter, QPointF centre, const QString &status,
                                    const QColor &accent, const QColor &card, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    double size = 18;
    if (status == u"completed")
        colour = kDone;
    else if (status == u"overdue")
        colour = kOverdue;
    else if (status == u"active") {
        colour = kNext;
        size = 24;
    }
    size *= scale;
    const QRectF dot(centre.x() - size / 2, centre.y() - size / 2, size, size);
    if (!colour.isValid()) {
        painter.setPen(QPen(accent, 3 * scale));
        painter.setBrush(card);
        // The pen is 3 wide and centred on the outline, so insetting by 1.5 keeps the ring's outer
        // edge on the 18 px circle.
        painter.drawEllipse(dot.adjusted(1.5 * scale, 1.5 * scale, -1.5 * scale, -1.5 * scale));
        painter.restore();
        return;
    }
    QColor glow = colour;
    glow.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    // The glow adds 5 px on each side. For the active marker that makes 24 + 10 = 34, exactly the
    // band height, so a larger marker or glow needs a taller band.
    painter.drawEllipse(dot.adjusted(-5 * scale, -5 * scale, 5 * scale, 5 * scale));
    painter.setPen(QPen(CV::mix(colour, Qt::black, 0.15), 1));
    painter.setBrush(colour);
    painter.drawEllipse(dot);
    painter.restore();
}

namespace {

// One legend entry: the marker at 70 %, its name and what it means.
class LegendItem : public QWidget
{
public:
    LegendItem(QString status, QString label, QString text, QWidget *parent)
        : QWidget(parent)
        , m_status(std::move(status))
    {
        // The parameter was moved from in the initialiser list, so the name has to be built from
        // the member.
        setObjectName(QStringLiteral("maintenance-timeline-legend-") + m_status);
        auto *row = new QHBoxLayout(this);
        // The left margin keeps the text clear of the marker painted around x = 10. The widest
        // one, active at scale 0.7, is 23.8 px across and ends near x = 21.9.
        row->setContentsMargins(24, 0, 0, 0);
        row->setSpacing(0);
        auto *name = new QLabel(QStringLiteral("<b>") + label + QStringLiteral("</b>&nbsp;&nbsp;")
                                    + QStringLiteral("<span style='font-size:11.5pt'>") + text
                                    + QStringLiteral("</span>"),
                                this);
        // The visible text is markup, so the plain name is kept here for assistive tools and for
        // the legend's labels().
        name->setAccessibleName(label);
        row->addWidget(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintMaintenanceTimelineMarker(painter, QPointF(10, height() / 2.0), m_status,
                                       maintenanceAccent(this), CV::cardColour(this), 0.7);
    }

private:
    QString m_status;
};

} // namespace

MaintenanceTimelineLegend::MaintenanceTimelineLegend(bool overdue, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-timeline-legend"));
    auto *layout = new CVWrapLayout(22, 10, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LegendItem(QStringLiteral("completed"), QStringLiteral("Completed"),
                                     QStringLiteral("Service done"), this));
    if (overdue)
        layout->addWidget(new LegendItem(QStringLiteral("overdue"), QStringLiteral("Overdue"),
                                         QStringLiteral("Passed with no service recorded"), this));
    layout->addWidget(new LegendItem(QStringLiteral("active"), QStringLiteral("Due next"),
                                     QStringLiteral("Next service due"), this));
    layout->addWidget(new LegendItem(QStringLiteral("future"), QStringLiteral("Upcoming"),
                                     QStringLiteral("Still to come"), this));
}

// Reads the accessible names set by the items. Another QLabel placed anywhere inside the legend
// would show up in this list too.
QStringList MaintenanceTimelineLegend::labels() const
{
    QStringList labels;
    for (QLabel *label : findChildren<QLabel *>())
        labels.append(label->accessibleName());
    return labels;
}

MaintenanceTimelineTrack::MaintenanceTimelineTrack(QString basis,
                                                   QList<MaintenanceRuleTimelinePoint> points,
                                                   QString keyPrefix, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_basis(std::move(basis))
    , m_points(std::move(points))
    , m_keyPrefix(std::move(keyPrefix))
{
    // Built from the members because the parameters have already been moved from. The basis in the
    // name keeps tracks of different bases apart.
    setObjectName(m_keyPrefix + u'-' + m_basis);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is fixed to the size hint, so the hint has to cover the tallest guide list;
    // vertical scrolling is off.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
}

// The guide count can change the height, hence updateGeometry. Centring waits for the next turn of
// the event loop so that pending layout work can settle first; the timer is bound to this object
// and lapses if the track is destroyed.
void MaintenanceTimelineTrack::setPoints(QList<MaintenanceRuleTimelinePoint> points)
{
    m_points = std::move(points);
    relayout();
    updateGeometry();
    QTimer::singleShot(0, this, [this] { showDue(); });
}

// Starts at 1 because a point without guides still shows a "No guide" entry.
int MaintenanceTimelineTrack::guideLines() const
{
    int most = 1;
    for (const MaintenanceRuleTimelinePoint &point : m_points)
        most = std::max<int>(most, point.guides.size());
    return most;
}

int MaintenanceTimelineTrack::hintHeight() const
{
    return overflows() ? 22 : 0;
}

// Half a pixel of slack absorbs rounding when the slots were divided to fill the width exactly.
// Real overflow comes from the 128 minimum: 5 points in 600 px need 640.
bool MaintenanceTimelineTrack::overflows() const
{
    return m_slot * m_points.size() > viewport()->width() + 0.5;
}

// One guide gives 22 + 20 + 6 + 34 + 8 + 36 + 8 + 14 = 148, and each further guide on the fullest
// point adds 36. The 22 for the scroll hint is reserved even when the hint is not shown, so the
// height does not depend on the width. Keep the terms in step with the offsets in paintEvent.
QSize MaintenanceTimelineTrack::sizeHint() const
{
    const int height = 22 + kReadingHeight + 6 + kBand + 8 + guideLines() * kGuideLine * 2 + 8 + 14;
    return QSize(400, height);
}

// The slot comes first because the range depends on it. Ten points in 600 px give slots of 128, a
// total of 1280 and a range of 0 to 680. When the slots fit, the range is 0 to 0, which hides the
// scroll bar.
void MaintenanceTimelineTrack::relayout()
{
    m_slot = maintenanceTimelineSlotWidth(viewport()->width(), m_points.size());
    const int total = int(m_slot * m_points.size());
    horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void MaintenanceTimelineTrack::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Centring runs again on each show, so a position the user scrolled to earlier is lost if the
// track has an active point.
void MaintenanceTimelineTrack::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    QTimer::singleShot(0, this, [this] { showDue(); });
}

void MaintenanceTimelineTrack::showDue()
{
    // Refreshes the slot width and the scroll maximum first, as the offset is computed from both
    // and the width may have changed since the call was queued.
    relayout();
    if (const std::optional<int> offset = maintenanceTimelineDueOffset(
            m_points, m_slot, viewport()->width(), horizontalScrollBar()->maximum()))
        horizontalScrollBar()->setValue(*offset);
}

// The hover area in viewport coordinates, 24 px square for each status, so the 18 px dots have a 3
// px margin. It repeats the painting arithmetic: index 2 with slots of 128, no scroll and no hint
// gives a centre of about (320, 43). Change both together or tips will miss their markers.
QRect MaintenanceTimelineTrack::markerRect(int index) const
{
    const int x = int(index * m_slot - horizontalScrollBar()->value());
    const int y = hintHeight() + kReadingHeight + 6;
    return QRect(x + int(m_slot / 2) - 12, y + kBand / 2 - 12, 24, 24);
}

void MaintenanceTimelineTrack::paintEvent(QPaintEvent *)
{
    // A scroll area paints on its viewport and does not shift the drawing itself, so the scroll
    // value is subtracted from each x below.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = maintenanceAccent(this);
    const QColor ink = CV::ink(this);
    const QColor border = CV::border(this);
    if (overflows()) {
        paintCVIcon(painter, QRectF(0, 2, 16, 16), QStringLiteral("swap_horiz"), accent, 16);
        QFont italic = font();
        italic.setItalic(true);
        painter.setFont(italic);
        painter.setPen(accent);
        painter.drawText(QRect(20, 0, viewport()->width() - 20, 20), Qt::AlignVCenter,
                         QStringLiteral("Scroll to see the full schedule"));
    }
    const int top = hintHeight();
    const int scroll = horizontalScrollBar()->value();
    QFont bold = font();
    bold.setPixelSize(18);
    bold.setWeight(QFont::Bold);
    QFont small = font();
    small.setPixelSize(15);
    for (int i = 0; i < m_points.size(); ++i) {
        const MaintenanceRuleTimelinePoint &point = m_points.at(i);
        const double x = i * m_slot - scroll;
        // Skips slots wholly outside the viewport.
        if (x + m_slot < 0 || x > viewport()->width())
            continue;
        const QColor readingColour = point.status == u"active" ? kNext
            : point.status == u"overdue"                       ? kOverdue
                                                               : ink;
        painter.setFont(bold);
        painter.setPen(readingColour);
        const QRectF readingRect(x + 4, top, m_slot - 8, kReadingHeight);
        painter.drawText(readingRect, Qt::AlignCenter,
                         QFontMetrics(bold).elidedText(reading(point.reading, m_basis),
                                                       Qt::ElideRight, int(m_slot - 8)));
        const double band = top + kReadingHeight + 6;
        const double rail = band + kBand / 2.0 - 3;
        painter.setPen(Qt::NoPen);
        // The rail between two points is drawn in halves: this slot paints its left half by its
        // own status and its right half by the next point's. Both halves of a segment therefore
        // take the later point's colour, and a completed point followed by an active one is joined
        // by the plain border colour. The outer ends of the track get no rail.
        if (i > 0) {
            painter.setBrush(point.status == u"completed" ? kDone : border);
            painter.drawRoundedRect(QRectF(x, rail, m_slot / 2, 6), 3, 3);
        }
        if (i + 1 < m_points.size()) {
            painter.setBrush(m_points.at(i + 1).status == u"completed" ? kDone : border);
            painter.drawRoundedRect(QRectF(x + m_slot / 2, rail, m_slot / 2, 6), 3, 3);
        }
        // Drawn after the rail so that the marker covers the join at the slot's centre.
        paintMaintenanceTimelineMarker(painter, QPointF(x + m_slot / 2, band + kBand / 2.0),
                                       point.status, accent, CV::cardColour(this));
        const QStringList guides
            = point.guides.isEmpty() ? QStringList {QStringLiteral("No guide")} : point.guides;
        const QRectF box(x + 4, band + kBand + 8, m_slot - 8, guides.size() * kGuideLine * 2 + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::field(this));
        painter.drawRoundedRect(box, 6, 6);
        double y = box.top() + 2;
        painter.setFont(small);
        for (const QString &guide : guides) {
            paintCVIcon(painter, QRectF(box.left() + 4, y + 3, 12, 12), QStringLiteral("checklist"),
                        CV::muted(this), 12);
            painter.setPen(ink);
            const QRectF text(box.left() + 20, y, box.width() - 24, kGuideLine * 2);
            // The text wraps over two lines, so it is elided against twice the width, less 10 px
            // for space lost at the break. A slot of 128 leaves 96 px for text and elides at 182.
            painter.drawText(
                text, Qt::TextWordWrap,
                QFontMetrics(small).elidedText(guide, Qt::ElideRight, int(text.width() * 2 - 10)));
            y += kGuideLine * 2;
        }
    }
}

// Markers are painted and not widgets, so their tips are found by position. A tooltip request is
// consumed even when it hits no marker, which also clears an old tip. Other events must reach the
// base class, as it passes them to the paint, resize and mouse handlers.
bool MaintenanceTimelineTrack::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < m_points.size(); ++i)
            if (markerRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   maintenanceTimelinePointTip(m_points.at(i), m_basis),
                                   viewport());
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Keeps where the drag began and the scroll value at that moment. Moves are measured from these,
// not from the previous event, so steps cut short at either end do not add up. Dragging 40 px to
// the left scrolls 40 px further along.
void MaintenanceTimelineTrack::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = int(event->position().x());
    m_dragValue = horizontalScrollBar()->value();
}

void MaintenanceTimelineTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        horizontalScrollBar()->setValue(m_dragValue - (int(event->position().x()) - m_dragFrom));
}

MaintenanceServiceTimeline::MaintenanceServiceTimeline(
    std::function<QCoro::Task<MaintenanceRuleTimelines>()> load, MaintenanceValue lastServices,
    QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_lastServices(std::move(lastServices))
{
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(16, 14, 16, 16);
    m_body->setSpacing(0);
    // Nothing is loaded and nothing has failed yet, so this first pass hides the panel until the
    // loader answers.
    rebuild();
    // The qualifier is needed because the constructor's parameter has the same name as the method.
    this->load();
}

QCoro::Task<void> MaintenanceServiceTimeline::load()
{
    // The widget can be destroyed while the coroutine is suspended, so members may be touched
    // after the await only once this pointer has been checked.
    QPointer<MaintenanceServiceTimeline> self(this);
    // Numbers the request so that only the latest one is applied. If Retry starts request 3 while
    // request 2 is pending, the answer to 2 is dropped, whether it succeeds or fails.
    const int generation = ++m_generation;
    std::optional<MaintenanceRuleTimelines> loaded;
    try {
        loaded = co_await m_load();
    } catch (...) {
        loaded.reset();
    }
    if (!self || generation != m_generation)
        co_return;
    if (loaded) {
        m_timelines = std::move(loaded);
        m_failed = false;
    } else {
        // Timelines from an earlier load are kept, and rebuild prefers them to the failure
        // message.
        m_failed = true;
    }
    rebuild();
}

QList<MaintenanceTimelineTrack *> MaintenanceServiceTimeline::tracks() const
{
    return findChildren<MaintenanceTimelineTrack *>();
}

// Clears the body and builds it again from the stored timelines and the failure flag. It ends in
// one of three states: hidden when there is nothing to show, the failure row with Retry, or the
// tracks with their legend.
void MaintenanceServiceTimeline::rebuild()
{
    while (QLayoutItem *item = m_body->takeAt(0)) {
        // Out of the tree at once, so that nothing finds the old fields.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion is deferred because a click on Retry can lead here while that button is
            // still delivering its signal.
            widget->deleteLater();
        }
        delete item->layout();
        delete item;
    }
    // Bases without points are dropped first, so the visibility test, the headings and the spacing
    // count only tracks that will be drawn.
    MaintenanceRuleTimelines kept;
    if (m_timelines)
        for (const auto &entry : *m_timelines)
            if (!entry.second.isEmpty())
                kept.append(entry);
    setVisible(!kept.isEmpty() || m_failed);
    if (kept.isEmpty() && !m_failed)
        return;
    auto *title = new QWidget(this);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 10);
    auto *icon = new QLabel(title);
    icon->setPixmap(
        maintenanceIcon(QStringLiteral("timeline"), maintenanceAccent(this), 18).pixmap(18));
    titleRow->addWidget(icon);
    titleRow->addWidget(maintenanceRuleLabel(QStringLiteral("Service timeline"), title, 14, 600),
                        1);
    m_body->addWidget(title);
    // Reached with nothing to draw only after a failed load, since the other empty case has
    // returned above.
    if (kept.isEmpty()) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *text
            = maintenanceRuleLabel(QStringLiteral("Couldn\u2019t load the service timeline."), row);
        text->setObjectName(QStringLiteral("maintenance-rule-timeline-failed"));
        setMaintenanceTextColour(text, CV::muted(this));
        line->addWidget(text, 1);
        auto *retry = new QPushButton(QStringLiteral("Retry"), row);
        retry->setObjectName(QStringLiteral("maintenance-rule-timeline-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        line->addWidget(retry);
        m_body->addWidget(row);
        return;
    }
    bool overdue = false;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto &[basis, points] = kept.at(i);
        if (i > 0)
            m_body->addSpacing(18);
        // A single track needs no heading; with two or more, each is told apart by its own. A
        // basis other than km takes the engine hours text and icon.
        if (kept.size() > 1) {
            auto *heading = new QWidget(this);
            auto *row = new QHBoxLayout(heading);
            row->setContentsMargins(0, 0, 0, 8);
            auto *kindIcon = new QLabel(heading);
            kindIcon->setPixmap(maintenanceIcon(basis == u"km" ? QStringLiteral("speed")
                                                               : QStringLiteral("schedule"),
                                                CV::ink(this), 16)
                                    .pixmap(16));
            row->addWidget(kindIcon);
            row->addWidget(maintenanceRuleLabel(basis == u"km" ? QStringLiteral("Distance")
                                                               : QStringLiteral("Engine hours"),
                                                heading, 12, 600),
                           1);
            m_body->addWidget(heading);
        }
        const QString last = maintenanceTimelineLastService(m_lastServices, basis);
        if (!last.isEmpty()) {
            QLabel *box = maintenanceRuleLabel(last, this, 12.5);
            box->setObjectName(QStringLiteral("maintenance-rule-timeline-last-") + basis);
            box->setWordWrap(true);
            // The text holds bold tags and escaped readings, so the format is set outright instead
            // of being left to detection.
            box->setTextFormat(Qt::RichText);
            box->setMargin(8);
            box->setAutoFillBackground(true);
            QPalette palette = box->palette();
            palette.setColor(QPalette::Window, CV::field(this));
            box->setPalette(palette);
            m_body->addWidget(box);
            m_body->addSpacing(8);
        }
        m_body->addWidget(new MaintenanceTimelineTrack(
            basis, points, QStringLiteral("maintenance-rule-timeline"), this));
        // Gathered over the tracks, as the shared legend explains the overdue marker if even one
        // of them shows it.
        for (const MaintenanceRuleTimelinePoint &point : points)
            overdue = overdue || point.status == u"overdue";
    }
    m_body->addSpacing(14);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    m_body->addWidget(divider);
    m_body->addSpacing(12);
    m_body->addWidget(new MaintenanceTimelineLegend(overdue, this));
}

void MaintenanceServiceTimeline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CV::border(this), 1));
    painter.setBrush(CV::cardColour(this));
    // Insetting by half a pixel keeps the 1 px border wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
