#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_position.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What a click on an asset row did.
enum class FleetRowClick {
    // Open the asset's details (select it as chosen from the fleet).
    openDetails,
    // The multi-selection changed.
    selectionChanged,
};

// How a row was clicked: desktop lists add Ctrl (toggle one) and Shift
// (extend from the last clicked row) to the selection mode's plain tap.
enum class FleetClickModifier { none, toggle, extend };

// The multi-selection of the fleet list: select mode, the selected asset
// ids (kept across fleet changes; ids no longer listed count as hidden) and
// the show-only-selected switch.
class FleetMultiSelection
{
public:
    bool selectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool on) { m_selectionMode = on; }
    const QSet<QString> &selectedAssetIds() const { return m_selectedAssetIds; }
    bool contains(const QString &id) const { return m_selectedAssetIds.contains(id); }
    bool isEmpty() const { return m_selectedAssetIds.isEmpty(); }
    bool selectedOnly() const { return m_selectedOnly; }
    // Only a non-empty selection can narrow the fleet.
    void setSelectedOnly(bool on) { m_selectedOnly = on && !isEmpty(); }

    // Adds the id, or removes it when it was there; an emptied selection
    // turns show-only-selected off.
    void toggle(const QString &id);
    // Adds every id of `ids`, or removes them all (`remove`); an emptied
    // selection turns show-only-selected off.
    void toggleAll(const QStringList &ids, bool remove);
    // Empties the selection and turns show-only-selected off; the mode stays.
    void clear();
    // Also leaves select mode: "show all assets", a new search filter, and
    // favourites start over.
    void reset();

    // A click on the row of `id`; `order` is the list's visible asset order,
    // which a Shift click selects a run of.
    FleetRowClick click(const QString &id, FleetClickModifier modifier, const QStringList &order);

    // "3 selected", then " · 1 hidden by filters" for selected ids that are
    // not among `visibleIds`; none while there are no visible ids to tell
    // (the list not built yet): no id counts as hidden then.
    QString summary(const std::optional<QSet<QString>> &visibleIds) const;

    // The map positions of the selected assets among `assets`, for "Fit
    // selected"; `noPositionMessage()` when there are none.
    QList<MapPosition> positionsOf(const QList<LiveMapAsset> &assets) const;
    static QString noPositionMessage();

    bool operator==(const FleetMultiSelection &) const = default;

private:
    bool m_selectionMode = false;
    QSet<QString> m_selectedAssetIds;
    bool m_selectedOnly = false;
    QString m_anchor;
};
