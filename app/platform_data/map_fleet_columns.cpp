/*
 * Turns a column id and an asset record into what the fleet table shows and sorts by. An id is
 * either on the fixed list or is "gauge:" plus an encoded gauge key, and both the text and the
 * sort path settle which in the same order: telemetry ids, then gauge-backed ids, then plain
 * record fields. MapFleetColumn settles it once in its constructor, so that a sort can read
 * thousands of assets through one object. Telemetry, gauge readings and empty references format
 * their own cell text; the other texts start from the sort value. Gauge lists and text sort keys
 * are kept in derived slots of the asset, so pointers to them lead into the record.
 */
#include "app/platform_data/map_fleet_columns.h"

#include "app/gauges/model/live_gauge_state.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/map_fleet_asset_facts.h"
#include "app/platform_data/map_json.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString kDash = QStringLiteral("—");
const QString kGaugePrefix = QStringLiteral("gauge:");
const QString kTelematicsPrefix = QStringLiteral("__telematics__");

struct FixedColumn
{
    QString id;
    QString label;
    double width;
};

// The order here is the canonical order: the id list and the column discovery both walk this list.
// A new entry also needs a case in MapFleetColumn, or its cells stay at the dash.
const QList<FixedColumn> &fixedColumns()
{
    static const QList<FixedColumn> columns {
        {QStringLiteral("reference"), QStringLiteral("Reference"), 150},
        {QStringLiteral("name"), QStringLiteral("Name"), 150},
        {QStringLiteral("status"), QStringLiteral("Status"), 185},
        {QStringLiteral("reported"), QStringLiteral("Last report"), 140},
        {QStringLiteral("speed"), QStringLiteral("Speed"), 100},
        {QStringLiteral("voltage"), QStringLiteral("Voltage"), 100},
        {QStringLiteral("site"), QStringLiteral("Site"), 150},
        {QStringLiteral("client"), QStringLiteral("Client"), 150},
        {QStringLiteral("serial"), QStringLiteral("Serial number"), 150},
        {QStringLiteral("category"), QStringLiteral("Category"), 150},
        {QStringLiteral("address"), QStringLiteral("Address"), 270},
        {QStringLiteral("recorded"), QStringLiteral("Record time"), 185},
        {QStringLiteral("ignition"), QStringLiteral("Ignition"), 105},
        {QStringLiteral("movement"), QStringLiteral("Movement"), 105},
        {QStringLiteral("battery"), QStringLiteral("Battery voltage"), 100},
        {QStringLiteral("temperature"), QStringLiteral("Device temperature"), 140},
        {QStringLiteral("signal"), QStringLiteral("Cellular signal"), 100},
        {QStringLiteral("fuel"), QStringLiteral("Fuel level"), 170},
        {QStringLiteral("gps"), QStringLiteral("GPS signal"), 130},
        {QStringLiteral("altitude"), QStringLiteral("Altitude"), 140},
        {QStringLiteral("heading"), QStringLiteral("Heading"), 100},
        {QStringLiteral("latitude"), QStringLiteral("Latitude"), 125},
        {QStringLiteral("longitude"), QStringLiteral("Longitude"), 125},
    };
    return columns;
}

const FixedColumn *fixedColumn(const QString &id)
{
    // The index points into the static list above, which is const and so never moves its elements.
    // An unknown id looks up as null.
    static const QHash<QString, const FixedColumn *> index = [] {
        QHash<QString, const FixedColumn *> made;
        for (const FixedColumn &column : fixedColumns())
            made.insert(column.id, &column);
        return made;
    }();
    return index.value(id);
}

// These ids read the asset's telemetry instead of its gauges. Callers test for them before
// columnGaugeKey(), and that order decides where the value comes from.
bool isTelemetryColumn(const QString &id)
{
    return id == u"fuel" || id == u"voltage" || id == u"battery" || id == u"signal" || id == u"gps";
}

// The gauge key a gauge-backed column reads, if it is one.
std::optional<QString> columnGaugeKey(const QString &id)
{
    // Made once: the sort asks for every asset.
    static const QString speed = kTelematicsPrefix + QStringLiteral("speed");
    static const QString temperature = kTelematicsPrefix + QStringLiteral("temperature");
    static const QString altitude = kTelematicsPrefix + QStringLiteral("altitude");
    // Three fixed columns are gauges under a plain name, so "speed" and the gauge key
    // "__telematics__speed" read the same value. An id with the gauge prefix can still give none
    // here, when mapFleetGaugeKey() refuses it.
    if (id == u"speed")
        return speed;
    if (id == u"temperature")
        return temperature;
    if (id == u"altitude")
        return altitude;
    if (id.startsWith(kGaugePrefix))
        return mapFleetGaugeKey(id);
    return std::nullopt;
}

// The URI-component encoding: letters, digits and -_.!~*'() stay.
QString encodeComponent(const QString &text)
{
    // Qt already leaves letters, digits and "-._~" alone; the second argument adds the rest of the
    // set. A space becomes "%20", and the result is pure ASCII, so reading it as Latin-1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// Percent escapes decoded as UTF-8; none for a malformed escape or bytes
// that are not UTF-8.
std::optional<QString> decodeComponent(QStringView text)
{
    // Bytes are collected first and decoded together, because one character may be spread over
    // several escapes: "%C3%A9" is the single letter é.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'%') {
            bytes += QString(c).toUtf8();
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
        // "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        // Skips the two digits; the loop's own step skips the percent sign.
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the work happens on conversion to QString. The type must
    // stay spelled out, or hasError() would be asked before anything was decoded.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool hasControlCharacter(const QString &text)
{
    // Covers the control ranges on both sides of printable ASCII, with DEL (0x7F) in the second
    // one.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
    });
}

// The gauge readings in the order the gauge state lists them; an asset has
// a handful, so a walk finds one faster than a hash would.
const QList<GaugeValue> &assetGauges(const LiveMapAsset &asset)
{
    // The list is built on first use and stored in the record's slot. gaugeOf() and columnGauge()
    // return pointers into it, so these are good only while the record keeps the list.
    return asset.derived<QList<GaugeValue>>(LiveMapAsset::DerivedSlot::gaugeReadings, [&asset] {
        LiveGaugeState state;
        state.mergeAsset(asset.json());
        return state.available();
    });
}

const GaugeValue *gaugeOf(const LiveMapAsset &asset, const QString &key)
{
    for (const GaugeValue &gauge : assetGauges(asset)) {
        if (gauge.key == key)
            return &gauge;
    }
    return nullptr;
}

const GaugeValue *columnGauge(const LiveMapAsset &asset, const QString &id)
{
    const std::optional<QString> key = columnGaugeKey(id);
    // Null means either that the column is not gauge-backed or that the asset lacks the gauge;
    // gaugeHasReading() accepts null for both.
    return key ? gaugeOf(asset, *key) : nullptr;
}

bool gaugeHasReading(const GaugeValue *gauge)
{
    return gauge && gauge->hasReading();
}

// Uses the label the gauge itself carries, unlike mapFleetColumnLabel(), which has just the key to
// go by. Counters share the CAN prefix.
QString sourceLabel(const GaugeValue &gauge)
{
    switch (gauge.source) {
    case GaugeSource::meter:
        return QStringLiteral("Meter · ") + gauge.label;
    case GaugeSource::telematics:
        return QStringLiteral("Tracker · ") + gauge.label;
    case GaugeSource::can:
    case GaugeSource::counter:
        break;
    }
    return QStringLiteral("CAN · ") + gauge.label;
}

MapFleetSortValue fromOptional(const std::optional<double> &value)
{
    if (!value)
        return std::monostate {};
    return *value;
}

// The text sort keys of the columns whose values the record holds, each
// made on first use.
struct HeldSortKeys
{
    // One slot for each column numbered in heldSortKey(), 0 to 6, so a new held column needs a
    // larger array. Mutable because the record hands the struct out as const and the keys are
    // filled in later. An empty optional means not made yet, which differs from a made key whose
    // `none` is set.
    mutable std::array<std::optional<MapFleetTextSortKey>, 7> keys;
};

// The text lower-cased into `lowered` when it is at most sixteen ASCII
// units, none of them zero: a pack then holds it whole.
bool lowerShortAscii(QStringView text, std::array<char16_t, 16> &lowered)
{
    // Checked before the loop, which writes one array element per unit and would otherwise run
    // past the end.
    if (text.size() > qsizetype(lowered.size()))
        return false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        // Earlier units may already have been written by now, so the buffer means nothing after a
        // false result.
        if (unit == 0 || unit >= 0x80)
            return false;
        // ASCII capitals lie 32 below their small letters: K is 75 and becomes 107, k.
        lowered[std::size_t(at)] = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    }
    return true;
}

// Calling an empty std::function throws, so a resolver that was not set is answered here. None
// therefore covers both no resolver and a resolver that declines, and the caller falls back to the
// asset's own data.
std::optional<QString> resolved(const MapFleetNameResolver &resolver, const LiveMapAsset &asset)
{
    if (!resolver)
        return std::nullopt;
    return resolver(asset);
}

MapFleetSortValue millisecondsOf(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return std::monostate {};
    // A double holds whole numbers exactly up to 2^53, far above present-day millisecond counts,
    // so times can share the number alternative and still convert back without loss.
    return double(time->toMSecsSinceEpoch());
}

QString fixedText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

// Amounts in different units are not converted: 90 L comes before 5 %, and the values count only
// within one unit.
int MapFleetFuelSortValue::compareTo(const MapFleetFuelSortValue &other) const
{
    if (unit == other.unit)
        return value < other.value ? -1 : (value > other.value ? 1 : 0);
    return unit == u"L" ? -1 : 1;
}

const QStringList &mapFleetFixedColumnIds()
{
    static const QStringList ids = [] {
        QStringList made;
        for (const FixedColumn &column : fixedColumns())
            made.append(column.id);
        return made;
    }();
    return ids;
}

bool isMapFleetFixedColumnId(const QString &id)
{
    return fixedColumn(id) != nullptr;
}

// The key is made canonical before encoding, so different spellings with one canonical form share
// one column id.
QString mapFleetGaugeColumnId(const QString &key)
{
    return kGaugePrefix + encodeComponent(canonicalGaugeKey(key));
}

std::optional<QString> mapFleetGaugeKey(const QString &id)
{
    // The limit counts the whole id, prefix included, and is tested before any decoding. The
    // prefix takes 6 units, which leaves 250 for the encoded key.
    if (!id.startsWith(kGaugePrefix) || id.size() > 256)
        return std::nullopt;
    const std::optional<QString> key = decodeComponent(QStringView(id).mid(kGaugePrefix.size()));
    if (!key || key->trimmed().isEmpty() || hasControlCharacter(*key))
        return std::nullopt;
    // Only the exact id that mapFleetGaugeColumnId() would write is accepted. "gauge:%61" decodes
    // to "a", but a letter is never written as an escape, so it is refused. Sets of ids can thus
    // compare plain strings without one gauge appearing twice.
    if (mapFleetGaugeColumnId(*key) != id)
        return std::nullopt;
    return key;
}

bool isMapFleetColumnId(const QString &id)
{
    return isMapFleetFixedColumnId(id) || mapFleetGaugeKey(id).has_value();
}

QString mapFleetColumnLabel(const QString &id)
{
    if (const FixedColumn *column = fixedColumn(id))
        return column->label;
    // From here the label is worked out of the key alone, for columns where no asset is at hand to
    // name the gauge. An id that is neither fixed nor a valid gauge id gets the neutral "Reading".
    const std::optional<QString> key = mapFleetGaugeKey(id);
    if (!key)
        return QStringLiteral("Reading");
    static const QRegularExpression meter(QStringLiteral("^__meter_(hours|odo)__(\\d)$"));
    const QRegularExpressionMatch match = meter.match(*key);
    if (match.hasMatch()) {
        // Input 1 is the ignition and the numbers after it shift down by one: "__meter_hours__3"
        // reads "Meter · Input 2 hours".
        const int n = match.captured(2).toInt();
        const QString input = n == 1 ? QStringLiteral("Ignition")
                                     : QStringLiteral("Input ") + QString::number(n - 1);
        const QString kind
            = match.captured(1) == u"hours" ? QStringLiteral("hours") : QStringLiteral("odometer");
        return QStringLiteral("Meter · ") + input + u' ' + kind;
    }
    // What follows the prefix is shown as it stands, so the key's own ending tells such columns
    // apart.
    const QString sensor = QStringLiteral("__sensor1__");
    if (key->startsWith(sensor))
        return QStringLiteral("Tracker · Sensor 1 ") + key->mid(sensor.size());
    const QString analogue = QStringLiteral("__analogue_raw__");
    if (key->startsWith(analogue))
        return QStringLiteral("Tracker · Analogue ") + key->mid(analogue.size());
    return QStringLiteral("CAN · ") + *key;
}

double mapFleetColumnWidth(const QString &id)
{
    if (const FixedColumn *column = fixedColumn(id))
        return column->width;
    // Looks at the prefix only, so even a gauge id that mapFleetGaugeKey() refuses gets the gauge
    // width.
    return id.startsWith(kGaugePrefix) ? 190 : 140;
}

QList<QPair<QString, QString>> discoverMapFleetColumns(const QList<LiveMapAsset> &assets,
                                                       const QStringList &columns)
{
    QList<QPair<QString, QString>> gauges;
    QSet<QString> seen;
    for (const LiveMapAsset &asset : assets) {
        for (const GaugeValue &gauge : assetGauges(asset)) {
            // The fixed speed, temperature and altitude columns already show such keys. The test
            // covers the whole prefix, so no other reading under it is offered from the assets; a
            // column already chosen for one is still kept by the second loop.
            if (gauge.source == GaugeSource::telematics && gauge.key.startsWith(kTelematicsPrefix))
                continue;
            const QString id = mapFleetGaugeColumnId(gauge.key);
            // The first asset to report a gauge supplies its label. The validity test drops keys
            // whose id could not be read back, such as blank ones or ones too long once encoded.
            if (seen.contains(id) || !isMapFleetColumnId(id))
                continue;
            seen.insert(id);
            gauges.append({id, sourceLabel(gauge)});
        }
    }
    // Keeps chosen gauge columns in the list when none of these assets reports them. It runs
    // second so that a label from a real gauge wins over one derived from the id.
    for (const QString &id : columns) {
        if (isMapFleetFixedColumnId(id) || seen.contains(id) || !isMapFleetColumnId(id))
            continue;
        seen.insert(id);
        gauges.append({id, mapFleetColumnLabel(id)});
    }
    std::sort(gauges.begin(), gauges.end(), [](const auto &a, const auto &b) {
        const int byLabel = QString::compare(a.second.toLower(), b.second.toLower());
        // Ids are unique in this list, so the tie-break leaves no two entries equal and the
        // unstable std::sort still gives one fixed order.
        return byLabel != 0 ? byLabel < 0 : a.first < b.first;
    });
    QList<QPair<QString, QString>> discovered;
    for (const FixedColumn &column : fixedColumns())
        discovered.append({column.id, column.label});
    discovered.append(gauges);
    return discovered;
}

MapFleetSortValue mapFleetColumnSortValue(const LiveMapAsset &asset, const QString &id,
                                          const MapFleetResolvers &resolvers)
{
    return MapFleetColumn(id).sortValue(asset, resolvers);
}

MapFleetTextSortKey MapFleetTextSortKey::of(const QString &text)
{
    MapFleetTextSortKey key;
    // An empty text passes this test too, so empty and all-space texts both return the default key
    // with `none` set.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return key;
    key.none = false;
    // Most texts of a fleet are short ASCII: lower-cased without a string.
    std::array<char16_t, 16> lowered {};
    if (lowerShortAscii(text, lowered)) {
        // The view is cut to the text's length; the rest of the array is zero filler and not part
        // of the text.
        key.pack = SortTextPrefix(QStringView(lowered.data(), text.size()));
        return key;
    }
    // Longer or non-ASCII texts need Qt's full lower-casing. The string is dropped again if the
    // pack turns out to hold it whole, since rest() then ignores it.
    key.lowered = text.toLower();
    key.pack = SortTextPrefix(key.lowered);
    if (key.pack.isWhole())
        key.lowered.clear();
    return key;
}

MapFleetColumn::MapFleetColumn(const QString &id)
    : m_id(id)
{
    // Speed, temperature and altitude are absent because columnGaugeKey() catches them before this
    // table is read. An id found nowhere, a malformed gauge id included, ends as Kind::none and
    // has no sort value.
    static const QHash<QString, Kind> named {
        {QStringLiteral("reference"), Kind::reference},
        {QStringLiteral("name"), Kind::name},
        {QStringLiteral("serial"), Kind::serial},
        {QStringLiteral("address"), Kind::address},
        {QStringLiteral("status"), Kind::status},
        {QStringLiteral("client"), Kind::client},
        {QStringLiteral("site"), Kind::site},
        {QStringLiteral("category"), Kind::category},
        {QStringLiteral("reported"), Kind::reported},
        {QStringLiteral("recorded"), Kind::recorded},
        {QStringLiteral("ignition"), Kind::ignition},
        {QStringLiteral("movement"), Kind::movement},
        {QStringLiteral("heading"), Kind::heading},
        {QStringLiteral("latitude"), Kind::latitude},
        {QStringLiteral("longitude"), Kind::longitude},
    };
    if (isTelemetryColumn(id)) {
        // Fuel has its own kind because its sort value must carry the unit; the other telemetry
        // columns sort as plain numbers.
        m_kind = id == u"fuel" ? Kind::fuel : Kind::telemetry;
        return;
    }
    if (const std::optional<QString> key = columnGaugeKey(id)) {
        m_kind = Kind::gauge;
        m_gaugeKey = *key;
        return;
    }
    m_kind = named.value(id, Kind::none);
}

// The table sort takes its text-only path on this answer and treats anything that is not a text as
// no value there. Gauges are left out because sortValue() gives a number for some readings and a
// text for others. A kind belongs here only if it can give nothing but a text or none.
bool MapFleetColumn::sortsByText() const
{
    switch (m_kind) {
    case Kind::reference:
    case Kind::name:
    case Kind::serial:
    case Kind::address:
    case Kind::status:
    case Kind::client:
    case Kind::site:
    case Kind::category:
        return true;
    default:
        return false;
    }
}

const MapFleetTextSortKey *MapFleetColumn::heldSortKey(const LiveMapAsset &asset,
                                                       const MapFleetResolvers &resolvers) const
{
    std::size_t slot = 0;
    switch (m_kind) {
    case Kind::reference:
        slot = 0;
        break;
    case Kind::name:
        slot = 1;
        break;
    case Kind::serial:
        slot = 2;
        break;
    case Kind::address:
        slot = 3;
        break;
    case Kind::client:
        // A resolver's answer can change while the record does not, so a key stored in the record
        // could go stale. The whole column is refused when a resolver is set, even for assets it
        // would decline.
        if (resolvers.clientName)
            return nullptr;
        slot = 4;
        break;
    case Kind::site:
        if (resolvers.siteName)
            return nullptr;
        slot = 5;
        break;
    case Kind::category:
        if (resolvers.categoryName)
            return nullptr;
        slot = 6;
        break;
    default:
        // Status ends here although it sorts by text: it has no slot, and the table sort takes its
        // keys from the status labels instead.
        return nullptr;
    }
    const HeldSortKeys &held = asset.derived<HeldSortKeys>(LiveMapAsset::DerivedSlot::fleetSortKeys,
                                                           [] { return HeldSortKeys(); });
    std::optional<MapFleetTextSortKey> &key = held.keys[slot];
    if (!key) {
        // Resolvers can be left out because the columns they affect have returned above when one
        // was set, so the value is the same.
        const MapFleetSortValue value = sortValue(asset);
        const QString *text = std::get_if<QString>(&value);
        // A missing value is stored as a `none` key, so it is not worked out again on the next
        // sort.
        key = text ? MapFleetTextSortKey::of(*text) : MapFleetTextSortKey();
    }
    // The pointer leads into a fixed array in the record, so filling another column's slot does
    // not move it. The table sort relies on this while it holds one pointer per row.
    return &*key;
}

MapFleetSortValue MapFleetColumn::sortValue(const LiveMapAsset &asset,
                                            const MapFleetResolvers &resolvers) const
{
    switch (m_kind) {
    case Kind::fuel:
    case Kind::telemetry: {
        const FleetTelemetryReading *reading = mapFleetAssetTelemetry(asset).reading(m_id);
        if (!reading || !reading->value)
            return std::monostate {};
        if (m_kind == Kind::fuel)
            return MapFleetFuelSortValue {*reading->value, reading->unit()};
        return *reading->value;
    }
    case Kind::gauge: {
        const GaugeValue *gauge = gaugeOf(asset, m_gaugeKey);
        if (!gaugeHasReading(gauge))
            return std::monostate {};
        // A reading that is no number sorts by its text, so one gauge column can mix both kinds
        // across assets.
        if (const std::optional<double> number = gauge->number())
            return *number;
        return detail::jsonText(gauge->value);
    }
    case Kind::reference:
        return asset.reference();
    case Kind::name:
        return asset.name();
    case Kind::serial:
        return asset.serialNumber();
    case Kind::address:
        if (const std::optional<QString> &address = mapFleetAssetFacts(asset).address)
            return *address;
        return std::monostate {};
    case Kind::status:
        return liveMapStatusLabel(asset.effectiveStatus());
    case Kind::client:
        // The fallback may be an empty text rather than none; it still shows as the dash and sorts
        // as blank.
        return resolved(resolvers.clientName, asset).value_or(mapFleetAssetFacts(asset).clientName);
    case Kind::site:
        // The resolver's name comes first, then the record's own site name, then no value.
        if (std::optional<QString> site = resolved(resolvers.siteName, asset))
            return *site;
        if (std::optional<QString> site = asset.siteName())
            return *site;
        return std::monostate {};
    case Kind::category:
        return resolved(resolvers.categoryName, asset)
            .value_or(mapFleetAssetFacts(asset).categoryText);
    case Kind::reported:
        return millisecondsOf(asset.lastUpdated());
    case Kind::recorded:
        return millisecondsOf(asset.recordTime());
    case Kind::ignition:
    case Kind::movement: {
        const MapFleetAssetFacts &facts = mapFleetAssetFacts(asset);
        const std::optional<bool> &flag
            = m_kind == Kind::ignition ? facts.ignition : facts.movement;
        if (!flag)
            return std::monostate {};
        // Off sorts before on, and an unknown state is no value rather than off.
        // mapFleetColumnText() tests for this same 1.
        return *flag ? 1.0 : 0.0;
    }
    case Kind::heading:
    case Kind::latitude:
    case Kind::longitude:
        // Without a position the heading is withheld too, even if the record has one.
        if (!asset.hasPosition())
            return std::monostate {};
        if (m_kind == Kind::heading)
            return fromOptional(asset.heading());
        return fromOptional(m_kind == Kind::latitude ? asset.latitude() : asset.longitude());
    case Kind::none:
        break;
    }
    return std::monostate {};
}

QString mapFleetColumnText(const LiveMapAsset &asset, const QString &id,
                           const MapFleetAgeFormatter &age, const MapFleetResolvers &resolvers)
{
    // Telemetry and gauge ids return from their own branches, which is why the code further down
    // never meets a fuel value.
    if (isTelemetryColumn(id)) {
        const FleetTelemetryReading *reading = mapFleetAssetTelemetry(asset).reading(id);
        if (!reading)
            return kDash;
        // Voltage alone is cut to one decimal, 12.64 giving "12.6 V". Without a value it falls
        // through to the reading's own text, like the other telemetry columns.
        if (id == u"voltage" && reading->value)
            return fixedText(*reading->value, 1) + QStringLiteral(" V");
        return reading->text();
    }
    if (columnGaugeKey(id)) {
        const GaugeValue *gauge = columnGauge(asset, id);
        if (!gaugeHasReading(gauge))
            return kDash;
        QString text;
        const std::optional<double> number = gauge->number();
        // Speed is rounded to whole units when the reading is a JSON number, so 53.7 shows as 54.
        // A speed sent as text keeps the gauge's usual display form.
        if (id == u"speed" && gauge->value.isDouble() && number)
            text = fixedText(*number, 0);
        else
            text = gaugeDisplayValue(*gauge);
        if (!gauge->unit.isEmpty())
            text += u' ' + gauge->unit;
        return text;
    }
    if (id == u"reference" && asset.reference().isEmpty())
        return QStringLiteral("Asset ") + asset.id();
    const MapFleetSortValue value = mapFleetColumnSortValue(asset, id, resolvers);
    if (std::holds_alternative<std::monostate>(value))
        return kDash;
    if (const QString *text = std::get_if<QString>(&value))
        return text->isEmpty() ? kDash : *text;
    // std::get throws on any other alternative; none and texts have just returned, and fuel
    // returned at the top.
    const double number = std::get<double>(value);
    // A missing or invalid time has already given the dash, so the formatter is called here only
    // with a valid one.
    if (id == u"reported" && age)
        return age(asset.lastUpdated());
    if (id == u"reported" || id == u"recorded")
        return mapFleetLocalTimestamp(qint64(number));
    if (id == u"ignition")
        return number == 1 ? QStringLiteral("On") : QStringLiteral("Off");
    if (id == u"movement")
        return number == 1 ? QStringLiteral("Moving") : QStringLiteral("Stationary");
    if (id == u"heading")
        return fixedText(number, 0) + QStringLiteral("°");
    if (id == u"latitude" || id == u"longitude")
        return fixedText(number, 6);
    return QString::number(number);
}

QString mapFleetLocalTimestamp(qint64 millisecondsSinceEpoch)
{
    // Letter case matters in the pattern: MM is the month, mm the minutes, and HH the 24-hour
    // clock.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, Qt::LocalTime)
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
