/*
 * Builds the fuel, battery and utilisation sections of the insights tab as widget trees from one
 * fetched result. buildInsightsFuel chooses between battery and fuel blocks, and
 * buildInsightsUtilisation makes the activity section; both stack metric tiles, notes, a chart and
 * daily details in a column. Nothing here updates a section later, so a new result needs a new
 * build. Rows must arrive oldest first, because the code takes the last row as the latest day and
 * walks backwards to put the newest card on top. Optional values that are unset appear as words,
 * not as zero.
 */
#include "app/asset_inspector/insights/asset_insights_sections.h"

#include "app/asset_inspector/insights/asset_insights_chart.h"
#include "app/asset_inspector/insights/asset_insights_text.h"
#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QColor primary(const QWidget *context)
{
    return CV::materialTheme(CV::of(context), CV::glassIsRenderable(context)).primary;
}

bool dark(const QWidget *context)
{
    // Every theme except light takes the dark treatment, so a new theme counts as dark until this
    // test changes.
    return CV::of(context) != CVTheme::light;
}

QLabel *text(const QString &content, QWidget *parent, bool small = false, bool bold = false)
{
    auto *label = new QLabel(content, parent);
    // Plain text keeps markup characters in platform strings, such as the reconstruction note,
    // literal; QLabel would otherwise guess the format.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (small)
        font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    // The small flag also selects the muted colour, so it marks secondary text and not just a
    // smaller font.
    palette.setColor(QPalette::WindowText, small ? CV::muted(parent) : CV::ink(parent));
    label->setPalette(palette);
    return label;
}

QLabel *heading(const QString &content, QWidget *parent)
{
    QLabel *label = text(content, parent, false, true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    return label;
}

// A padded paragraph that stands for a whole section or block.
QLabel *empty(const QString &content, QWidget *parent)
{
    QLabel *label = text(content, parent);
    label->setContentsMargins(0, 24, 0, 24);
    return label;
}

// The fallback must contain no digit, since MetricTile recognises a missing value by that.
QString percent(const std::optional<double> &value, const QString &none = u"No reading"_s)
{
    return value ? insightsNumber(*value) + u" %"_s : none;
}

// The fallback is in lower case because it lands inside a sentence, as in "Refuelled no reading".
QString litres(const std::optional<double> &value)
{
    return value ? insightsNumber(*value) + u" L"_s : u"no reading"_s;
}

// One tile: an icon in a round badge, the label and the bold value.
class MetricTile : public QWidget
{
public:
    // The parent must not be null, as its font sets the height. The height grows with the text
    // scale but stays at least 108: scale 1 gives 48 + 60 = 108, scale 1.5 gives 72 + 60 = 132.
    MetricTile(QString label, QString value, QWidget *parent)
        : QWidget(parent)
        , m_label(std::move(label))
        , m_value(std::move(value))
    {
        setObjectName(u"asset-insights-metric"_s);
        // The tile paints its text itself instead of using labels, so this name is what a screen
        // reader gets.
        setAccessibleName(m_label + u": "_s + m_value);
        setFixedHeight(int(std::max(108.0, 48 * CV::textScale(parent->font()) + 60)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const InsightsMetricStyle style = insightsMetricStyle(m_label);
        QColor colour = style.colour.isValid() ? style.colour : primary(this);
        if (dark(this))
            colour = CV::mix(colour, Qt::white, 0.4);
        // A value without a digit, such as "No reading" or "Unavailable", counts as missing and
        // mutes the tile. The test comes after the colour is chosen so that it overrides both the
        // label's colour and the dark mix.
        const bool neutral
            = std::none_of(m_value.begin(), m_value.end(), [](QChar c) { return c.isDigit(); });
        if (neutral)
            colour = CV::muted(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colour;
        fill.setAlphaF(neutral ? 0.05 : 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QRectF badge(12, 12, 32, 32);
        QColor badgeFill = colour;
        badgeFill.setAlphaF(0.18);
        painter.setBrush(badgeFill);
        painter.drawEllipse(badge);
        paintCVIcon(painter, badge, style.icon, colour, 18);
        const QRectF labelBox(12, 52, width() - 24, height() - 52);
        QFont font = this->font();
        painter.setFont(font);
        painter.setPen(CV::muted(this));
        // Measured before the font turns bold, so the label and value boxes both use the regular
        // line height.
        const QFontMetricsF metrics(font);
        const QRectF labelRect(labelBox.topLeft(),
                               QSizeF(labelBox.width(), metrics.lineSpacing() * 2));
        // Eliding to twice the width approximates what fits on the two wrapped lines of labelRect.
        painter.drawText(labelRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(m_label, Qt::ElideRight, labelRect.width() * 2));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(neutral ? CV::muted(this) : CV::ink(this));
        // The value follows the label's real height: a label of one line lets it move up, while a
        // longer one is capped at the two lines of labelRect.
        const qreal labelUsed = metrics.boundingRect(labelRect, Qt::TextWordWrap, m_label).height();
        const QRectF valueRect(12, 52 + std::min(labelUsed, labelRect.height()) + 2, width() - 24,
                               metrics.lineSpacing() * 2);
        painter.drawText(valueRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_value);
    }

private:
    QString m_label;
    QString m_value;
};

// Tiles in two columns where there is room for them, else one.
class MetricGrid : public QWidget
{
public:
    MetricGrid(const QList<std::pair<QString, QString>> &metrics, QWidget *parent)
        : QWidget(parent)
    {
        for (const auto &[label, value] : metrics)
            m_tiles.append(new MetricTile(label, value, this));
        // A fixed vertical policy with height-for-width lets the parent layout ask for the height
        // that matches the column count at its width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_tiles.isEmpty())
            return 0;
        // The row count rounds up so that an odd tile gets its own row. Four tiles 108 high need 2
        // * 108 + 8 = 224 at width 340, but 4 * 108 + 3 * 8 = 456 at width 339.
        const int columns = width >= 340 ? 2 : 1;
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        return rows * tileHeight() + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {340, heightForWidth(340)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Must use the same threshold as heightForWidth, or the rows would not fit the height that
        // was given. Width 340 makes each tile (340 - 8) / 2 = 166 wide.
        const int columns = width() >= 340 ? 2 : 1;
        const int tileWidth = (width() - (columns - 1) * kGap) / columns;
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            const int row = int(i / columns);
            const int column = int(i % columns);
            m_tiles.at(i)->setGeometry(column * (tileWidth + kGap), row * (tileHeight() + kGap),
                                       tileWidth, tileHeight());
        }
        // Keeps the parent from squeezing the rows below the height they need. The value depends
        // on the width alone, so a resize that changes only the height sets the same minimum
        // again.
        setMinimumHeight(heightForWidth(width()));
    }

private:
    static constexpr int kGap = 8;
    // The first tile speaks for all of them: they share this grid as parent, so their constructors
    // compute the same height.
    int tileHeight() const { return m_tiles.isEmpty() ? 0 : m_tiles.first()->height(); }

    QList<MetricTile *> m_tiles;
};

// A rounded card tinted with the accent, a title and one small line each.
QWidget *dayCard(const QStringList &lines, const QString &title, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"asset-insights-day-card"_s);
    QColor tint = insightsAccent(parent);
    tint.setAlphaF(0.04);
    // The selector names the card so that the background and radius do not reach the labels inside
    // it. HexArgb keeps the alpha; a plain name() would drop it and make the card opaque.
    card->setStyleSheet(u"#asset-insights-day-card { background: %1; border-radius: 12px; }"_s.arg(
        tint.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    layout->addWidget(text(title, card, false, true));
    for (const QString &line : lines)
        layout->addWidget(text(line, card, true));
    return card;
}

QWidget *legend(const QList<std::pair<QString, QColor>> &entries, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &[label, colour] : entries) {
        auto *square = new QFrame(row);
        square->setFixedSize(10, 10);
        square->setStyleSheet(u"background: %1;"_s.arg(colour.name()));
        layout->addWidget(square);
        layout->addWidget(text(label, row, true));
    }
    // Takes up the spare width so that the entries stay together at the start of the row.
    layout->addStretch();
    return row;
}

// Returns the container and hands its layout back through the pointer, which must not be null. The
// parent owns the container, and callers add their rows to the layout.
QWidget *column(QWidget *parent, QVBoxLayout **layout)
{
    auto *widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(10);
    return widget;
}

QWidget *fuelReadings(const NativeAssetInsights &result, QWidget *parent)
{
    const AssetFuelInsights &fuel = result.fuel;
    // An empty list has two meanings here: hasAnyData tells a range without summaries from an
    // asset without any fuel summary.
    if (fuel.rows.isEmpty())
        return empty(fuel.hasAnyData
                         ? u"No fuel summaries in this date range. Try a different date range."_s
                         : u"This asset has no fuel summary data yet."_s,
                     parent);
    QVBoxLayout *layout = nullptr;
    QWidget *block = column(parent, &layout);
    // levelMode may be unset; the unit is then L, which fits the consumption chart drawn in that
    // case.
    const QString unit = fuel.levelMode == u"pct" ? u"%"_s : u"L"_s;
    // Words replace the total when litres are unavailable, so an unknown amount does not read as 0
    // L.
    const auto total = [&](double value) {
        return fuel.litresAvailable ? insightsNumber(value) + u" L"_s : u"Unavailable"_s;
    };
    layout->addWidget(new MetricGrid(
        {{u"Consumed"_s, total(fuel.totals.consumed)},
         {u"Refuelled"_s, total(fuel.totals.refuelled)},
         {u"Suspected drain"_s, total(fuel.totals.drained)},
         {u"Last tank level"_s,
          fuel.latestLevel ? insightsNumber(*fuel.latestLevel) + u' ' + unit : u"No reading"_s}},
        block));
    if (!fuel.litresAvailable)
        layout->addWidget(text(u"Litres are unavailable for this range. Percentage readings are "
                               "not converted into litres."_s,
                               block, true));
    // Walks back from the newest row to the first one with a level: with levels on 1 and 3 March
    // and none on 4 March, the note names 3 March.
    const auto levelled
        = std::find_if(fuel.rows.rbegin(), fuel.rows.rend(),
                       [](const AssetFuelDay &day) { return day.level.has_value(); });
    if (levelled != fuel.rows.rend())
        layout->addWidget(text(u"Last tank level is from %1; it is not a live reading."_s.arg(
                                   insightsDate(levelled->date)),
                               block, true));
    layout->addWidget(heading(fuel.levelMode ? u"End-of-day tank level (%1)"_s.arg(unit)
                                             : u"Daily fuel consumed (L)"_s,
                              block));
    AssetInsightsChartData chart;
    chart.description
        = u"Fuel trend. Missing days have no reading. Daily values are listed below."_s;
    chart.from = result.window.from;
    chart.to = result.window.to;
    // A row without a usable value is passed on as empty, not as 0, and a day without a row is not
    // added at all. When no level mode is set the chart shows consumption, and only for days that
    // have litres.
    for (const AssetFuelDay &day : fuel.rows) {
        std::optional<double> value = fuel.levelMode ? day.level : std::nullopt;
        if (!fuel.levelMode && day.litresAvailable)
            value = day.consumedLitres;
        chart.rows.append({day.date, {value}});
    }
    chart.colors = {primary(parent)};
    chart.labels = {fuel.levelMode ? u"Tank level"_s : u"Consumed"_s};
    // The unit is captured by value because the chart keeps this function after the builder has
    // returned.
    chart.formatValue = [unit](double value) { return insightsNumber(value) + u' ' + unit; };
    chart.line = true;
    // Percentages get a fixed top, so a tank that stays at 20 % looks low instead of filling the
    // plot. With litres the scale follows the largest day.
    if (fuel.levelMode == u"pct")
        chart.maxValue = 100;
    layout->addWidget(new AssetInsightsChart(chart, block));
    // Counts rows, including those that lack a level or litres: five rows in a window of seven
    // days read as 5 of 7.
    layout->addWidget(text(u"Daily summaries \u00b7 %1 of %2 days available. Missing days are not "
                           "zero activity."_s.arg(fuel.rows.size())
                               .arg(result.window.days()),
                           block, true));
    for (auto day = fuel.rows.crbegin(); day != fuel.rows.crend(); ++day) {
        QStringList lines;
        // Checks the day's own flag, not the one for the range, so one day can lack litres while
        // others list theirs. The event counts below do not depend on it.
        if (day->litresAvailable)
            lines << u"Consumed %1 \u00b7 Refuelled %2"_s.arg(litres(day->consumedLitres),
                                                              litres(day->refuelledLitres));
        else
            lines << u"Consumed unavailable \u00b7 Refuelled unavailable"_s;
        lines << u"%1 refuel events \u00b7 %2 suspected drain events"_s.arg(day->refuelEvents)
                     .arg(day->drainEvents);
        if (day->litresAvailable)
            lines << u"Suspected drain "_s + litres(day->suspectedDrainLitres);
        lines << u"Tank level "_s
                + (day->level ? insightsNumber(*day->level) + u' ' + unit : u"no reading"_s);
        if (day->lastReadingAt)
            lines << u"Last reading "_s + insightsTimestamp(*day->lastReadingAt);
        layout->addWidget(dayCard(lines, insightsDate(day->date), block));
    }
    layout->addWidget(text(u"Refuels and suspected drains are platform-detected daily totals. They "
                           "do not identify an exact event time, location or cause."_s,
                           block, true));
    return block;
}

QWidget *energyBlock(const NativeAssetInsights &result, const AssetEnergyInsights &energy,
                     QWidget *parent)
{
    if (energy.rows.isEmpty())
        return empty(
            u"No battery charge summaries in this date range. Try a different date range."_s,
            parent);
    QVBoxLayout *layout = nullptr;
    QWidget *block = column(parent, &layout);
    // The early return above ensures that there is a row. This is the latest day with a summary,
    // which may lie before the end of the range.
    const AssetEnergyDay &last = energy.rows.last();
    layout->addWidget(heading(u"Battery state of charge"_s, block));
    layout->addWidget(new MetricGrid({{u"Last state of charge"_s, percent(energy.latestPercent)},
                                      {u"Latest day minimum"_s, percent(last.minValue)},
                                      {u"Latest day maximum"_s, percent(last.maxValue)},
                                      {u"Latest day readings"_s, QString::number(last.samples)}},
                                     block));
    if (const std::optional<InsightsChargeWarning> warning = insightsChargeWarning(
            energy.latestPercent, energy.lowThreshold, energy.criticalThreshold)) {
        QLabel *label = text(warning->text, block);
        label->setObjectName(u"asset-insights-charge-warning"_s);
        QPalette palette = label->palette();
        // Replaces the ink colour set by text(): the theme's error colour when the warning is
        // critical, amber otherwise.
        palette.setColor(QPalette::WindowText,
                         warning->critical
                             ? CV::materialTheme(CV::of(block), CV::glassIsRenderable(block)).error
                             : QColor(0xFF8F00));
        label->setPalette(palette);
        layout->addWidget(label);
    }
    const auto charged
        = std::find_if(energy.rows.rbegin(), energy.rows.rend(),
                       [](const AssetEnergyDay &day) { return day.lastValue.has_value(); });
    QString reading = u"No last charge reading is available."_s;
    // The exact time wins. Failing that, the newest day with a last value supplies a date, and
    // with neither the default sentence stays.
    if (energy.latestRecordedAt)
        reading = u"Last charge reading %1."_s.arg(insightsTimestamp(*energy.latestRecordedAt));
    else if (charged != energy.rows.rend())
        reading = u"Last charge level is from %1."_s.arg(insightsDate(charged->date));
    layout->addWidget(text(reading, block, true));
    layout->addWidget(text(u"Daily battery summaries are not live readings. Latest day: %1."_s.arg(
                               insightsDate(last.date)),
                           block, true));
    layout->addWidget(heading(u"End-of-day battery charge (%)"_s, block));
    AssetInsightsChartData chart;
    chart.description = u"Daily battery state of charge. Missing days have no reading; exact "
                        "percentages are listed below."_s;
    chart.from = result.window.from;
    chart.to = result.window.to;
    // An unset lastValue is passed through unchanged, so the day counts as having no reading
    // instead of a charge of 0 %.
    for (const AssetEnergyDay &day : energy.rows)
        chart.rows.append({day.date, {day.lastValue}});
    chart.colors = {primary(parent)};
    chart.labels = {u"Battery charge"_s};
    chart.formatValue = [](double value) { return insightsNumber(value) + u" %"_s; };
    chart.line = true;
    chart.maxValue = 100;
    layout->addWidget(new AssetInsightsChart(chart, block));
    layout->addWidget(
        text(u"%1 of %2 days available. Missing days are not zero charge."_s.arg(energy.rows.size())
                 .arg(result.window.days()),
             block, true));
    for (auto day = energy.rows.crbegin(); day != energy.rows.crend(); ++day) {
        QStringList lines {
            u"Last %1 \u00b7 Minimum %2 \u00b7 Maximum %3"_s.arg(
                percent(day->lastValue), percent(day->minValue), percent(day->maxValue)),
            u"Sample average %1 \u00b7 %2 readings"_s.arg(percent(day->avgValue))
                .arg(day->samples)};
        if (day->lastReadingAt)
            lines << u"Last reading "_s + insightsTimestamp(*day->lastReadingAt);
        layout->addWidget(dayCard(lines, insightsDate(day->date), block));
    }
    layout->addWidget(text(u"State of charge is shown as a percentage. Energy use in kWh and "
                           "charging sessions are not calculated from these readings."_s,
                           block, true));
    return block;
}

} // namespace

QColor insightsAccent(const QWidget *context)
{
    const QColor colour = primary(context);
    // On dark themes the primary colour is mixed with white so that the accent stays visible
    // against the background.
    return dark(context) ? CV::mix(colour, Qt::white, 0.45) : colour;
}

InsightsMetricStyle insightsMetricStyle(const QString &label)
{
    // Keys are the exact tile labels used by the builders; rewording a tile without changing its
    // key sends it to the fallbacks below. An invalid QColor() tells MetricTile to use the theme's
    // primary colour, which a static table could not follow when the theme changes.
    static const QHash<QString, InsightsMetricStyle> styles {
        {u"Consumed"_s, {u"local_gas_station"_s, QColor(0xB9770E)}},
        {u"Refuelled"_s, {u"add_circle"_s, QColor(0x1E8449)}},
        {u"Suspected drain"_s, {u"water_drop"_s, QColor(0xC0392B)}},
        {u"Last tank level"_s, {u"opacity"_s, QColor(0x138A8A)}},
        {u"Operating"_s, {u"play_circle"_s, QColor()}},
        {u"Idling"_s, {u"hourglass_empty"_s, QColor(0xFFA000)}},
        {u"Movement without ignition"_s, {u"local_shipping"_s, QColor(0x2196F3)}},
        {u"Utilisation"_s, {u"pie_chart"_s, QColor()}},
    };
    if (const auto style = styles.constFind(label); style != styles.cend())
        return *style;
    // Catches the battery tiles by word, in any letter case: "Latest day minimum" matches, while
    // "Latest day readings" does not and gets the general icon.
    const QString lower = label.toLower();
    if (lower.contains(u"charge") || lower.contains(u"minimum") || lower.contains(u"maximum"))
        return {u"battery_charging_full"_s, QColor(0x8B3FBF)};
    return {u"insights"_s, QColor()};
}

// The context becomes the parent of the returned widget and supplies its theme and fonts, so it
// must not be null. Placing the widget in a layout is left to the caller.
QWidget *buildInsightsUtilisation(const NativeAssetInsights &result, QWidget *context)
{
    const AssetUtilisationInsights &utilisation = result.utilisation;
    if (utilisation.rows.isEmpty())
        return empty(u"No utilisation summaries in this date range."_s, context);
    QVBoxLayout *layout = nullptr;
    QWidget *section = column(context, &layout);
    section->setObjectName(u"asset-insights-utilisation"_s);
    const AssetUtilisationTotals &totals = utilisation.totals;
    layout->addWidget(
        new MetricGrid({{u"Operating"_s, insightsMinutes(totals.operatingMinutes)},
                        {u"Idling"_s, insightsMinutes(totals.idleMinutes)},
                        {u"Movement without ignition"_s, insightsMinutes(totals.movingMinutes)},
                        {u"Utilisation"_s,
                         totals.utilisationPct ? insightsNumber(*totals.utilisationPct) + u" %"_s
                                               : u"No engine-on time"_s}},
                       section));
    layout->addWidget(text(insightsIdleDefinition(utilisation.idleDefinition), section, true));
    layout->addWidget(text(u"Operating excludes idling. Movement without ignition includes "
                           "transport or towing. Utilisation is operating time as a share of "
                           "operating plus idling time."_s,
                           section, true));
    if (utilisation.reconstructionNote)
        layout->addWidget(text(*utilisation.reconstructionNote, section, true));
    layout->addWidget(heading(u"Daily activity"_s, section));
    // Colours, labels and the three values of each chart row share one index order: operating,
    // idling, movement. Reordering one list alone would mislabel the bars. Amber and blue repeat
    // the base colours of the matching tiles in insightsMetricStyle.
    const QList<QColor> colours {primary(section), QColor(0xFFA000), QColor(0x2196F3)};
    const QList<QString> labels {u"Operating"_s, u"Idling"_s, u"Movement without ignition"_s};
    layout->addWidget(legend(
        {{labels[0], colours[0]}, {labels[1], colours[1]}, {labels[2], colours[2]}}, section));
    // The line flag and maxValue keep their defaults, which gives stacked bars scaled to the
    // largest day.
    AssetInsightsChartData chart;
    chart.description = u"Daily operating, idle and movement-without-ignition time. Exact values "
                        "are listed below."_s;
    chart.from = result.window.from;
    chart.to = result.window.to;
    for (const AssetUtilisationDay &day : utilisation.rows)
        chart.rows.append({day.date, {day.operatingMinutes, day.idleMinutes, day.movingMinutes}});
    chart.colors = colours;
    chart.labels = labels;
    chart.formatValue = &assetInsightsDuration;
    layout->addWidget(new AssetInsightsChart(chart, section));
    layout->addWidget(
        text(u"%1 of %2 days available \u00b7 %3. Missing days are not zero activity."_s
                 .arg(utilisation.rows.size())
                 .arg(result.window.days())
                 .arg(utilisation.dataTimezone),
             section, true));
    auto *table
        = new AssetUtilisationTable(utilisation.rows, CV::textScale(section->font()), section);
    const CVMaterialTheme theme
        = CV::materialTheme(CV::of(section), CV::glassIsRenderable(section));
    // This name hides the heading() helper for the rest of the function, so section headings have
    // to be added before this point.
    const QColor heading = theme.onSurface;
    // The first arg() fills both places marked %1. The header sections are tinted with onSurface
    // at alpha 20 of 255, and the header view is transparent so that the tint lies over whatever
    // is behind the table.
    table->setStyleSheet(
        u"QTableWidget { background: transparent; color: %1; border: none; }"
        " QHeaderView { background: transparent; }"
        " QHeaderView::section { background: rgba(%2, %3, %4, 20); color: %1; border: none;"
        " padding: 0 6px; font-weight: 600; }"_s.arg(CV::ink(section).name())
            .arg(heading.red())
            .arg(heading.green())
            .arg(heading.blue()));
    layout->addWidget(table);
    return section;
}

QWidget *buildInsightsFuel(const NativeAssetInsights &result, QWidget *context)
{
    // hasAnyData is not tied to the chosen range: an asset with battery data on other days still
    // gets the battery section, where energyBlock explains the empty range. Otherwise fuel stands
    // alone, including its message for an asset without data.
    if (!result.energy || !result.energy->hasAnyData)
        return fuelReadings(result, context);
    QVBoxLayout *layout = nullptr;
    QWidget *section = column(context, &layout);
    section->setObjectName(u"asset-insights-fuel"_s);
    layout->addWidget(energyBlock(result, *result.energy, section));
    // Without this check, a battery asset that has no fuel data would show the message about
    // missing fuel summaries under its charge section.
    if (result.fuel.hasAnyData) {
        auto *divider = new QFrame(section);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        layout->addWidget(heading(u"Fuel"_s, section));
        layout->addWidget(fuelReadings(result, section));
    }
    return section;
}
