/*
 * Shows gauge readings as a grid of equally large, painted tiles. setInputs matches the number of
 * tile widgets to the readings, refreshes them and places them by hand; GaugeTileGrid supplies the
 * same sums for that placement and for the height the parent layout is told. A tile paints through
 * paintGaugeTile, which draws on a rectangle with a palette and needs no tile widget. tileRegions
 * serves both painting and tooltips, so the two agree on where things are. Broken labels and tile
 * backgrounds are kept in static caches shared by the tiles.
 */
#include "app/gauges/equal_gauge_tiles.h"

#include "app/gauges/gauge_details_sheet.h"
#include "app/gauges/gauge_reading_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
#include <QFontInfo>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Space between tiles, across and down alike.
constexpr qreal kGap = 10;

// Used for the painted footer, its tooltip and the spoken name, so the three say the same.
QString footerText(const GaugeValue &value, HistoryInstant now)
{
    const QString age = value.recordTime ? gaugeAge(*value.recordTime, now) : u"Time unavailable"_s;
    return gaugeSourceLabel(value.source) + u" · "_s + age;
}

QString stateTooltip(const QStringList &states)
{
    return states.join(u" · ") + u". Tap for details."_s;
}

// The value line: the value, then the unit sharing its baseline, scaled
// down to fit `box`.
void paintReading(QPainter &painter, const QRectF &box, const GaugeValue &value,
                  const QColor &colour, const QColor &muted, bool centred, bool dense)
{
    const bool reading = value.hasReading();
    const int bigSize = reading ? (dense ? 22 : 27) : (dense ? 15 : 18);
    const QString text = gaugeSeparatedValue(value);
    const QString unit = reading ? value.unit : QString();
    const QFontMetricsF &bigMetrics = gaugeFontMetrics(bigSize, 600);
    const qreal textWidth = gaugeTextWidth(text, bigSize, 600);
    const qreal unitWidth = unit.isEmpty() ? 0 : 4 + gaugeTextWidth(unit, 13, 400);
    const qreal width = textWidth + unitWidth;
    const qreal height = bigMetrics.height();
    // The tighter of width and height decides, and text is never enlarged. With 120 px of text in
    // 96 px of width and a 32 px line in 24 px of height, the ratios are 0.8 and 0.75, so 0.75
    // applies.
    const qreal fit = std::min(
        {1.0, width > 0 ? box.width() / width : 1.0, height > 0 ? box.height() / height : 1.0});
    painter.save();
    // The offsets use the scaled size, because the translation comes before the scaling. The
    // reading is always centred vertically; `centred` affects just the left edge.
    const qreal left = centred ? box.center().x() - width * fit / 2 : box.left();
    const qreal top = box.center().y() - height * fit / 2;
    painter.translate(left, top);
    painter.scale(fit, fit);
    const qreal baseline = bigMetrics.ascent();
    painter.setPen(colour);
    paintGaugeText(painter, QPointF(0, baseline), text, bigSize, 600);
    if (!unit.isEmpty()) {
        painter.setPen(muted);
        paintGaugeText(painter, QPointF(textWidth + 4, baseline), unit, 13, 400);
    }
    painter.restore();
}

// Up to two lines, the second cut with an ellipsis: broken once per text
// and width, as the tiles repaint the same labels on every rebuild.
QStringList labelLines(const QString &text, qreal width)
{
    static QHash<QString, QStringList> broken;
    // The width is part of the key because a resized tile breaks the same label elsewhere.
    const QString key = QString::number(width) + u'|' + text;
    auto found = broken.constFind(key);
    if (found != broken.constEnd())
        return *found;
    // Resizing adds an entry per label and width, so the cache is emptied once it holds more than
    // 1024 entries instead of growing without end.
    if (broken.size() > 1024)
        broken.clear();
    const QFontMetricsF &metrics = gaugeFontMetrics(12, 500);
    QStringList lines {text};
    if (metrics.horizontalAdvance(text) > width) {
        qsizetype cut = text.size();
        // Steps back from the end, one space at a time, until the start of the text fits. If
        // "Hydraulic oil" fits but "Hydraulic oil temperature" doesn't, the cut is 13, and the
        // space left at the front of the rest is trimmed off below.
        while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > width)
            cut = text.lastIndexOf(u' ', cut - 1);
        if (cut <= 0)
            cut = qsizetype(metrics.elidedText(text, Qt::ElideNone, width).size());
        if (cut <= 0)
            cut = 1;
        lines
            = {text.left(cut), metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width)};
    }
    return *broken.insert(key, lines);
}

void paintLabel(QPainter &painter, const QRectF &rect, const QString &text)
{
    const QFontMetricsF &metrics = gaugeFontMetrics(12, 500);
    const QStringList lines = labelLines(text, rect.width());
    for (qsizetype line = 0; line < lines.size(); ++line)
        paintGaugeText(
            painter, QPointF(rect.left(), rect.top() + line * metrics.height() + metrics.ascent()),
            lines.at(line), 12, 500);
}

// The header's parts for tooltips and taps.
struct TileRegions
{
    QRectF label;
    QRectF state;
    QRectF footer;
};

// Works out the areas from the palette alone, without painting. A plain tile of 200 by 156 at
// scale 1 has an inner area from 12 to 188 across; with states its label starts at 34 and is 136
// px wide, the state icon spans 174 to 188, and the footer spans 128 to 144 down.
TileRegions tileRegions(const QRectF &rect, const GaugeTilePalette &palette, bool hasStates)
{
    const qreal inset = palette.dense ? 10 : 12;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    const qreal header = (palette.dense ? 26 : 32) * palette.scale;
    const qreal iconSide = palette.accented ? 24 : 16;
    TileRegions regions;
    // The 14 px icon and a gap of 4, taken from the label just when there is a state to show.
    const qreal stateWidth = hasStates ? 18 : 0;
    regions.label = QRectF(inner.left() + iconSide + 6, inner.top(),
                           std::max<qreal>(0, inner.width() - iconSide - 6 - stateWidth), header);
    regions.state = QRectF(inner.right() - 14, inner.top(), 14, 14);
    const qreal footer = 16 * palette.scale;
    regions.footer = QRectF(inner.left(), inner.bottom() - footer, inner.width(), footer);
    return regions;
}

} // namespace

// One tile: painted, one tap target and one accessible button.
class GaugeTile : public QWidget
{
public:
    explicit GaugeTile(EqualGaugeTiles *tiles)
        : QWidget(tiles)
        , m_tiles(tiles)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    // Keeps the reading and its instant for later paints and tooltips. The object name follows the
    // reading's key, as a tile may be handed another gauge on the next update.
    void setReading(const GaugeValue &value, HistoryInstant now, bool dense, bool accented)
    {
        m_value = value;
        m_now = now;
        m_dense = dense;
        m_accented = accented;
        setObjectName(u"gauge-card-"_s + value.key);
        QStringList spoken {value.label + u", "_s
                                + gaugeValueWithUnit(gaugeSeparatedValue(value), value),
                            footerText(value, now)};
        spoken += gaugeReadingStates(value, now);
        spoken.append(u"Tap for details"_s);
        setAccessibleName(spoken.join(u". "));
        update();
    }
    const GaugeValue &value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme's colours as they are now: a theme change repaints.
        QPainter painter(this);
        paintGaugeTile(painter, rect(), m_value, m_now, look(),
                       m_accented ? std::optional(gaugeTint(this, m_value)) : std::nullopt);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tiles->showDetails(m_value);
    }
    // Lets a focused tile open its details like a tap. Other keys go to the base class, which
    // leaves them unaccepted so that the parent can handle them.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            m_tiles->showDetails(m_value);
        else
            QWidget::keyPressEvent(event);
    }
    bool event(QEvent *event) override
    {
        // Everything but tooltips must reach QWidget::event, which dispatches painting, mouse and
        // key events to the handlers above.
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const QStringList states = gaugeReadingStates(m_value, m_now);
        const TileRegions regions = tileRegions(rect(), look(), !states.isEmpty());
        QString tip;
        // Growing the icon's area by 4 px makes it easier to hit and reaches exactly to the
        // label's right edge.
        if (!states.isEmpty() && regions.state.adjusted(-4, -4, 4, 4).contains(help->pos()))
            tip = stateTooltip(states);
        else if (regions.label.contains(help->pos()))
            tip = m_value.label;
        else if (regions.footer.contains(help->pos()))
            tip = footerText(m_value, m_now);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }

private:
    // Built anew on each call, so a change of theme or font shows in the next paint and the next
    // tooltip.
    GaugeTilePalette look() const { return GaugeTilePalette::of(this, m_dense, m_accented); }

    EqualGaugeTiles *m_tiles;
    GaugeValue m_value;
    HistoryInstant m_now;
    bool m_dense = false;
    bool m_accented = false;
};

// Fits as many columns as the width allows. n columns need n tiles and n - 1 gaps, hence the gap
// added on both sides of the division: 700 px at scale 1 gives 710 / 200, so 3 columns of about
// 226.7 px. The result is at least one column, even when the width is below one tile's basis or
// maxColumns is 0, so callers can divide by it. Without a width, 700 is assumed.
GaugeTileGrid GaugeTileGrid::of(std::optional<qreal> width, qreal scale, int maxColumns, bool dense,
                                bool accented)
{
    const qreal s = std::max<qreal>(1, scale);
    const qreal w = width.value_or(700);
    const qreal basis = (dense ? 150 : 190) * s;
    int columns = int(std::floor((w + kGap) / (basis + kGap)));
    columns = std::max(1, std::min(columns, maxColumns));
    GaugeTileGrid grid;
    grid.columns = columns;
    grid.tileWidth = std::max<qreal>(0, (w - (columns - 1) * kGap) / columns);
    // Larger text adds height, not a proportional stretch: a plain tile is 156 high at scale 1 and
    // 212 at scale 1.5.
    grid.tileHeight = (dense ? 122 : accented ? 176 : 156) + (s - 1) * 112;
    return grid;
}

qreal GaugeTileGrid::heightFor(int tiles) const
{
    if (tiles <= 0)
        return 0;
    // Rounds up, so a partly filled row counts in full: 7 tiles in 3 columns make 3 rows, and at
    // 156 px each with two gaps of 10 that is 488.
    const int rows = (tiles + columns - 1) / columns;
    return rows * tileHeight + (rows - 1) * kGap;
}

// `context` supplies the theme and the font whose text scale applies. The scale never drops below
// 1, so small fonts don't shrink the tile's parts.
GaugeTilePalette GaugeTilePalette::of(const QWidget *context, bool dense, bool accented)
{
    GaugeTilePalette palette;
    palette.ink = CV::ink(context);
    palette.muted = CV::muted(context);
    palette.border = CV::border(context);
    palette.brand = CV::brand();
    palette.warning = gaugeWarningColour(context);
    palette.light = CV::of(context) == CVTheme::light;
    palette.scale = std::max<qreal>(1, CV::textScale(context->font()));
    palette.dense = dense;
    palette.accented = accented;
    return palette;
}

// Position of the reading between the limits of its definition, from 0 to 1; nothing when there is
// no reading or number, the gauge has no dial, or the limits span no finite, positive range. With
// limits 0 and 200, 50 gives 0.25 and 250 is held at 1.
std::optional<qreal> gaugeFraction(const GaugeValue &value)
{
    const GaugeDefinition &rules = value.rules();
    const std::optional<double> number = value.number();
    const double span = rules.max - rules.min;
    if (!value.hasReading() || !rules.dial || !number || !std::isfinite(span) || span <= 0)
        return std::nullopt;
    return std::clamp((*number - rules.min) / span, 0.0, 1.0);
}

void paintGaugeDial(QPainter &painter, const QRectF &area, qreal fraction, const QColor &colour,
                    const std::optional<QColor> &track, const QColor &needle)
{
    // The 6 px cover half of the 8 px stroke and the 2 px by which the centre sits above the
    // bottom edge. An area 66 high and wide enough gives radius 60, and the arc's outer edge just
    // touches the top.
    const qreal radius = std::min(area.width() / 2, area.height()) - 6;
    if (radius <= 0)
        return;
    const QPointF centre(area.center().x(), area.bottom() - 2);
    const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    painter.setBrush(Qt::NoBrush);
    if (track) {
        painter.setPen(QPen(*track, 8, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 180 degrees with a negative span runs from the left over the top to the
        // right.
        painter.drawArc(circle, 180 * 16, -180 * 16);
    }
    // At 0 no arc is filled, but the needle is still drawn, pointing left. A fraction of 0.25
    // spans -720, which is 45 degrees.
    if (fraction > 0) {
        painter.setPen(QPen(colour, 8, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 180 * 16, -int(std::lround(fraction * 180 * 16)));
    }
    // The needle uses radians with y growing downwards, so angles from pi to two pi lie above the
    // centre: 0.5 gives 1.5 pi, straight up.
    const qreal angle = M_PI + fraction * M_PI;
    const qreal length = std::max<qreal>(0, radius - 10);
    painter.setPen(QPen(needle, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(std::cos(angle), std::sin(angle)) * length);
    painter.setPen(Qt::NoPen);
    painter.setBrush(needle);
    painter.drawEllipse(centre, 4, 4);
}

namespace {

// What a tile's surface holds besides its texts: the rounded box, the
// accent circle behind the icon and the dial's track. Drawn once per look
// and size: the tall shapes cost the most to fill.
struct TileSurface
{
    QSizeF size;
    QColor fill;
    QColor border;
    std::optional<QColor> circle;
    QPointF circleAt;
    std::optional<QColor> track;
    QRectF dial;
};

// Uses the same radius and centre as paintGaugeDial, which draws the filled arc over this track;
// change both together or they no longer line up.
void paintDialTrack(QPainter &painter, const QRectF &area, const QColor &track)
{
    const qreal radius = std::min(area.width() / 2, area.height()) - 6;
    if (radius <= 0)
        return;
    const QPointF centre(area.center().x(), area.bottom() - 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2),
                    180 * 16, -180 * 16);
}

// Returns a reference into the cache, so use the image before the next call, which may clear or
// rearrange the hash.
const QImage &tileSurface(const TileSurface &look, qreal ratio)
{
    static QHash<QString, QImage> surfaces;
    // An absent colour becomes an empty part of the key, which keeps a surface without circle or
    // track apart from one that has them.
    const auto rgba = [](const std::optional<QColor> &colour) {
        return colour ? QString::number(colour->rgba(), 16) : QString();
    };
    const QString key = QStringList {QString::number(look.size.width()),
                                     QString::number(look.size.height()),
                                     rgba(look.fill),
                                     rgba(look.border),
                                     rgba(look.circle),
                                     rgba(look.track),
                                     QString::number(look.dial.height()),
                                     QString::number(ratio)}
                            .join(u'|');
    auto found = surfaces.find(key);
    if (found != surfaces.end())
        return *found;
    if (surfaces.size() > 256)
        surfaces.clear();
    // The image is sized in device pixels but painted in logical ones: 200 by 156 at ratio 2 makes
    // 400 by 312. The ratio is in the key because another screen may need other pixels.
    QImage image((look.size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(QPointF(), look.size).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    if (look.circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*look.circle);
        painter.drawEllipse(QRectF(look.circleAt, QSizeF(24, 24)));
    }
    if (look.track)
        paintDialTrack(painter, look.dial, *look.track);
    // Ends painting before the image is copied into the cache, since a copy taken under an active
    // painter can't simply share its data.
    painter.end();
    return *surfaces.insert(key, image);
}

} // namespace

// Draws the cached surface first, then header, body and footer over it. `tint` and
// `palette.accented` should go together: the tint brings the circle and moves the icon into it,
// while the palette decides how far the label starts to the right.
void paintGaugeTile(QPainter &painter, const QRectF &rect, const GaugeValue &value,
                    HistoryInstant now, const GaugeTilePalette &palette, std::optional<QColor> tint)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool muted = value.isStale(now) || value.held || !value.hasReading();
    const bool warning = value.warning();
    // Warning comes first, then muted, then the tint. `muted` is kept apart from this choice
    // because it also pales the fill of a tinted tile, even one with a warning.
    const QColor colour = warning ? palette.warning
        : muted                   ? palette.muted
        : tint                    ? *tint
                                  : palette.ink;
    const qreal s = palette.scale;
    const qreal inset = palette.dense ? 10 : 12;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    const QStringList states = gaugeReadingStates(value, now);
    const TileRegions regions = tileRegions(rect, palette, !states.isEmpty());
    const qreal header = (palette.dense ? 26 : 32) * s;
    const QRectF footer = regions.footer;
    const qreal afterBody = palette.dense ? 4 : 8;
    // What is left between header and footer, never negative. A plain tile 156 high at scale 1 has
    // its footer at 128, which leaves 128 - 8 - 12 - 32 = 76 for the body.
    const QRectF body(inner.left(), inner.top() + header, inner.width(),
                      std::max<qreal>(0, footer.top() - afterBody - inner.top() - header));
    const std::optional<qreal> fraction = gaugeFraction(value);
    // A dial needs both a tint and a fraction. With a fraction alone the tile shows a bar under
    // the value, and with no fraction just the value.
    const bool dial = tint && fraction;
    const qreal readingHeight = palette.dense ? 24 : 30;
    const QRectF dialArea(body.left(), body.top(), body.width(),
                          std::max<qreal>(0, body.height() - readingHeight));

    TileSurface look;
    look.size = rect.size();
    look.fill = tint ? CV::faded(*tint, muted ? 0.04 : 0.08) : CV::faded(palette.ink, 0.035);
    look.border = tint ? CV::faded(*tint, 0.28) : CV::faded(palette.border, 0.6);
    if (tint) {
        look.circle = CV::faded(*tint, 0.16);
        look.circleAt = inner.topLeft() - rect.topLeft();
    }
    if (dial) {
        look.track = CV::faded(*tint, 0.18);
        look.dial = dialArea.translated(-rect.topLeft());
    }
    // The painter may have no device to ask, in which case one pixel per unit is assumed.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    painter.drawImage(rect.topLeft(), tileSurface(look, ratio));

    // Header: icon, label, state icon.
    const QString icon = value.rules().materialIcon();
    if (tint)
        paintGaugeIcon(painter, QRectF(inner.left() + 5, inner.top() + 5, 14, 14), icon, colour,
                       14);
    else
        paintGaugeIcon(painter, QRectF(inner.left(), inner.top() + 1, 16, 16), icon, colour, 16);
    painter.setFont(gaugeFont(12, 500));
    painter.setPen(palette.muted);
    paintLabel(painter, regions.label, value.label);
    // One icon stands for all states, the warning taking precedence; the tooltip lists them in
    // full.
    if (!states.isEmpty())
        paintGaugeIcon(painter, regions.state, warning ? u"warning_amber"_s : u"schedule"_s, colour,
                       14);

    if (dial) {
        // Passes no track, because the surface image already holds it.
        paintGaugeDial(painter, dialArea, *fraction, colour, std::nullopt, palette.ink);
        paintReading(painter, QRectF(body.left(), dialArea.bottom(), body.width(), readingHeight),
                     value, colour, palette.muted, true, palette.dense);
    } else {
        const qreal top = body.top() + (palette.dense ? 2 : 6);
        const qreal boxHeight = (palette.dense ? 32 : 40) * s;
        paintReading(painter, QRectF(body.left(), top, body.width(), boxHeight), value, colour,
                     palette.muted, false, palette.dense);
        if (fraction) {
            const QRectF bar(body.left(), body.bottom() - 5.5, body.width(), 5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::faded(palette.border, 0.35));
            painter.drawRoundedRect(bar, 2.5, 2.5);
            // At 0 just the empty bar shows. Above that the fill is at least 5 px wide, so that
            // its rounded ends stay whole: 1 percent of 202 px would be about 2.
            if (*fraction > 0) {
                painter.setBrush(warning ? palette.warning : palette.brand);
                painter.drawRoundedRect(QRectF(bar.left(), bar.top(),
                                               std::max<qreal>(5, bar.width() * *fraction),
                                               bar.height()),
                                        2.5, 2.5);
            }
        }
    }
    painter.setFont(gaugeFont(11, 400));
    painter.setPen(palette.muted);
    const QFontMetricsF &metrics = gaugeFontMetrics(11, 400);
    const QString footerLine = footerText(value, now);
    // Centres the text on the footer: with ascent 11 and descent 3 the baseline lies 4 px below
    // the middle, leaving 7 px of text on either side.
    const qreal baseline = footer.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    paintGaugeText(painter, QPointF(footer.left(), baseline),
                   gaugeElidedText(footerLine, 11, 400, footer.width()), 11, 400);
}

EqualGaugeTiles::EqualGaugeTiles(QWidget *parent)
    : QWidget(parent)
    , m_details(new GaugeDetailsFollower(this, GaugeDetailsStyle::tiles))
{
    setObjectName(u"gauge-tiles"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Parent layouts consult heightForWidth just when the policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal EqualGaugeTiles::scale() const
{
    return std::max<qreal>(1, CV::textScale(font()));
}

GaugeTileGrid EqualGaugeTiles::grid() const
{
    return GaugeTileGrid::of(width(), scale(), m_maxColumns, m_dense, m_accented);
}

// Takes the same settings as grid() but the width being asked about, so the height promised here
// fits what placeTiles later does at that width.
int EqualGaugeTiles::heightForWidth(int width) const
{
    const GaugeTileGrid layout
        = GaugeTileGrid::of(width, scale(), m_maxColumns, m_dense, m_accented);
    return int(std::ceil(layout.heightFor(int(m_values.size()))));
}

QSize EqualGaugeTiles::sizeHint() const
{
    // Assumes at least 300 px, so a widget not yet given a proper width doesn't ask for the height
    // of a very narrow grid.
    const int width = std::max(this->width(), 300);
    return {width, heightForWidth(width)};
}

void EqualGaugeTiles::setInputs(QList<GaugeValue> values, HistoryInstant now, int maxColumns,
                                bool dense, bool accented)
{
    // Must be worked out before the members below are overwritten.
    const bool relayout = values.size() != m_values.size() || maxColumns != m_maxColumns
        || dense != m_dense || accented != m_accented;
    m_values = std::move(values);
    m_now = now;
    m_maxColumns = std::max(1, maxColumns);
    m_dense = dense;
    m_accented = accented;
    // Tiles are reused by position and removed or added at the end, so m_tiles and m_values have
    // equal length afterwards.
    while (m_tiles.size() > m_values.size())
        delete m_tiles.takeLast();
    while (m_tiles.size() < m_values.size()) {
        m_tiles.append(new GaugeTile(this));
        // Children created after their parent became visible stay hidden until shown.
        m_tiles.last()->show();
    }
    for (qsizetype at = 0; at < m_values.size(); ++at)
        m_tiles[at]->setReading(m_values.at(at), now, dense, accented);
    setVisible(!m_values.isEmpty());
    if (relayout)
        updateGeometry();
    // Called even after updateGeometry: if the parent layout leaves the size as it is, no resize
    // event comes to place the new tiles.
    placeTiles();
    m_details->follow(m_values, now);
}

void EqualGaugeTiles::placeTiles()
{
    const GaugeTileGrid layout = grid();
    for (qsizetype at = 0; at < m_tiles.size(); ++at) {
        // With 3 columns, tile 4 goes to row 1, column 1. Positions are computed in fractions and
        // rounded once per tile, so rounding errors don't add up along a row.
        const int row = int(at) / layout.columns;
        const int column = int(at) % layout.columns;
        m_tiles[at]->setGeometry(QRectF(column * (layout.tileWidth + kGap),
                                        row * (layout.tileHeight + kGap), layout.tileWidth,
                                        layout.tileHeight)
                                     .toRect());
    }
}

void EqualGaugeTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void EqualGaugeTiles::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The font's text scale enters the tile height, so the parent layout has to ask for the height
    // again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// Hands on the instant of the last setInputs, the one the tiles were painted with.
void EqualGaugeTiles::showDetails(const GaugeValue &value)
{
    m_details->show(value, m_now);
}
