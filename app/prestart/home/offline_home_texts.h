#pragma once

#include "app/prestart_data/store/cache_rows.h"
#include "app/prestart_data/store/queue_rows.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The pre-start home's texts and ordering, without widgets.

// "Synced 5 min ago", "Not synced yet", …
QString lastSyncText(const std::optional<SyncMetaRow> &meta, bool syncing, const QDateTime &now);
// The threshold itself is named, not the measured age.
QString staleSyncText(qint64 warningDays);
// The queue's banners; empty when there is nothing to say.
QString notAcceptedText(int count);
QString awaitingConfirmationText(int count);
QString waitingText(int count);
// The empty list's two lines.
QStringList emptyListTexts(const QString &search, bool neverSynced, bool syncing);
// Favourites first, each part in list order.
QList<CachedAsset> favouritesFirst(const QList<CachedAsset> &assets,
                                   const QSet<qint64> &favourites);
// The serial of a scanned sticker: a link's "pre_start_id", else the text.
QString scannedSerial(const QString &scanned);
// Customer and site, whichever are set, joined by " - ".
QString ownerLine(const CachedAsset &asset);
