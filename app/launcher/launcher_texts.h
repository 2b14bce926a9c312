#pragma once

#include "app/launcher/offline_status.h"

#include <QString>

#include <optional>

// The home's texts and layout rules that follow from its inputs alone.

// "synced just now", "synced 5 min ago", "synced 3 h ago", "synced 2 d ago":
// whole units, truncated; a sync in the future is "just now".
QString launcherSyncAge(const QDateTime &lastSync, const QDateTime &now);

// The pre-starts card's texts. The footnote shows only without warnings.
struct OfflineOptionTexts
{
    QString subtitle;
    std::optional<QString> footnote;
    std::optional<QString> errorBadge;
    std::optional<QString> firstWarning;
    std::optional<QString> secondWarning;

    bool operator==(const OfflineOptionTexts &) const = default;
};
// `online`: the machine has a connection, so a handset that never synced
// needs only to be opened once, not connected.
OfflineOptionTexts offlineOptionTexts(const OfflineStatus &status, const QDateTime &now,
                                      bool online);

// The inbox button's badge: none at 0, "99+" from 100.
std::optional<QString> inboxBadgeText(int count);

// One or two columns of cards for the available width and text scale.
int launcherGridColumns(qreal availableWidth, qreal textScale);
