/*
 * Builds the wording of the pre-start home from values passed in, and orders or reads the data
 * shown beside it. The functions are independent of each other and keep no state, so they can be
 * called in any order. The time is a parameter, so the same inputs give the same sync text. The
 * count notices return an empty string when there is nothing to report.
 */
#include "app/prestart/home/offline_home_texts.h"

#include "app/branding/brand.h"

#include <QUrl>
#include <QUrlQuery>

QString lastSyncText(const std::optional<SyncMetaRow> &meta, bool syncing, const QDateTime &now)
{
    if (!meta || !meta->lastSyncAt)
        return syncing ? QStringLiteral("First sync in progress…")
                       : QStringLiteral("Not synced yet");
    // A last sync later than now, as after the clock is set back, counts as zero seconds and reads
    // as just now.
    const qint64 seconds = qMax<qint64>(0, meta->lastSyncAt->secsTo(now));
    if (seconds < 60)
        return QStringLiteral("Synced just now");
    if (seconds < 3600)
        return QStringLiteral("Synced ") + QString::number(seconds / 60)
            + QStringLiteral(" min ago");
    // Days are tested before the hour fallback, which has no upper bound of its own. Division
    // drops the remainder: 86399 seconds gives 23 h, 86400 gives 1 d.
    if (seconds >= 86400)
        return QStringLiteral("Synced ") + QString::number(seconds / 86400)
            + QStringLiteral(" d ago");
    return QStringLiteral("Synced ") + QString::number(seconds / 3600) + QStringLiteral(" h ago");
}

QString staleSyncText(qint64 warningDays)
{
    return QStringLiteral("Not synced for ") + QString::number(warningDays)
        + QStringLiteral(" days. Return this device to reception so it can sync with ")
        + Brand::current().displayName + u'.';
}

QString notAcceptedText(int count)
{
    if (count <= 0)
        return {};
    // Noun and verb change together: 1 gives "1 pre-start was", 2 gives "2 pre-starts were".
    return QString::number(count) + QStringLiteral(" pre-start")
        + (count == 1 ? QStringLiteral(" was") : QStringLiteral("s were"))
        + QStringLiteral(" not accepted. The records are saved on this device and will not "
                         "upload automatically.");
}

QString awaitingConfirmationText(int count)
{
    if (count <= 0)
        return {};
    return QString::number(count) + QStringLiteral(" online pre-start")
        + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" awaiting confirmation. Reconnect to check their status. Do not operate "
                         "until confirmed.");
}

QString waitingText(int count)
{
    if (count <= 0)
        return {};
    return QString::number(count) + QStringLiteral(" pre-start")
        + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" waiting to upload. They are saved on this device.");
}

QStringList emptyListTexts(const QString &search, bool neverSynced, bool syncing)
{
    // The search is tested first, so a typed search gets this single line even on a device that
    // has never synced.
    if (!search.isEmpty())
        return {QStringLiteral("No assets match \"") + search + QStringLiteral("\".")};
    if (neverSynced && syncing)
        return {QStringLiteral("Syncing pre-starts for the first time…"),
                QStringLiteral("Keep the app open until syncing finishes.")};
    if (neverSynced)
        return {QStringLiteral("This device hasn’t synced pre-starts yet."),
                QStringLiteral("Connect to the internet and pull down to sync.")};
    return {QStringLiteral("No pre-start assets are available."),
            QStringLiteral("Pull down to refresh.")};
}

QList<CachedAsset> favouritesFirst(const QList<CachedAsset> &assets, const QSet<qint64> &favourites)
{
    if (favourites.isEmpty())
        return assets;
    QList<CachedAsset> first;
    QList<CachedAsset> rest;
    // One pass keeps the incoming order within both groups: 1, 2, 3, 4 with favourites 4 and 2
    // becomes 2, 4, 1, 3.
    for (const CachedAsset &asset : assets)
        (favourites.contains(asset.id) ? first : rest).append(asset);
    return first + rest;
}

QString scannedSerial(const QString &scanned)
{
    const QString trimmed = scanned.trimmed();
    const QUrl url(trimmed);
    // A plain serial has no scheme and skips this. One like "AB:12" parses as a URL but has no
    // such query item, so it still comes back whole.
    if (url.isValid() && !url.scheme().isEmpty()) {
        const QString value
            = QUrlQuery(url).queryItemValue(QStringLiteral("pre_start_id"), QUrl::FullyDecoded);
        if (!value.isEmpty())
            return value;
    }
    return trimmed;
}

QString ownerLine(const CachedAsset &asset)
{
    QStringList parts;
    // Absent and empty parts are dropped, so the separator appears only between two real values.
    for (const std::optional<QString> &part : {asset.customer, asset.site}) {
        if (part && !part->isEmpty())
            parts.append(*part);
    }
    return parts.join(QStringLiteral(" - "));
}
