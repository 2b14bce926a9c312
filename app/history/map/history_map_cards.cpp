/*
 * Turns speeding stretches, refuels and history records into display texts and builds the dark
 * glass cards that show them. The text functions touch no widgets; the card functions put their
 * results into white labels and wrap the finished column in a glass surface, which the caller
 * receives. The two detail cards are filled once, while the record inspector is built with empty
 * labels that showRecord() finds by object name, so one inspector can be refilled for record after
 * record.
 */
#include "app/history/map/history_map_cards.h"

#include "app/history/controls/history_time_format.h"
#include "app/history/records/asset_history_record.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_speeding.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// Takes a JSON number, rounded to whole seconds, or a string holding a whole number. Anything
// else, such as null or the string "12.5", and any negative result give a dash. 59.6 rounds to 60
// before the unit is chosen and so reads "1m 0s", not "60s".
QString HistoryMapTexts::duration(const QJsonValue &seconds)
{
    std::optional<qint64> whole;
    if (seconds.isDouble() && std::isfinite(seconds.toDouble())) {
        whole = qint64(std::llround(seconds.toDouble()));
    } else if (seconds.isString()) {
        bool ok = false;
        const qint64 value = seconds.toString().toLongLong(&ok);
        if (ok)
            whole = value;
    }
    if (!whole || *whole < 0)
        return QStringLiteral("—");
    const qint64 s = *whole;
    if (s < 60)
        return QString::number(s) + QLatin1Char('s');
    // From an hour up the seconds are cut off, not rounded: 3725 gives "1h 2m".
    if (s >= 3600)
        return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(s % 3600 / 60)
            + QLatin1Char('m');
    return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60)
        + QLatin1Char('s');
}

QString HistoryMapTexts::cardSpeed(double speed)
{
    // The test looks at the unrounded value: 90 gives "90", but 89.97 is not whole and gives
    // "90.0".
    if (speed == std::floor(speed))
        return QString::number(qint64(speed));
    return QString::number(speed, 'f', 1);
}

QString HistoryMapTexts::tooltipSpeed(std::optional<double> speed)
{
    if (!speed)
        return QStringLiteral("—");
    // The shortest form that reads back as the same number leaves 87.5 as it is, but turns 90 into
    // "90", which gets its ".0" below. A text with an exponent is left alone.
    QString text = QString::number(*speed, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString HistoryMapTexts::speedingMoment(HistoryInstant moment)
{
    return HistoryTimeFormat::localDateTime(moment).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString HistoryMapTexts::peakTooltip(const HistorySpeedingStretch &stretch)
{
    // Without a peak this reads "Peak — km/h"; an absent and an empty band are both left out.
    QString text
        = QStringLiteral("Peak ") + tooltipSpeed(stretch.peakSpeed) + QStringLiteral(" km/h");
    if (stretch.band && !stretch.band->isEmpty())
        text += QStringLiteral(" · ") + *stretch.band;
    return text;
}

QString HistoryMapTexts::peakAccessibleName(const HistorySpeedingStretch &stretch)
{
    // A missing peak is spoken as "unknown", since the dash of tooltipSpeed() would say little
    // when read aloud.
    return QStringLiteral("Show speeding event, peak ")
        + (stretch.peakSpeed ? tooltipSpeed(stretch.peakSpeed) : QStringLiteral("unknown"))
        + QStringLiteral(" kilometres per hour");
}

QString HistoryMapTexts::refuelTooltip(const HistoryRefuelEvent &refuel)
{
    return QStringLiteral("Refuel: +") + QString::number(refuel.litresAdded, 'f', 2)
        + QStringLiteral(" L at ") + HistoryTimeFormat::_formatDateTime(refuel.endTime);
}

QString HistoryMapTexts::refuelAccessibleName(const HistoryRefuelEvent &refuel)
{
    return QStringLiteral("Show refuel, ") + QString::number(refuel.litresAdded, 'f', 2)
        + QStringLiteral(" litres added");
}

QString HistoryMapTexts::recordSpeedLine(const AssetHistoryRecord &record)
{
    const auto speed = record.speed();
    // Rounded to whole km/h with halves away from zero, so 87.5 shows as 88, unlike the one
    // decimal of cardSpeed().
    return record.eventLabel() + QStringLiteral(" · ")
        + (speed ? QString::number(qRound64(*speed)) : QStringLiteral("—"))
        + QStringLiteral(" km/h");
}

std::optional<QString> HistoryMapTexts::recordFixLine(const AssetHistoryRecord &record)
{
    // nullopt means there is nothing to warn about, and showRecord() hides the line for it.
    if (historyRecordHasGpsFix(record))
        return std::nullopt;
    return record.hasPosition()
        ? QStringLiteral("No GPS fix. The recorded coordinates may be retained or estimated.")
        : QStringLiteral("This record has no GPS position.");
}

QStringList HistoryMapTexts::speedingLines(const HistorySpeedingStretch &stretch)
{
    QStringList lines;
    if (stretch.start)
        lines << speedingMoment(*stretch.start);
    if (stretch.end)
        lines << QStringLiteral("To ") + speedingMoment(*stretch.end);
    if (stretch.peakSpeed)
        lines << QStringLiteral("Peak ") + cardSpeed(*stretch.peakSpeed) + QStringLiteral(" km/h");
    if (stretch.peakOver)
        lines << cardSpeed(*stretch.peakOver) + QStringLiteral(" km/h over the limit");
    if (stretch.band && !stretch.band->isEmpty())
        lines << QStringLiteral("Band: ") + *stretch.band;
    const QJsonValue duration = stretch.stretch.value(QStringLiteral("duration_s"));
    // An absent key is undefined and an explicit null is null; both leave the line out. A value
    // that is there but unreadable still gives "Duration: —". The local variable hides the
    // function of the same name, hence the qualified call.
    if (!duration.isUndefined() && !duration.isNull())
        lines << QStringLiteral("Duration: ") + HistoryMapTexts::duration(duration);
    const QJsonValue distance = stretch.stretch.value(QStringLiteral("distance_km"));
    if (!distance.isUndefined() && !distance.isNull()) {
        // A number is printed in its shortest exact form, while a string passes through as sent,
        // so "1.20" keeps its zero.
        const QString value = distance.isDouble()
            ? QString::number(distance.toDouble(), 'g', QLocale::FloatingPointShortest)
            : distance.toVariant().toString();
        lines << QStringLiteral("Distance: ") + value + QStringLiteral(" km");
    }
    if (stretch.driver && !stretch.driver->isEmpty()) {
        const bool source = stretch.driverSource && !stretch.driverSource->isEmpty();
        lines << *stretch.driver
                + (source ? QStringLiteral(" · ") + *stretch.driverSource : QString());
    }
    return lines;
}

namespace {

QLabel *plainLabel(const QString &text, bool semibold = false, int pixelSize = 14)
{
    auto *label = new QLabel(text);
    // Driver and band names end up here; as plain text, a "<" in them is shown and not taken for
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QHBoxLayout *header(const QString &icon, const QColor &colour, const QString &title,
                    const QString &closeTooltip, std::function<void()> close, QWidget *card)
{
    auto *row = new QHBoxLayout;
    // An icon button serves as a mere picture here, so it takes no focus and lets mouse events
    // through.
    auto *mark = new CVIconButton(icon, QString(), QSize(22, 22), 20, card);
    mark->setColour(colour);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark);
    // The stretch gives the title all spare width, which pushes the close button to the right
    // edge.
    row->addWidget(plainLabel(title, true), 1);
    auto *closeButton
        = new CVIconButton(QStringLiteral("close"), closeTooltip, QSize(28, 28), 18, card);
    closeButton->setColour(Qt::white);
    // The card is the context object, so the connection ends with it. `close` is called without a
    // test and must not be empty, since calling an empty std::function throws.
    QObject::connect(closeButton, &CVIconButton::clicked, card,
                     [close = std::move(close)] { close(); });
    row->addWidget(closeButton);
    return row;
}

// The card's width; the map narrows a card that does not fit.
QWidget *glass(QWidget *content, int width)
{
    // With the width fixed, a long wrapped line makes the card taller, not wider.
    content->setFixedWidth(width);
    return new MapGlassSurface(content, {.radius = 14, .dark = true});
}

} // namespace

QWidget *HistoryMapCards::speedingDetails(const HistorySpeedingStretch &stretch,
                                          std::function<void()> close)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("history-speeding-details"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 12);
    // fromRgba keeps the alpha part of the colour, which the plain QColor constructor for a QRgb
    // would ignore.
    column->addLayout(header(QStringLiteral("speed"), QColor::fromRgba(stretch.colour),
                             QStringLiteral("Speeding"), QStringLiteral("Close speeding details"),
                             std::move(close), card));
    for (const QString &line : HistoryMapTexts::speedingLines(stretch))
        column->addWidget(plainLabel(line, false, 13));
    return glass(card, 290);
}

QWidget *HistoryMapCards::refuelDetails(const HistoryRefuelEvent &refuel,
                                        std::function<void()> close)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("history-refuel-details"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 12);
    column->addLayout(header(QStringLiteral("local_gas_station"), QColor::fromRgba(0xFF28A745),
                             QStringLiteral("Refuel"), QStringLiteral("Close refuel details"),
                             std::move(close), card));
    column->addWidget(plainLabel(HistoryTimeFormat::_formatDateTime(refuel.endTime), false, 13));
    column->addWidget(
        plainLabel(QString::number(refuel.litresBefore, 'f', 2) + QStringLiteral(" L → ")
                       + QString::number(refuel.litresAfter, 'f', 2) + QStringLiteral(" L"),
                   false, 13));
    // The amount is printed as the event gives it, not worked out from the two levels above.
    column->addWidget(plainLabel(QStringLiteral("+") + QString::number(refuel.litresAdded, 'f', 2)
                                     + QStringLiteral(" L added"),
                                 true));
    return glass(card, 290);
}

QWidget *HistoryMapCards::recordInspector(const AssetHistoryRecord &record,
                                          std::function<void()> gauges,
                                          std::function<void()> bookmark)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("history-record-inspector"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    // The three labels stay empty until showRecord() fills them at the end. Their object names are
    // the link between the two functions and must change in both together.
    QLabel *time = plainLabel(QString(), false, 13);
    time->setObjectName(QStringLiteral("history-record-time"));
    QPalette muted = time->palette();
    muted.setColor(QPalette::WindowText, QColor(255, 255, 255, 0xCC));
    time->setPalette(muted);
    column->addWidget(time);
    QLabel *speed = plainLabel(QString(), true);
    speed->setObjectName(QStringLiteral("history-record-speed"));
    column->addWidget(speed);
    QLabel *fix = plainLabel(QString(), false, 13);
    fix->setObjectName(QStringLiteral("history-record-fix"));
    column->addWidget(fix);
    auto *buttons = new QHBoxLayout;
    auto *gaugesButton = new QPushButton(QStringLiteral("Gauges"));
    gaugesButton->setObjectName(QStringLiteral("history-record-gauges"));
    gaugesButton->setCursor(Qt::PointingHandCursor);
    gaugesButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border: 1px solid rgba(255,255,255,90); border-radius: 8px;"
        " padding: 4px 12px; background: transparent; }"
        "QPushButton:hover { background: rgba(255,255,255,20); }"));
    QObject::connect(gaugesButton, &QPushButton::clicked, card,
                     [gauges = std::move(gauges)] { gauges(); });
    buttons->addWidget(gaugesButton);
    // An empty function means no bookmark button at all, whereas `gauges` must be callable.
    if (bookmark) {
        auto *bookmarkButton = new QPushButton(QStringLiteral("Bookmark"));
        bookmarkButton->setObjectName(QStringLiteral("history-record-bookmark"));
        bookmarkButton->setCursor(Qt::PointingHandCursor);
        // Takes over the look of the gauges button and adds a dimmer text for the disabled state,
        // with alpha 97 of 255, about 38 %.
        bookmarkButton->setStyleSheet(gaugesButton->styleSheet()
                                      + QStringLiteral("QPushButton:disabled { color: "
                                                       "rgba(255,255,255,97); }"));
        QObject::connect(bookmarkButton, &QPushButton::clicked, card,
                         [bookmark = std::move(bookmark)] { bookmark(); });
        buttons->addWidget(bookmarkButton);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    QWidget *inspector = glass(card, 245);
    // Filled through the surface, the same pointer the caller later hands to showRecord(), so the
    // first record takes the same path as the following ones.
    showRecord(inspector, record);
    return inspector;
}

// `inspector` must come from recordInspector(): the labels are looked up by the names given there,
// at any depth below the widget, and used directly.
void HistoryMapCards::showRecord(QWidget *inspector, const AssetHistoryRecord &record)
{
    const auto line = [inspector](const char *name) {
        return inspector->findChild<QLabel *>(QLatin1String(name));
    };
    line("history-record-time")->setText(HistoryTimeFormat::_formatDateTime(record.time()));
    line("history-record-speed")->setText(HistoryMapTexts::recordSpeedLine(record));
    QLabel *fix = line("history-record-fix");
    const std::optional<QString> fixText = HistoryMapTexts::recordFixLine(record);
    fix->setText(fixText.value_or(QString()));
    // Hiding the label, not just emptying it, lets the layout close the gap. It is shown again
    // when a later record lacks a fix.
    fix->setVisible(fixText.has_value());
}
