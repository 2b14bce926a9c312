/*
 * Keeps the set of selected ids in step with clicks and bulk actions. A click is resolved to
 * opening, toggling or extending a run, and its result tells the caller which kind of update to
 * make. Removing the last id also drops the show-only-selected switch, so that switch stays off
 * while nothing is selected. The remembered anchor row links one click to the next.
 */
#include "app/fleet_panel/fleet_multi_selection.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void FleetMultiSelection::toggle(const QString &id)
{
    if (!m_selectedAssetIds.remove(id))
        m_selectedAssetIds.insert(id);
    if (m_selectedAssetIds.isEmpty())
        m_selectedOnly = false;
}

void FleetMultiSelection::toggleAll(const QStringList &ids, bool remove)
{
    for (const QString &id : ids) {
        if (remove)
            m_selectedAssetIds.remove(id);
        else
            m_selectedAssetIds.insert(id);
    }
    if (m_selectedAssetIds.isEmpty())
        m_selectedOnly = false;
}

void FleetMultiSelection::clear()
{
    m_selectedAssetIds.clear();
    m_selectedOnly = false;
    m_anchor.clear();
}

void FleetMultiSelection::reset()
{
    clear();
    m_selectionMode = false;
}

FleetRowClick FleetMultiSelection::click(const QString &id, FleetClickModifier modifier,
                                         const QStringList &order)
{
    if (modifier == FleetClickModifier::extend) {
        // indexOf() gives -1 for an id that is not in `order`, such as an anchor now filtered out,
        // and the click then toggles. In order A, B, C, D with anchor D, Shift on B gives 3 and 1,
        // so B, C and D are added. The anchor stays at D for the next Shift click.
        const qsizetype from = order.indexOf(m_anchor);
        const qsizetype to = order.indexOf(id);
        if (from >= 0 && to >= 0) {
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                m_selectedAssetIds.insert(order.at(i));
            return FleetRowClick::selectionChanged;
        }
        // Without a row to extend from, Shift starts a selection like Ctrl.
        modifier = FleetClickModifier::toggle;
    }
    // Set before the details case returns, so a later Shift click extends from a row that was
    // merely opened.
    m_anchor = id;
    if (modifier == FleetClickModifier::none && !m_selectionMode)
        return FleetRowClick::openDetails;
    toggle(id);
    return FleetRowClick::selectionChanged;
}

QString FleetMultiSelection::summary(const std::optional<QSet<QString>> &visibleIds) const
{
    const qsizetype hidden = !visibleIds
        ? 0
        : std::count_if(m_selectedAssetIds.begin(), m_selectedAssetIds.end(),
                        [&visibleIds](const QString &id) { return !visibleIds->contains(id); });
    QString text = QString::number(m_selectedAssetIds.size()) + u" selected"_s;
    if (hidden > 0)
        text += u" · "_s + QString::number(hidden) + u" hidden by filters"_s;
    return text;
}

QList<MapPosition> FleetMultiSelection::positionsOf(const QList<LiveMapAsset> &assets) const
{
    QList<MapPosition> positions;
    for (const LiveMapAsset &asset : assets) {
        // The result follows the order of `assets`, and the position check guards the dereference
        // below.
        if (contains(asset.id()) && asset.hasMapPosition())
            positions.append(*asset.mapPosition());
    }
    return positions;
}

QString FleetMultiSelection::noPositionMessage()
{
    return u"The selected assets have no GPS position."_s;
}
