#pragma once

#include "app/prestart/checklist/prestart_draft.h"
#include "app/prestart/checklist/prestart_rules.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <optional>

class AssetCache;
class OutboundQueue;
class PrestartChecklist;

// Scheme, host and port of `address`, as a draft scope and a submission's
// owner name the platform.
QString platformOriginOf(const QString &address);

// The scope an offline checklist keeps its draft under: only for a cached,
// offline-eligible asset at pre-start status "0" after a sync that named
// the account, asking the guide the cache holds for it now.
QCoro::Task<std::optional<PrestartDraftScope>>
offlineDraftScope(std::shared_ptr<AssetCache> cache,
                  std::shared_ptr<const PrestartChecklist> checklist, QString platformOrigin);

// Stores the completed checklist with its photos as one pending upload and
// answers its outcome. Throws on a reused draft identity and on any store
// failure; nothing is stored then.
PrestartOutcome storeOfflineSubmission(AssetCache &cache, OutboundQueue &queue,
                                       const PrestartChecklist &checklist,
                                       const QString &clientUuid, bool draftKept,
                                       const QString &platformOrigin,
                                       std::optional<qint64> kioskOperatorId = std::nullopt);
