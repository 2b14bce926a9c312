#pragma once

#include "app/saved_tabs/records/saved_tab_set.h"

// All saved sets of one account and the set that opens at start-up.
struct SavedTabsDocument
{
    static constexpr int kMaxSets = 100;
    static constexpr int kMaxTotalTabs = 1000;

    QList<SavedTabSet> sets;
    // The id of one of `sets`.
    std::optional<QString> startupSetId;

    // Throws SavedTabsFormatException: counts, unique set ids, at most 1000
    // tabs over all sets and a start-up id that names a set.
    static SavedTabsDocument fromJson(const QJsonObject &json);
    // {"sets", then "startup_set_id" when present}.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;

    qsizetype totalTabs() const;
    // The set with `id`, or null.
    const SavedTabSet *set(const QString &id) const;

    friend bool operator==(const SavedTabsDocument &, const SavedTabsDocument &) = default;
};
