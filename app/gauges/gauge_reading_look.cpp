/*
 * Turns a GaugeValue into the words, number text, timestamps and colours that gauge views show,
 * and paints text and icons for them. The text functions keep nothing between calls. The painting
 * half rests on static caches: fonts feed metrics, and both feed the laid-out lines that
 * measuring, eliding and drawing share, so a measured width belongs to the line that is drawn. The
 * caches have no locking, so calls must stay on the GUI thread.
 */
#include "app/gauges/gauge_reading_look.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QDateTime>
#include <QFontInfo>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QDateTime localTime(HistoryInstant time)
{
    using namespace std::chrono;
    return QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(time.time_since_epoch()).count(), QTimeZone::systemTimeZone());
}

QString zoneOf(const QDateTime &time)
{
    return time.timeZoneAbbreviation();
}

} // namespace

QStringList gaugeReadingStates(const GaugeValue &value, HistoryInstant now)
{
    // The checks are independent, so one value can give several states, in this fixed order; an
    // empty list means nothing to report.
    QStringList states;
    if (!value.hasReading())
        states.append(u"No reading"_s);
    if (value.held)
        states.append(u"Held reading"_s);
    if (value.isStale(now))
        states.append(u"Outdated reading"_s);
    // A fault only chooses the wording here; without warning() it adds no state.
    if (value.warning())
        states.append(value.fault ? u"Tracker fault"_s : u"Warning reading"_s);
    return states;
}

QString gaugeSeparatedValue(const GaugeValue &value)
{
    QString text = gaugeDisplayValue(value);
    // A placeholder or a non-numeric text must not get commas, so it goes back as it came.
    if (!value.hasReading() || !value.number())
        return text;
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString rest = point < 0 ? QString() : text.mid(point);
    // Walks back over the trailing digits of the whole part, so a sign or other prefix stays
    // outside the grouping.
    qsizetype end = whole.size();
    qsizetype start = end;
    while (start > 0 && whole.at(start - 1).isDigit())
        --start;
    // Inserting from the right keeps the positions still to come valid. For "-12345.6", whole is
    // "-12345", start is 1 and end is 6: a comma goes in at 3, the next position 0 ends the loop,
    // and the result is "-12,345.6". With "-123456" the loop stops at 1, so no comma follows the
    // sign.
    for (qsizetype at = end - 3; at > start; at -= 3)
        whole.insert(at, u',');
    return whole + rest;
}

QString gaugeValueWithUnit(const QString &value, const GaugeValue &reading)
{
    return reading.hasReading() && !reading.unit.isEmpty() ? value + u' ' + reading.unit : value;
}

QString gaugeSourceLabel(GaugeSource source, bool details)
{
    switch (source) {
    case GaugeSource::can:
        return details ? u"CAN bus"_s : u"CAN"_s;
    case GaugeSource::counter:
        return u"Counter"_s;
    case GaugeSource::telematics:
        return u"Tracker"_s;
    case GaugeSource::meter:
        break;
    }
    return u"Meter"_s;
}

QString gaugeNumericTimestamp(HistoryInstant time)
{
    const QDateTime local = localTime(time);
    return local.toString(u"dd/MM/yyyy HH:mm:ss"_s) + u' ' + zoneOf(local);
}

QString gaugeNamedTimestamp(HistoryInstant time)
{
    const QDateTime local = localTime(time);
    return QLocale::c().toString(local, u"d MMM yyyy, HH:mm:ss"_s) + u' ' + zoneOf(local);
}

QColor gaugeWarningColour(const QWidget *context)
{
    // Light theme alone is not enough: when glass can be rendered, the light amber is used there
    // too.
    const bool paper = CV::of(context) == CVTheme::light && !CV::glassIsRenderable(context);
    return paper ? QColor(0x88, 0x5B, 0x09) : QColor(0xF4, 0xC5, 0x71);
}

QColor gaugeTint(const QWidget *context, const GaugeValue &value)
{
    const QString key = value.key.toLower();
    QColor tint = CV::brand();
    // Order matters, as the first entry with a matching word wins: a key holding both "fuel" and
    // "temp" gets the fuel colour. Words match anywhere in the lower-cased key, and a key that
    // matches none keeps the brand colour.
    const std::pair<QStringList, QRgb> accents[] = {
        {{u"fuel"_s}, 0xB9770E},
        {{u"volt"_s}, 0x8B3FBF},
        {{u"battery"_s}, 0x8B3FBF},
        {{u"temp"_s}, 0xD9622B},
        {{u"cellular"_s, u"signal"_s}, 0x1E8449},
        {{u"odo"_s}, 0x4F57CF},
        {{u"altitude"_s}, 0x4F57CF},
    };
    for (const auto &[words, colour] : accents) {
        if (std::any_of(words.begin(), words.end(),
                        [&key](const QString &word) { return key.contains(word); })) {
            tint = QColor::fromRgb(colour);
            break;
        }
    }
    return CV::of(context) == CVTheme::light ? tint : CV::mix(tint, Qt::white, 0.35);
}

const QFont &gaugeFont(int pixelSize, int weight)
{
    static QHash<int, QFont> fonts;
    // Packs size and weight into one number, 12 and 600 giving 12600; weights must stay below 1000
    // or they run into the next size.
    const int key = pixelSize * 1000 + weight;
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        QFont font;
        font.setPixelSize(std::max(1, pixelSize));
        font.setWeight(QFont::Weight(weight));
        found = fonts.insert(key, font);
    }
    // The reference points into the hash, and a later insert may move its entries, so callers
    // should use it at once or copy it.
    return *found;
}

const QFontMetricsF &gaugeFontMetrics(int pixelSize, int weight)
{
    static QHash<int, QFontMetricsF> metrics;
    const int key = pixelSize * 1000 + weight;
    auto found = metrics.find(key);
    if (found == metrics.end())
        found = metrics.insert(key, QFontMetricsF(gaugeFont(pixelSize, weight)));
    return *found;
}

void paintGaugeIcon(QPainter &painter, const QRectF &rect, const QString &name,
                    const QColor &colour, int pixelSize)
{
    static QHash<QString, QPixmap> pictures;
    // The ratio is part of the key, so a window moved to a screen with another scale gets its own
    // sharp picture. At ratio 2 an 18 pixel icon is drawn on 36 by 36 device pixels and still
    // covers 18 logical ones.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QString key = name + u'|' + QString::number(colour.rgba(), 16) + u'|'
        + QString::number(pixelSize) + u'|' + QString::number(ratio);
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        // A theme change or a new colour adds a few; start again well
        // before the pictures add up.
        if (pictures.size() > 512)
            pictures.clear();
        QPixmap picture(QSize(pixelSize, pixelSize) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter icon(&picture);
        paintCVIcon(icon, QRectF(0, 0, pixelSize, pixelSize), name, colour, pixelSize);
        // Painting must end before the pixmap is copied into the cache.
        icon.end();
        found = pictures.insert(key, picture);
    }
    const QPointF corner = rect.center() - QPointF(pixelSize / 2.0, pixelSize / 2.0);
    painter.drawPixmap(corner, *found);
}

namespace {

struct LaidOutText
{
    QStaticText line;
    qreal width = 0;
};

const LaidOutText &laidOutText(const QString &text, int pixelSize, int weight)
{
    static QHash<QString, LaidOutText> laidOut;
    // The number comes first and holds no bar, so a bar inside the text cannot make two keys
    // equal.
    const QString key = QString::number(pixelSize * 1000 + weight) + u'|' + text;
    auto found = laidOut.find(key);
    if (found != laidOut.end())
        return *found;
    // Clearing drops every entry, so a reference from an earlier call must not be kept across this
    // one.
    if (laidOut.size() > 2048)
        laidOut.clear();
    LaidOutText entry {QStaticText(text),
                       gaugeFontMetrics(pixelSize, weight).horizontalAdvance(text)};
    // Set before prepare(), so that text resembling markup is laid out literally. The font given
    // to prepare() must match the one paintGaugeText() sets, or the line is laid out again when
    // drawn.
    entry.line.setTextFormat(Qt::PlainText);
    entry.line.prepare(QTransform(), gaugeFont(pixelSize, weight));
    return *laidOut.insert(key, entry);
}

} // namespace

qreal gaugeTextWidth(const QString &text, int pixelSize, int weight)
{
    return laidOutText(text, pixelSize, weight).width;
}

QString gaugeElidedText(const QString &text, int pixelSize, int weight, qreal width)
{
    // Text that fits returns unchanged and never enters the elided cache.
    if (gaugeTextWidth(text, pixelSize, weight) <= width)
        return text;
    static QHash<QString, QString> elided;
    const QString key
        = QString::number(pixelSize * 1000 + weight) + u'|' + QString::number(width) + u'|' + text;
    auto found = elided.constFind(key);
    if (found != elided.constEnd())
        return *found;
    if (elided.size() > 1024)
        elided.clear();
    return *elided.insert(
        key, gaugeFontMetrics(pixelSize, weight).elidedText(text, Qt::ElideRight, width));
}

void paintGaugeText(QPainter &painter, const QPointF &baseline, const QString &text, int pixelSize,
                    int weight)
{
    const LaidOutText &entry = laidOutText(text, pixelSize, weight);
    painter.setFont(gaugeFont(pixelSize, weight));
    // drawStaticText() places the top left corner, so the ascent is taken off to put the baseline
    // where the caller asked.
    painter.drawStaticText(baseline - QPointF(0, gaugeFontMetrics(pixelSize, weight).ascent()),
                           entry.line);
}
