/*
 * Puts Bluetooth tags and their sightings on the map. For assets, the located ones are picked out,
 * their entries are grouped into one marker per exact point, and each marker gets a card with a
 * stem and a foot on its place. For a sighting history, numbered pins are drawn with an optional
 * dashed path beneath them. Both layers hand sprites to the marker base class and keep their own
 * records, so that an item id from the map can be turned back into its record. Pointers to those
 * records last only until the layer's next set call.
 */
#include "app/bluetooth_tags/bluetooth_map_layers.h"

#include "app/widgets/cv.h"

#include "app/bluetooth_tags/beacon_signal.h"
#include "app/bluetooth_tags/beacon_texts.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/map/map_transform.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kAssetPrefix = u"bluetooth-asset:"_s;
const QString kSightingPinPrefix = u"map-beacon-sighting-pin-"_s;

// Fixed for all cards, so it must hold the largest: 150 of text + 36 + 10 = 196 wide, and 40 of
// card + 28 of stem + 7 of foot = 75 high.
constexpr QSizeF kMarkerBox(210, 88);
constexpr qreal kStem = 28;
constexpr qreal kFoot = 7;
// Stands in for a missing strength and lies far below real dBm values, so a reading that has one
// wins the comparison.
constexpr int kNoSignalRssi = -1000;

const QColor kAmber(0xFF, 0xCF, 0x56);
const QColor kCyan(0x06, 0xB6, 0xD4);

// Coordinates are compared exactly, with no tolerance: places that differ in the last digit get
// separate markers.
struct PointKey
{
    double latitude;
    double longitude;
    friend bool operator==(const PointKey &, const PointKey &) = default;
};

size_t qHash(const PointKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.latitude, key.longitude);
}

LatLng latLngOf(const MapPosition &point)
{
    return {point.latitude, point.longitude};
}

// Decides whether an entry should speak for its marker in place of the one held. Current beats not
// current, then having a time beats having none, then the later time wins, then the stronger
// signal. With equal times, -60 dBm replaces -75. A full tie keeps the held entry, so the order of
// entries settles it.
bool replaces(const BluetoothMarkerEntry &next, const BluetoothMarkerEntry &held)
{
    if (next.current != held.current)
        return next.current;
    if (!next.reader || !next.reader->observedAt())
        return false;
    if (!held.reader || !held.reader->observedAt())
        return true;
    const QDateTime &nextTime = *next.reader->observedAt();
    const QDateTime &heldTime = *held.reader->observedAt();
    if (nextTime != heldTime)
        return nextTime > heldTime;
    return next.reader->rssiDbm().value_or(kNoSignalRssi)
        > held.reader->rssiDbm().value_or(kNoSignalRssi);
}

QString assetTitle(const LiveMapAsset &asset)
{
    const QString name = asset.name();
    return name.isEmpty() ? asset.reference() : name;
}

// The card is drawn, with its texts, only when a view first paints it.
MapSprite assetSprite(const BluetoothAssetMarker *marker)
{
    // The anchor is the centre of the foot, at 88 - 3.5 = 84.5 down the box, so the foot and not
    // the card sits on the place.
    const QPointF anchor(kMarkerBox.width() / 2, kMarkerBox.height() - kFoot / 2);
    // Only the pointer is captured, so the marker must stay at its address for as long as the
    // sprite may be painted.
    return MapSprite(kMarkerBox, anchor, [marker](QPainter &painter, const QSizeF &box) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const BluetoothMarkerEntry &representative = marker->representative();
        const bool current = representative.current;
        const bool highlighted = marker->highlighted;
        const QString title = marker->title();
        const QString second = marker->secondLine(now);
        std::optional<BeaconSignal::Look> signal;
        // An entry that is not current gets a muted badge even if its reading is still recent. The
        // empty unlit colour is never used, because the dark variant brings its own.
        if (representative.reader && !second.isEmpty())
            signal
                = BeaconSignal::look(*representative.reader, !current, true, std::nullopt, {}, now);
        QFont titleFont;
        titleFont.setPixelSize(12);
        titleFont.setWeight(QFont::DemiBold);
        QFont smallFont;
        smallFont.setPixelSize(10);
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF smallMetrics(smallFont);
        // The wider line decides, up to 150. The second line adds 22 for the badge and its gap: a
        // title of 90 over a line of 75 gives 97.
        const qreal textWidth = std::min<qreal>(
            150,
            std::max(titleMetrics.horizontalAdvance(title),
                     second.isEmpty() ? 0 : smallMetrics.horizontalAdvance(second) + 22));
        // 26 on the left for the icon and 10 of margin on the right; a current card needs 10 more
        // for the green dot before its title.
        const qreal cardWidth = textWidth + 36 + (current ? 10 : 0);
        const qreal cardHeight = second.isEmpty() ? 26 : 40;
        // Laid out upwards from the foot: the bottom edge is at 88 - 7 - 28 = 53, so a two-line
        // card starts at 13 and a one-line card at 27. The stem length stays the same for both.
        const QRectF card((box.width() - cardWidth) / 2, box.height() - kFoot - kStem - cardHeight,
                          cardWidth, cardHeight);
        const QColor border = highlighted ? kAmber
            : current                     ? CV::withAlpha(QColor(0x4D, 0xD0, 0xE1), 0.8)
                                          : CV::withAlpha(Qt::white, 0.3);
        const QColor stem = highlighted ? kAmber
            : current                   ? CV::withAlpha(QColor(0x4D, 0xD0, 0xE1), 0.8)
                                        : CV::withAlpha(QColor(0x94, 0xA3, 0xB8), 0.53);
        const QColor fill = current ? CV::withAlpha(QColor(0x0E, 0x4B, 0x5A), 0.94)
                                    : CV::withAlpha(QColor(0x1E, 0x27, 0x30), 0.92);
        const QColor icon = current ? QColor(0x7E, 0xF4, 0xFF) : QColor(0x94, 0xA3, 0xB8);
        const QColor foot = current ? QColor(0x4D, 0xD0, 0xE1) : QColor(0x94, 0xA3, 0xB8);
        // Shadow, raised further when highlighted.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, highlighted ? 70 : 45));
        painter.drawRoundedRect(card.translated(0, highlighted ? 3 : 2), 10, 10);
        painter.setBrush(fill);
        painter.setPen(QPen(border, highlighted ? 1.8 : 1.1));
        painter.drawRoundedRect(card, 10, 10);
        const qreal centreX = box.width() / 2;
        painter.setPen(QPen(stem, 1.5));
        painter.drawLine(QPointF(centreX, card.bottom()), QPointF(centreX, box.height() - kFoot));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(foot);
        painter.drawEllipse(QRectF(centreX - kFoot / 2, box.height() - kFoot, kFoot, kFoot));
        paintCVIcon(painter, QRectF(card.left() + 6, card.top() + 5, 16, 16), u"bluetooth"_s, icon,
                    15);
        // The title starts after the icon, and after the dot too when there is one; the card was
        // widened by the same 10, so the title keeps its full width.
        qreal left = card.left() + 26;
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x4A, 0xDE, 0x80));
            painter.drawEllipse(QRectF(left, card.top() + 10, 6, 6));
            left += 10;
        }
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(left, card.top() + 4, textWidth, 18), Qt::AlignVCenter,
                         titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
        if (second.isEmpty())
            return;
        qreal lineLeft = card.left() + 26;
        if (signal) {
            BeaconSignal::paint(painter, QPointF(lineLeft, card.top() + 22), *signal);
            lineLeft += 20;
        }
        painter.setFont(smallFont);
        painter.setPen(CV::withAlpha(Qt::white, 0.8));
        // Measured from wherever the badge left the start of the line to 8 short of the card's
        // edge. A long receiver name is cut with an ellipsis there.
        const qreal lineWidth = card.right() - 8 - lineLeft;
        painter.drawText(QRectF(lineLeft, card.top() + 21, lineWidth, 15), Qt::AlignVCenter,
                         smallMetrics.elidedText(second, Qt::ElideRight, lineWidth));
    });
}

QColor pinFill(const BeaconMapSighting &sighting, bool selected)
{
    // Selection overrides the colour by number. Otherwise 1 is cyan, 2 and 3 are blue, and higher
    // numbers are grey.
    if (selected)
        return kAmber;
    if (sighting.number == 1)
        return kCyan;
    if (sighting.number <= 3)
        return QColor(0x02, 0x84, 0xC7);
    return QColor(0x47, 0x55, 0x69);
}

MapSprite sightingPinSprite(const BeaconMapSighting &sighting, bool selected)
{
    const QString number = QString::number(sighting.number);
    const QString label = u'#' + number + u" · "_s + sighting.readerName;
    const QColor fill = pinFill(sighting, selected);
    // A selected pin needs the taller box for the label above its circle. Its centre is at 68 - 16
    // - 2 = 50, so the circle spans 34 to 66 and the label 7 to 31. A plain pin is centred in its
    // 34 pixel square.
    const QSizeF box = selected ? QSizeF(190, 68) : QSizeF(34, 34);
    const qreal diameter = selected ? 32 : 26;
    const QPointF anchor
        = selected ? QPointF(box.width() / 2, box.height() - diameter / 2 - 2) : QPointF(17, 17);
    // Everything is captured by value, so unlike the asset card this sprite does not depend on the
    // sighting staying in place.
    return MapSprite(box, anchor, [=](QPainter &painter, const QSizeF &size) {
        const QRectF circle(anchor.x() - diameter / 2, anchor.y() - diameter / 2, diameter,
                            diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawEllipse(circle.translated(0, 1.5));
        painter.setBrush(fill);
        painter.setPen(QPen(Qt::white, selected ? 2.5 : 2));
        painter.drawEllipse(circle);
        QFont font;
        font.setBold(true);
        font.setPointSizeF(selected ? 13 : 11.5);
        painter.setFont(font);
        painter.setPen(selected ? QColor(0x0F, 0x17, 0x2A) : Qt::white);
        painter.drawText(circle, Qt::AlignCenter, number);
        if (!selected)
            return;
        QFont labelFont;
        labelFont.setBold(true);
        labelFont.setPointSizeF(11);
        const QFontMetricsF metrics(labelFont);
        // The label grows with its text plus 8 of padding on either side, but stops at 186 so that
        // its outline stays inside the box; the text is then shortened to fit.
        const qreal width = std::min(size.width() - 4, metrics.horizontalAdvance(label) + 16);
        const QRectF box((size.width() - width) / 2, circle.top() - 3 - 24, width, 24);
        painter.setPen(QPen(kAmber, 1.2));
        painter.setBrush(CV::withAlpha(QColor(0x11, 0x18, 0x27), 0.94));
        painter.drawRoundedRect(box, 8, 8);
        painter.setFont(labelFont);
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                         metrics.elidedText(label, Qt::ElideRight, box.width() - 16));
    });
}

} // namespace

QList<LiveMapAsset> bluetoothLocatedAssets(const QList<LiveMapAsset> &shown,
                                           const std::optional<LiveMapAsset> &followed)
{
    return bluetoothLocatedAssets(shown, bluetoothLocatedPlaces(shown), followed);
}

// The places must be indexes into this same list, as bluetoothLocatedPlaces returns them; they are
// used without a range check. Passing them in saves another scan when the caller already has them.
QList<LiveMapAsset> bluetoothLocatedAssets(const QList<LiveMapAsset> &shown,
                                           const std::vector<qsizetype> &locatedPlaces,
                                           const std::optional<LiveMapAsset> &followed)
{
    QList<LiveMapAsset> located;
    located.reserve(qsizetype(locatedPlaces.size()) + 1);
    bool followedSeen = false;
    for (const qsizetype place : locatedPlaces) {
        const LiveMapAsset &asset = shown[place];
        located.append(asset);
        if (followed && asset.id() == followed->id())
            followedSeen = true;
    }
    // The followed asset is added only when the list does not hold it at all. If it is listed but
    // has no located tag there, the listed record counts and the followed copy is not used.
    if (followed && !followedSeen && followed->locatedBeacon()
        && std::none_of(shown.cbegin(), shown.cend(),
                        [&](const LiveMapAsset &asset) { return asset.id() == followed->id(); }))
        located.append(*followed);
    return located;
}

// Returns indexes in list order, not copies of assets. They hold only while the list keeps its
// contents and order.
std::vector<qsizetype> bluetoothLocatedPlaces(const QList<LiveMapAsset> &shown)
{
    std::vector<qsizetype> places;
    for (qsizetype place = 0; place < shown.size(); ++place) {
        if (shown[place].locatedBeacon())
            places.push_back(place);
    }
    return places;
}

// An asset can have several entries at one point, from several tags or readers, so ids are listed
// once, in order of first appearance.
QStringList BluetoothAssetMarker::assetIds() const
{
    QStringList ids;
    for (const BluetoothMarkerEntry &entry : entries) {
        if (!ids.contains(entry.asset.id()))
            ids.append(entry.asset.id());
    }
    return ids;
}

QString BluetoothAssetMarker::title() const
{
    // Counts assets, not entries: two tags of one asset at a point still show that asset's name,
    // while three assets show as "3 Bluetooth assets".
    const qsizetype count = assetIds().size();
    if (count != 1)
        return QString::number(count) + u" Bluetooth assets"_s;
    return assetTitle(entries.first().asset);
}

QString BluetoothAssetMarker::secondLine(const QDateTime &now) const
{
    const BluetoothMarkerEntry &entry = representative();
    // An empty line is also what makes the card one line high and leaves out its signal badge.
    if (!entry.reader)
        return {};
    const QString &name = entry.reader->name();
    if (entry.current)
        return name;
    if (!entry.reader->observedAt())
        return u"Last seen · "_s + name;
    return u"Last seen "_s + beaconTexts::age(entry.reader->observedAt(), now) + u" · "_s + name;
}

QString BluetoothAssetMarker::tooltip(const QDateTime &now) const
{
    QStringList lines {title()};
    const BluetoothMarkerEntry &entry = representative();
    if (const std::optional<ToolReader> &reader = entry.reader) {
        const QString &name = reader->name();
        if (entry.current)
            lines.append(u"In range of "_s + name);
        else if (reader->observedAt())
            lines.append(u"Last seen "_s + beaconTexts::age(reader->observedAt(), now) + u" by "_s
                         + name);
        else
            lines.append(u"Last seen by "_s + name);
        // Gives the strength with its word, such as "-60 dBm (Strong)"; without a strength the
        // line is left out.
        if (reader->rssiDbm())
            lines.append(QString::number(*reader->rssiDbm()) + u" dBm ("_s
                         + beaconTexts::signalQuality(*reader->rssiDbm()) + u')');
    }
    return lines.join(u'\n');
}

// Groups entries by place and then picks a representative for each marker. An asset that is not
// selected contributes at most its located tag; the selected one contributes the places of all its
// tags and also those of the receivers that heard them recently. The given moment decides what
// counts as recent.
QList<BluetoothAssetMarker> bluetoothAssetMarkers(const QList<LiveMapAsset> &assets,
                                                  const std::optional<QString> &selectedAssetId,
                                                  const QDateTime &now)
{
    QList<BluetoothAssetMarker> markers;
    markers.reserve(assets.size());
    // Holds indexes into the marker list and not pointers, so an entry stays right even if the
    // list moves its storage while growing.
    QHash<PointKey, qsizetype> places;
    places.reserve(assets.size());
    // The selected asset is told once per asset, not once per entry: the
    // ids compared would each be read from memory again.
    bool selected = false;
    const auto add = [&](const MapPosition &point, BluetoothMarkerEntry entry) {
        const PointKey key {point.latitude, point.longitude};
        auto place = places.find(key);
        if (place == places.end()) {
            place = places.insert(key, markers.size());
            markers.append(BluetoothAssetMarker {.point = point});
        }
        BluetoothAssetMarker &marker = markers[*place];
        marker.entries.append(std::move(entry));
        // One entry of the selected asset highlights the whole marker, and later entries of other
        // assets do not undo it.
        marker.highlighted = marker.highlighted || selected;
    };
    for (const LiveMapAsset &asset : assets) {
        // Tag and receiver places equal to this position are skipped below. An asset without one
        // has no place to match, so nothing is skipped for it.
        const std::optional<MapPosition> own
            = asset.hasPosition() ? asset.mapPosition() : std::nullopt;
        selected = selectedAssetId && asset.id() == *selectedAssetId;
        // The selected asset goes on even without a located tag, because its recent receivers may
        // still have places to show.
        if (!selected && !asset.locatedBeacon())
            continue;
        const auto look = [&](const TaggedTool &tag) {
            if (selected) {
                // These entries are current by definition, as the reading is recent. A tag heard
                // by three placed receivers can so appear at three points.
                for (const ToolReader &reader : tag.readers()) {
                    if (reader.recent(now) && reader.position() && reader.position() != own)
                        add(*reader.position(), {asset, true, reader});
                }
            }
            if (!tag.position() || tag.position() == own)
                return;
            // Finds the reading of the receiver that the tag itself names, which may differ from
            // its latest reading.
            const auto found = std::find_if(
                tag.readers().begin(), tag.readers().end(),
                [&](const ToolReader &reader) { return reader.assetId() == tag.readerAssetId(); });
            const bool foundReader = found != tag.readers().end();
            // The place is current only if that receiver's reading is recent and carries the same
            // time as the tag. If the tag says 14:00 and the reading 14:02, they do not describe
            // one observation and the entry is not current.
            const bool current = foundReader && found->recent(now) && found->observedAt()
                && tag.observedAt() && *found->observedAt() == *tag.observedAt();
            // The entry carries the latest reading for its texts, and the named receiver's reading
            // only when there is no latest one. Whether it is current was settled above and does
            // not depend on this choice.
            std::optional<ToolReader> reader = tag.latestReader();
            if (!reader && foundReader)
                reader = *found;
            add(*tag.position(), {asset, current, std::move(reader)});
        };
        if (!selected) {
            look(*asset.locatedBeacon());
            continue;
        }
        // The selected asset shows all its tags, where others show just the located one.
        for (const TaggedTool &tag : asset.bluetoothBeacons())
            look(tag);
    }
    // Done after grouping, when the entries of each marker are complete.
    for (BluetoothAssetMarker &marker : markers) {
        for (qsizetype at = 1; at < marker.entries.size(); ++at) {
            if (replaces(marker.entries[at], marker.representative()))
                marker.representativeIndex = at;
        }
    }
    return markers;
}

// Tells whether two records of one asset give the same marker for its located tag, without
// building markers. Tags are compared by address and not by content, so equal tags held in
// separate copies count as a change; that costs a rebuild but cannot hide a difference.
bool bluetoothMarkersSameFor(const LiveMapAsset &before, const LiveMapAsset &after)
{
    // Records that share their tags hold them at one address.
    if (&before.bluetoothBeacons() != &after.bluetoothBeacons() || before.id() != after.id()
        || assetTitle(before) != assetTitle(after))
        return false;
    const TaggedTool *tag = after.locatedBeacon();
    if (!tag)
        return !before.locatedBeacon();
    const auto own = [](const LiveMapAsset &asset) {
        return asset.hasPosition() ? asset.mapPosition() : std::nullopt;
    };
    // The asset's own position matters here only in whether it coincides with the tag's. With the
    // tag at C, a move from A to B changes nothing, but a move from A to C takes the marker away.
    return (tag->position() == own(before)) == (tag->position() == own(after));
}

// Gives the next moment at which a reading stops being fresh, so that a caller knows when to build
// the markers again. Empty when no reading has such a moment ahead.
std::optional<QDateTime> bluetoothMarkersChangeAt(const QList<LiveMapAsset> &assets,
                                                  const QDateTime &now)
{
    std::optional<QDateTime> first;
    for (const LiveMapAsset &asset : assets) {
        for (const TaggedTool &tag : asset.bluetoothBeacons()) {
            for (const ToolReader &reader : tag.readers()) {
                const std::optional<QDateTime> &until = reader.freshUntil();
                // Moments already reached are passed over, as they would ask for an update at
                // once. At 12:00, limits of 11:58, 12:07 and 12:03 give 12:03.
                if (until && *until > now && (!first || *until < *first))
                    first = until;
            }
        }
    }
    return first;
}

void BluetoothAssetMarkerLayer::setAssetMarkers(QList<BluetoothAssetMarker> markers)
{
    // The sprites draw from the records kept here, which stay as they are
    // until the next call replaces records and sprites together.
    m_assetMarkers = std::move(markers);
    QList<MapMarker> painted;
    painted.reserve(m_assetMarkers.size());
    // Highlighted cards stand above the others.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype at = 0; at < m_assetMarkers.size(); ++at) {
            const BluetoothAssetMarker &marker = m_assetMarkers[at];
            if (marker.highlighted != (pass == 1))
                continue;
            // The id carries the index in the kept records and not the painting order, which the
            // two passes change; markerFor relies on this. The sprite gets the address of the kept
            // record, so that list must not be altered while the sprites are in use.
            painted.append(MapMarker {kAssetPrefix + QString::number(at), latLngOf(marker.point),
                                      assetSprite(&marker)});
        }
    }
    setMarkers(std::move(painted));
}

// Reads the index back from an item id: "bluetooth-asset:3" gives the fourth record. An id with
// another prefix, no valid number or an index out of range gives null, so ids of other layers may
// be passed in.
const BluetoothAssetMarker *BluetoothAssetMarkerLayer::markerFor(const QString &itemId) const
{
    if (!itemId.startsWith(kAssetPrefix))
        return nullptr;
    bool ok = false;
    const qsizetype at = itemId.mid(kAssetPrefix.size()).toLongLong(&ok);
    if (!ok || at < 0 || at >= m_assetMarkers.size())
        return nullptr;
    return &m_assetMarkers[at];
}

void BluetoothSightingsMapLayer::setSightings(QList<BeaconMapSighting> sightings,
                                              std::optional<QString> selectedId, bool showAll)
{
    m_selectedId = selectedId;
    m_pins.clear();
    m_path.clear();
    for (const BeaconMapSighting &sighting : sightings) {
        // Without the full view just the selected sighting gets a pin. An empty selection equals
        // no id, so then there are no pins at all.
        if (showAll || sighting.id == selectedId)
            m_pins.append(sighting);
    }
    // The path follows the given order and is built from the full list, since the pins are
    // reordered below. A single point makes no line.
    if (showAll && sightings.size() >= 2) {
        for (const BeaconMapSighting &sighting : sightings)
            m_path.append(latLngOf(sighting.point));
    }
    // Later pins are painted over earlier ones, so the selected pin goes last and the others run
    // from high numbers to low. Pins 1, 2 and 3 with 2 selected are ordered 3, 1, 2. Equal numbers
    // keep their given order.
    std::stable_sort(m_pins.begin(), m_pins.end(),
                     [&](const BeaconMapSighting &a, const BeaconMapSighting &b) {
                         const bool aSelected = a.id == selectedId;
                         const bool bSelected = b.id == selectedId;
                         if (aSelected != bSelected)
                             return bSelected;
                         return a.number > b.number;
                     });
    QList<MapMarker> markers;
    for (const BeaconMapSighting &pin : std::as_const(m_pins))
        markers.append(MapMarker {kSightingPinPrefix + pin.id, latLngOf(pin.point),
                                  sightingPinSprite(pin, pin.id == selectedId)});
    setMarkers(std::move(markers));
}

// Compares the whole item id with that of each pin, so only sightings that have a pin now can be
// found; anything else gives null.
const BeaconMapSighting *BluetoothSightingsMapLayer::sightingFor(const QString &itemId) const
{
    for (const BeaconMapSighting &pin : m_pins) {
        if (kSightingPinPrefix + pin.id == itemId)
            return &pin;
    }
    return nullptr;
}

QString BluetoothSightingsMapLayer::tooltip(const BeaconMapSighting &sighting, const QDateTime &now)
{
    // The visit start turns the second line into a time range when the visit spans several minutes
    // of one local day.
    QStringList lines {u'#' + QString::number(sighting.number) + u" · "_s + sighting.readerName,
                       beaconTexts::sightingTime(sighting.time, sighting.visitStart, now)};
    if (sighting.rssiDbm)
        lines.append(QString::number(*sighting.rssiDbm) + u" dBm ("_s
                     + beaconTexts::signalQuality(*sighting.rssiDbm) + u')');
    // A count of one says nothing new, so the line appears from two scans on.
    if (sighting.scanCount > 1)
        lines.append(QString::number(sighting.scanCount) + u" scans"_s);
    return lines.join(u'\n');
}

void BluetoothSightingsMapLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    // The path is drawn before the base class paints the markers, which keeps it underneath the
    // pins. Its points are converted on each paint because the transform changes as the map moves.
    if (m_path.size() >= 2) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(CV::withAlpha(QColor(0x38, 0xBD, 0xF8), 0.7), 2.8);
        // Dash and gap in pen widths: 7 px on, 5 px off.
        pen.setDashPattern({7 / 2.8, 5 / 2.8});
        // Qt's default square cap would add half the pen width, 1.4, to both ends of a dash and
        // shrink the 5 pixel gap to 2.2.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawPolyline(transform.toView(m_path));
        painter.restore();
    }
    MarkerLayer::paint(painter, transform);
}
