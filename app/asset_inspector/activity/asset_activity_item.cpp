/*
 * Names activity kinds and sources, checks and formats values of activity records, and derives an
 * item's locations and pre-start id. Kind names, labels and the list of kinds come from one table,
 * so enum and text are converted both ways from the same rows. A malformed time throws, while an
 * unknown kind name or an unusable pre-start id comes back as an empty optional for the caller to
 * handle.
 */
#include "app/asset_inspector/activity/asset_activity_item.h"

#include "app/history/records/gauge_time.h"
#include "app/platform_data/live_map_exception.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

const QString kAssetActivityInvalid
    = u"The asset activity response was not valid. Please refresh."_s;

namespace {

struct KindNames
{
    AssetActivityKind kind;
    const char16_t *name;
    const char16_t *label;
};

// namesOf uses the enum value as the index, so the rows must follow the enum's numbering from 0
// without gaps. A new kind needs its row at the matching place. The row order is also the order
// assetActivityKinds returns.
constexpr KindNames kKinds[] = {
    {AssetActivityKind::trip, u"trip", u"Trips"},
    {AssetActivityKind::stop, u"stop", u"Stops"},
    {AssetActivityKind::refuel, u"refuel", u"Refuels"},
    {AssetActivityKind::prestart, u"prestart", u"Pre-starts"},
    {AssetActivityKind::defect, u"defect", u"Defects"},
    {AssetActivityKind::workorder, u"workorder", u"Work orders"},
    {AssetActivityKind::service, u"service", u"Servicing"},
    {AssetActivityKind::driverid, u"driverid", u"Driver ID"},
    {AssetActivityKind::alert, u"alert", u"Alerts"},
};

const KindNames &namesOf(AssetActivityKind kind)
{
    return kKinds[int(kind)];
}

} // namespace

const QList<AssetActivityKind> &assetActivityKinds()
{
    // Built once on the first call; later calls return a reference to the same list.
    static const QList<AssetActivityKind> kinds = [] {
        QList<AssetActivityKind> all;
        for (const KindNames &names : kKinds)
            all.append(names.kind);
        return all;
    }();
    return kinds;
}

QString assetActivityKindName(AssetActivityKind kind)
{
    return QString::fromUtf16(namesOf(kind).name);
}

QString assetActivityKindLabel(AssetActivityKind kind)
{
    return QString::fromUtf16(namesOf(kind).label);
}

QString assetActivityKindText(AssetActivityKind kind)
{
    return u"AssetActivityKind."_s + assetActivityKindName(kind);
}

// The match is exact and case-sensitive: "trip" is found, while "Trip" and the label "Trips" are
// not.
std::optional<AssetActivityKind> assetActivityKindFromName(QStringView name)
{
    for (const KindNames &names : kKinds) {
        if (name == QStringView(names.name))
            return names.kind;
    }
    return std::nullopt;
}

// Defined by exclusion, so a kind added to the enum counts as a journal kind unless it is listed
// here.
bool isAssetActivityJournalKind(AssetActivityKind kind)
{
    return kind != AssetActivityKind::trip && kind != AssetActivityKind::stop
        && kind != AssetActivityKind::refuel;
}

QString assetActivitySourceText(AssetActivitySource source)
{
    switch (source) {
    case AssetActivitySource::platform:
        return u"AssetActivitySource.platform"_s;
    case AssetActivitySource::tripSummary:
        return u"AssetActivitySource.tripSummary"_s;
    case AssetActivitySource::calculatedPreview:
        return u"AssetActivitySource.calculatedPreview"_s;
    case AssetActivitySource::gpsStop:
        return u"AssetActivitySource.gpsStop"_s;
    case AssetActivitySource::fuelLevel:
        return u"AssetActivitySource.fuelLevel"_s;
    }
    return {};
}

// The optionals are tested before they are read. Latitude 0 with longitude 0 counts as no
// position, but a single zero is fine: 0, 150 passes.
bool AssetActivityLocation::hasPosition() const
{
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return false;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return false;
    return !(*latitude == 0 && *longitude == 0);
}

AssetActivityLocation AssetActivityLocation::placeholder(const QString &label)
{
    AssetActivityLocation location;
    location.label = label;
    return location;
}

// Recorded locations win. Without them, trips, stops and refuels give an empty list, while journal
// kinds give labelled placeholders without coordinates: one if the item has no end time, two if it
// has.
QList<AssetActivityLocation> AssetActivityItem::locations() const
{
    if (!recordedLocations.isEmpty())
        return recordedLocations;
    if (!isAssetActivityJournalKind(kind))
        return {};
    if (!endedAt)
        return {AssetActivityLocation::placeholder(u"Location"_s)};
    return {AssetActivityLocation::placeholder(u"Start"_s),
            AssetActivityLocation::placeholder(u"End"_s)};
}

// Takes the digits from an id such as "prestart:42", which gives "42". The kind, the prefix and
// the digits must all fit.
std::optional<QString> AssetActivityItem::prestartId() const
{
    static const QString prefix = u"prestart:"_s;
    if (kind != AssetActivityKind::prestart || !id.startsWith(prefix))
        return std::nullopt;
    const QString digits = id.mid(prefix.size());
    if (!isAssetActivityId(digits))
        return std::nullopt;
    // An absent or null source_id is accepted. Otherwise it must be the same digits as a JSON
    // string; the number 42 does not equal "42" and is refused.
    const QJsonValue sourceId = metadata.value(u"source_id");
    if (!sourceId.isUndefined() && !sourceId.isNull() && sourceId != QJsonValue(digits))
        return std::nullopt;
    return digits;
}

// Checks the shape before parsing: a string of at most 64 characters, with a T and a closing Z or
// offset such as +10:00, so a time without a zone is refused. Throws LiveMapFormatException if the
// shape or the parsing fails.
HistoryInstant assetActivityTime(const QJsonValue &value)
{
    static const QRegularExpression zoned(u"(?:Z|[+-]\\d\\d:\\d\\d)$"_s);
    // Gives an empty string for a value that is not a string, hence the separate isString test
    // below. The trimmed comparison also catches a final newline, which $ in the pattern would let
    // through.
    const QString text = value.toString();
    const bool shaped = value.isString() && text.size() <= 64 && text.contains(u'T')
        && text == text.trimmed() && zoned.match(text).hasMatch();
    const std::optional<HistoryInstant> instant = shaped ? gaugeTime(value) : std::nullopt;
    if (!instant)
        throw LiveMapFormatException(kAssetActivityInvalid);
    return *instant;
}

QString assetActivityInstantText(HistoryInstant instant)
{
    return historyInstantText(instant);
}

// Fractions of a second are dropped, and from one hour on the seconds are too: 59.9 s gives "59s",
// 125 s gives "2m 5s" and 3725 s gives "1h 2m".
QString assetActivityDuration(std::chrono::microseconds duration)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds <= 59)
        return QString::number(seconds) + u's';
    if (seconds <= 3599)
        return u"%1m %2s"_s.arg(seconds / 60).arg(seconds % 60);
    return u"%1h %2m"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// Shows at most two decimals, without trailing zeros: 2.5 becomes "2.50" and then "2.5".
QString assetActivityNumberText(double value)
{
    if (value == std::trunc(value))
        return QString::number(value, 'f', 0);
    const double rounded = std::round(value * 100) / 100;
    // Rounding can reach a whole number, as 3.999 becomes 4, which is then shown without decimals.
    if (rounded == std::trunc(rounded))
        return QString::number(rounded, 'f', 0);
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

// Accepts 1 to 10 ASCII digits with no leading zero, so "0" and "042" fail. Ten digits can exceed
// 32 bits, so a caller that converts the text needs a wider integer.
bool isAssetActivityId(const QString &text)
{
    if (text.isEmpty() || text.size() > 10 || text.front() == u'0')
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
