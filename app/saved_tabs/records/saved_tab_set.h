#pragma once

#include "app/saved_tabs/records/saved_tab_entry.h"

#include <QList>

// A named, ordered set of saved pages with the one selected when it opens.
struct SavedTabSet
{
    static constexpr int kMaxId = 128;
    static constexpr int kMaxName = 512;
    static constexpr int kMaxTabs = 500;

    QString id;
    QString name;
    QList<SavedTabEntry> tabs;
    // The id of one of `tabs`.
    std::optional<QString> selectedTabId;

    // Throws SavedTabsFormatException: counts, texts, unique tab ids and a
    // selection that names a tab.
    static SavedTabSet fromJson(const QJsonObject &json);
    // {"id", "name", "tabs", then "selected_tab_id" when present}.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;

    friend bool operator==(const SavedTabSet &, const SavedTabSet &) = default;
};
