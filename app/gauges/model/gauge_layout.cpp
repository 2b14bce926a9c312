/*
 * Converts gauge layouts between JSON and an ordered pin list with a hidden list, and works out
 * the difference between two layouts. Reading goes through GaugeLayout::fromJson, which cleans
 * keys and fills the lookup indexes as it goes, while the list constructor trusts its input and
 * calls index(). Lookups by key use those indexes, so they must match the lists.
 * GaugeLayoutDocument wraps the resolved layout with the raw tiers, and assetBaseline() parses one
 * of these on demand as the base for deltaFrom.
 */
#include "app/gauges/model/gauge_layout.h"

#include "app/gauges/model/gauge_definition.h"
#include "app/history/records/gauge_time.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

// Small leaves the switch for the last return, which also catches a value outside the enumeration.
// With no default label, compilers can warn when a new size is not handled.
QString gaugeSizeCode(GaugeSize size)
{
    switch (size) {
    case GaugeSize::small:
        break;
    case GaugeSize::medium:
        return u"md"_s;
    case GaugeSize::large:
        return u"lg"_s;
    }
    return u"sm"_s;
}

QString gaugeSizeLabel(GaugeSize size)
{
    switch (size) {
    case GaugeSize::small:
        break;
    case GaugeSize::medium:
        return u"Medium"_s;
    case GaugeSize::large:
        return u"Large"_s;
    }
    return u"Small"_s;
}

// Compares with the codes gaugeSizeCode writes, so both directions share one table. Case counts:
// "LG" gives small.
GaugeSize gaugeSizeFromJson(const QJsonValue &code)
{
    for (GaugeSize size : {GaugeSize::small, GaugeSize::medium, GaugeSize::large}) {
        if (code.isString() && code.toString() == gaugeSizeCode(size))
            return size;
    }
    return GaugeSize::small;
}

QJsonObject GaugePin::toJson() const
{
    return {{u"k"_s, key}, {u"s"_s, gaugeSizeCode(size)}};
}

GaugeLayout::GaugeLayout(QList<GaugePin> order, QStringList hidden)
    : m_order(std::move(order))
    , m_hidden(std::move(hidden))
{
    index();
}

// Rebuilds both indexes from the lists. The stored positions are indexes into m_order, so any
// change to that list makes them stale.
void GaugeLayout::index()
{
    m_pinned.clear();
    for (int at = 0; at < m_order.size(); ++at)
        m_pinned.insert(m_order.at(at).key, at);
    m_hiddenSet = QSet<QString>(m_hidden.cbegin(), m_hidden.cend());
}

GaugeLayout GaugeLayout::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return {};
    const QJsonObject object = json.toObject();
    const QJsonValue order = object.value(u"order");
    const QJsonValue hidden = object.value(u"hidden");
    // A missing member is accepted as an empty list, but an explicit null is neither undefined nor
    // an array and throws.
    if ((!order.isUndefined() && !order.isArray()) || (!hidden.isUndefined() && !hidden.isArray()))
        throw GaugeLayoutFormatException(u"Invalid gauge layout."_s);
    GaugeLayout layout;
    for (const QJsonValue &element : order.toArray()) {
        const QJsonValue key = element.toObject().value(u"k");
        if (!element.isObject() || !key.isString())
            continue;
        // Made canonical before the duplicate test, so that "Engine Speed" followed by "Engine
        // RPM" gives one pin, with the first one's size.
        const QString canonical = canonicalGaugeKey(key.toString());
        if (layout.m_pinned.contains(canonical))
            continue;
        // The size before the append is the new pin's position. Filling the index here serves the
        // duplicate test and makes a call to index() unnecessary.
        layout.m_pinned.insert(canonical, int(layout.m_order.size()));
        layout.m_order.append({canonical, gaugeSizeFromJson(element.toObject().value(u"s"))});
    }
    // Runs after the pins are complete, since a key in both lists must stay pinned.
    for (const QJsonValue &element : hidden.toArray()) {
        if (!element.isString())
            continue;
        const QString canonical = canonicalGaugeKey(element.toString());
        if (layout.m_pinned.contains(canonical) || layout.m_hiddenSet.contains(canonical))
            continue;
        layout.m_hiddenSet.insert(canonical);
        layout.m_hidden.append(canonical);
    }
    return layout;
}

QJsonObject GaugeLayout::toJson() const
{
    QJsonArray order;
    for (const GaugePin &pin : m_order)
        order.append(pin.toJson());
    return {{u"v"_s, 1}, {u"order"_s, order}, {u"hidden"_s, QJsonArray::fromStringList(m_hidden)}};
}

bool GaugeLayout::isPinned(const QString &key) const
{
    return m_pinned.contains(key);
}

GaugeSize GaugeLayout::sizeFor(const QString &key) const
{
    const auto found = m_pinned.constFind(key);
    return found == m_pinned.constEnd() ? GaugeSize::small : m_order.at(*found).size;
}

std::optional<int> GaugeLayout::pinPosition(const QString &key) const
{
    const auto found = m_pinned.constFind(key);
    return found == m_pinned.constEnd() ? std::nullopt : std::optional(*found);
}

// Order and size are compared separately. From A small, B small to A large, B small, the delta has
// "size" with A as "lg" and no "order"; swapping A and B sends the whole order and no sizes.
QJsonObject GaugeLayout::deltaFrom(const GaugeLayout &base) const
{
    QJsonObject delta {{u"v"_s, 1}};
    bool sameKeys = m_order.size() == base.m_order.size();
    // The length test above guards the index into the base list and ends the loop at the first
    // difference.
    for (int at = 0; sameKeys && at < m_order.size(); ++at)
        sameKeys = m_order.at(at).key == base.m_order.at(at).key;
    if (!sameKeys)
        delta.insert(u"order"_s, toJson().value(u"order"));
    QJsonObject sizes;
    for (const GaugePin &pin : m_order) {
        // A newly pinned key is listed even at small, so its size is explicit beside the new
        // order.
        if (!base.isPinned(pin.key) || base.sizeFor(pin.key) != pin.size)
            sizes.insert(pin.key, gaugeSizeCode(pin.size));
    }
    if (!sizes.isEmpty())
        delta.insert(u"size"_s, sizes);
    QJsonArray added;
    for (const QString &key : m_hidden) {
        if (!base.isHidden(key))
            added.append(key);
    }
    if (!added.isEmpty())
        delta.insert(u"hide_add"_s, added);
    QJsonArray removed;
    // Keys hidden in the base but not here; a key that was pinned since then lands here as well.
    for (const QString &key : base.m_hidden) {
        if (!isHidden(key))
            removed.append(key);
    }
    if (!removed.isEmpty())
        delta.insert(u"hide_remove"_s, removed);
    return delta;
}

GaugeLayoutDocument GaugeLayoutDocument::fromJson(const QJsonObject &json)
{
    const QJsonValue resolved = json.value(u"resolved");
    const QJsonValue tiers = json.value(u"tiers");
    // Null is accepted for "resolved" and reads as the empty layout, but "tiers" must be an object
    // when present.
    if ((!resolved.isUndefined() && !resolved.isNull() && !resolved.isObject())
        || (!tiers.isUndefined() && !tiers.isObject()))
        throw GaugeLayoutFormatException(u"Invalid gauge layout document."_s);
    GaugeLayoutDocument document;
    document.resolved = GaugeLayout::fromJson(resolved);
    document.tiers = tiers.toObject();
    // Comparing JSON values grants the right for a literal true; 1 or "true" leaves it off.
    document.canWriteShared = json.value(u"can_write_shared") == QJsonValue(true);
    document.canWriteClient = json.value(u"can_write_client") == QJsonValue(true);
    document.clientName = historyText(json.value(u"client_name"));
    return document;
}

// The list order is the precedence. A stored empty object counts as a layout and ends the search,
// while null passes on to the next tier. Tier contents are parsed here, so a malformed one throws
// from this call.
GaugeLayout GaugeLayoutDocument::assetBaseline() const
{
    for (const QString &tier : {u"personal_default"_s, u"shared_asset"_s, u"client_default"_s}) {
        const QJsonValue stored = tiers.value(tier);
        if (!stored.isUndefined() && !stored.isNull())
            return GaugeLayout::fromJson(stored);
    }
    return {};
}
