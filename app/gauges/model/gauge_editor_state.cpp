/*
 * Edits a layout in two working lists, pins and hidden keys, held apart from the loaded document
 * so that the document can still serve as the base of a saved delta. The constructor and
 * applyDocument fill the lists from the resolved layout, the edit methods change them in place,
 * and draft() turns them back into a layout for saveBody. Pinning takes a key off the hidden list
 * and hiding drops its pin, which keeps the two lists disjoint. A save or reset starts with
 * begin() and ends with finish() or resetNotReloaded(); in between, edits return without effect.
 */
#include "app/gauges/model/gauge_editor_state.h"

#include "app/gauges/model/live_gauge_state.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kPinLimit = u"You can pin up to 80 gauges."_s;

// Names a key that has no reading to supply a label; a key outside the table serves as its own
// label.
QString fallbackLabel(const QString &key)
{
    static const QHash<QString, QString> labels {
        {u"__telematics__speed"_s, u"GPS Speed"_s},
        {u"__telematics__battery_voltage"_s, u"Internal Battery"_s},
        {u"__telematics__external_voltage"_s, u"External Voltage"_s},
        {u"__telematics__temperature"_s, u"Device Temp"_s},
        {u"__telematics__cellular_quality"_s, u"Signal"_s},
        {u"__telematics__altitude"_s, u"Altitude"_s},
        {u"__fuel__used"_s, u"Fuel used"_s},
        {u"__fuel__per100km"_s, u"Consumption"_s},
        {u"__fuel__idle"_s, u"Idle consumption"_s},
        {u"__fuel__range"_s, u"Range remaining"_s},
    };
    return labels.value(key, key);
}

// The list keeps first-seen order while the set answers the duplicate check without scanning the
// list.
void appendOnce(QStringList &keys, QSet<QString> &seen, const QString &key)
{
    if (!seen.contains(key)) {
        seen.insert(key);
        keys.append(key);
    }
}

} // namespace

GaugeEditorState::GaugeEditorState(GaugeLayoutDocument document)
    : m_document(std::move(document))
{
    apply(m_document.resolved);
}

// Replaces both lists, so unsaved edits are lost; filter, scope and message stay as they are.
void GaugeEditorState::apply(const GaugeLayout &layout)
{
    m_order = layout.order();
    m_hidden = layout.hidden();
}

// The pointer refers into m_readings and must not be kept across setReadings. Null means the key
// has no entry, while an entry may still lack a usable value.
const GaugeValue *GaugeEditorState::value(const QString &key) const
{
    for (const GaugeValue &reading : m_readings) {
        if (reading.key == key)
            return &reading;
    }
    return nullptr;
}

QString GaugeEditorState::label(const QString &key) const
{
    const GaugeValue *reading = value(key);
    return reading ? reading->label : fallbackLabel(key);
}

QStringList GaugeEditorState::keys() const
{
    QStringList keys;
    QSet<QString> seen;
    for (const GaugeValue &reading : m_readings)
        appendOnce(keys, seen, reading.key);
    for (const GaugePin &pin : m_order)
        appendOnce(keys, seen, pin.key);
    for (const QString &key : m_hidden)
        appendOnce(keys, seen, key);
    // Lower-cased labels are computed once per key here, since label() scans the readings and
    // would otherwise run for every comparison of the sort.
    QList<std::pair<QString, QString>> labelled;
    labelled.reserve(keys.size());
    for (const QString &key : keys)
        labelled.append({label(key).toLower(), key});
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(labelled.size());
    for (const auto &[lowered, key] : labelled)
        sorted.append(key);
    return sorted;
}

QStringList GaugeEditorState::catalogueKeys() const
{
    QList<std::pair<QString, QString>> live;
    // A reading without a value is left out of the leading group but still reaches the list
    // through keys() at the end.
    for (const GaugeValue &reading : m_readings) {
        if (reading.hasReading())
            live.append({reading.label.toLower(), reading.key});
    }
    std::stable_sort(live.begin(), live.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList keys;
    QSet<QString> seen;
    for (const auto &[lowered, key] : live)
        appendOnce(keys, seen, key);
    for (const QString &key : gaugeDefinitions().catalogueKeys())
        appendOnce(keys, seen, key);
    // The local list hides the method of the same name, hence the explicit this.
    for (const QString &key : this->keys())
        appendOnce(keys, seen, key);
    return keys;
}

QStringList GaugeEditorState::filtered(const QStringList &keys) const
{
    if (m_filter.isEmpty())
        return keys;
    QStringList passing;
    for (const QString &key : keys) {
        // m_filter is stored lower-cased, so both sides must be lowered for the match to ignore
        // case.
        if (label(key).toLower().contains(m_filter) || key.toLower().contains(m_filter))
            passing.append(key);
    }
    return passing;
}

std::optional<int> GaugeEditorState::pinIndex(const QString &key) const
{
    for (int at = 0; at < m_order.size(); ++at) {
        if (m_order.at(at).key == key)
            return at;
    }
    return std::nullopt;
}

bool GaugeEditorState::isPinned(const QString &key) const
{
    return pinIndex(key).has_value();
}

// The hidden list decides first. A gauge hidden by default then needs a pin to show, while other
// gauges show without one.
bool GaugeEditorState::shown(const QString &key) const
{
    if (m_hidden.contains(key))
        return false;
    return !isDefaultHiddenGauge(key) || isPinned(key);
}

void GaugeEditorState::unhide(const QString &key)
{
    m_hidden.removeAll(key);
}

// Adds at the end without looking for a duplicate, so callers check isPinned or pinIndex first.
bool GaugeEditorState::appendPin(const QString &key)
{
    if (m_order.size() >= kMaxPins) {
        m_error = kPinLimit;
        return false;
    }
    m_order.append({key, GaugeSize::small});
    return true;
}

// Works as a toggle: a pinned key loses its pin and is not put on the hidden list.
void GaugeEditorState::pin(const QString &key)
{
    if (m_busy)
        return;
    if (const std::optional<int> at = pinIndex(key)) {
        m_order.removeAt(*at);
        return;
    }
    // Tested before unhide, although appendPin tests it too: with 80 pins a hidden key must stay
    // hidden when its pin is refused.
    if (m_order.size() >= kMaxPins) {
        m_error = kPinLimit;
        return;
    }
    unhide(key);
    appendPin(key);
}

void GaugeEditorState::setVisible(const QString &key, bool visible)
{
    if (m_busy)
        return;
    if (!visible) {
        if (!m_hidden.contains(key))
            m_hidden.append(key);
        m_order.removeIf([&key](const GaugePin &pin) { return pin.key == key; });
        return;
    }
    unhide(key);
    // Unhiding alone would not show a default-hidden gauge, so it gets a pin. At the pin limit
    // this is refused with the message and the gauge stays out of view.
    if (isDefaultHiddenGauge(key) && !isPinned(key))
        appendPin(key);
}

// A refused pin does not stop the loop. With 79 pins and three unpinned default-hidden keys, the
// first gets pin 80 and the other two leave the limit message.
void GaugeEditorState::setAllVisible(const QStringList &keys, bool visible)
{
    for (const QString &key : keys)
        setVisible(key, visible);
}

void GaugeEditorState::move(int from, int to)
{
    if (m_busy || from < 0 || from >= m_order.size() || to < 0 || to >= m_order.size())
        return;
    // The target is the index after the move: moving 0 to 2 turns A, B, C into B, C, A.
    m_order.move(from, to);
}

void GaugeEditorState::setSize(int position, GaugeSize size)
{
    if (m_busy || position < 0 || position >= m_order.size())
        return;
    m_order[position].size = size;
}

void GaugeEditorState::setFilterText(const QString &text)
{
    if (!m_busy)
        m_filter = text.toLower().trimmed();
}

QStringList GaugeEditorState::offeredScopes() const
{
    QStringList scopes {u"user_asset"_s, u"user"_s};
    if (m_document.canWriteShared)
        scopes.append(u"shared_asset"_s);
    if (m_document.canWriteClient)
        scopes.append(u"client"_s);
    return scopes;
}

void GaugeEditorState::setScope(const QString &scope)
{
    const QString chosen = scope.isEmpty() ? u"user_asset"_s : scope;
    if (!m_busy && offeredScopes().contains(chosen))
        m_scope = chosen;
}

// A true result must be followed by finish() or resetNotReloaded(), or edits stay refused.
bool GaugeEditorState::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    m_error.reset();
    return true;
}

void GaugeEditorState::finish(std::optional<QString> error)
{
    m_busy = false;
    if (error)
        m_error = std::move(error);
}

// The delta is taken against the asset baseline, not the resolved layout. If the baseline pins A
// and the resolved layout A and B, an unedited draft still sends the order A, B; against the
// resolved layout that pin would drop out.
QJsonObject GaugeEditorState::saveBody(const QString &assetId) const
{
    const GaugeLayout layout = draft();
    return {
        {u"scope"_s, m_scope},
        {u"asset_id"_s, assetId},
        {u"layout"_s,
         m_scope == u"user_asset" ? layout.deltaFrom(m_document.assetBaseline()) : layout.toJson()},
    };
}

QJsonObject GaugeEditorState::resetBody(const QString &scope, const QString &assetId)
{
    return {{u"scope"_s, scope}, {u"asset_id"_s, assetId}};
}

void GaugeEditorState::applyDocument(GaugeLayoutDocument document)
{
    // The new document must be in place first, because the rights tested next are read from it.
    // The busy flag is left for finish() to clear.
    m_document = std::move(document);
    if ((m_scope == u"shared_asset" && !m_document.canWriteShared)
        || (m_scope == u"client" && !m_document.canWriteClient))
        m_scope = u"user_asset"_s;
    apply(m_document.resolved);
}

// Edits are accepted again, but no method here lifts the save block, applyDocument included;
// saving needs a new editor state.
void GaugeEditorState::resetNotReloaded()
{
    m_busy = false;
    m_saveBlocked = true;
    m_error = u"Gauge settings were reset. Reopen Customise gauges to edit them."_s;
}
