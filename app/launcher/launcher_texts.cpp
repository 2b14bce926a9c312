/*
 * Turns an offline status, an inbox count and a width into the texts and column count the home
 * shows. The functions keep no state, and the time and connection are passed in, so equal
 * arguments give equal results.
 */
#include "app/launcher/launcher_texts.h"

#include <algorithm>

QString launcherSyncAge(const QDateTime &lastSync, const QDateTime &now)
{
    // Truncation happens at each step: 7,300 seconds become 121 minutes, then 2 hours.
    const qint64 minutes = std::max<qint64>(0, lastSync.secsTo(now)) / 60;
    if (minutes < 1)
        return QStringLiteral("synced just now");
    if (minutes < 60)
        return QStringLiteral("synced %1 min ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours >= 24)
        return QStringLiteral("synced %1 d ago").arg(hours / 24);
    return QStringLiteral("synced %1 h ago").arg(hours);
}

OfflineOptionTexts offlineOptionTexts(const OfflineStatus &status, const QDateTime &now,
                                      bool online)
{
    OfflineOptionTexts texts;
    if (!status.lastSyncAt) {
        texts.subtitle = online ? QStringLiteral("Not set up yet — open once to prepare")
                                : QStringLiteral("Not set up yet — connect once to prepare");
    } else {
        const QString assets = status.assetCount == 1
            ? QStringLiteral("1 asset")
            : QStringLiteral("%1 assets").arg(status.assetCount);
        texts.subtitle
            = assets + QStringLiteral("  ·  ") + launcherSyncAge(*status.lastSyncAt, now);
    }
    if (status.notAcceptedCount > 0)
        texts.errorBadge
            = QStringLiteral("%1 not accepted — needs attention").arg(status.notAcceptedCount);
    if (status.waitingCount > 0)
        texts.firstWarning = QStringLiteral("%1 waiting to upload").arg(status.waitingCount);
    if (status.awaitingConfirmationCount > 0)
        texts.secondWarning = QStringLiteral("%1 awaiting online confirmation")
                                  .arg(status.awaitingConfirmationCount);
    // The error badge does not count here: a status with only refused submissions shows both the
    // badge and the footnote.
    if (!texts.firstWarning && !texts.secondWarning)
        texts.footnote = QStringLiteral("Offline where supported");
    return texts;
}

std::optional<QString> inboxBadgeText(int count)
{
    if (count <= 0)
        return std::nullopt;
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

int launcherGridColumns(qreal availableWidth, qreal textScale)
{
    const qreal scale = std::max<qreal>(1, textScale);
    // The 12 does not grow with the text: two columns need 324 at scale 1 and 480 at scale 1.5.
    // Scales below 1 count as 1.
    return availableWidth >= 2 * 156 * scale + 12 ? 2 : 1;
}
