#pragma once

#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart/history/asset_prestart_overview.h"
#include "app/prestart_data/store/cache_rows.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AssetCache;
class ChangeNotifier;
class OutboundQueue;
class QNetworkAccessManager;

// What the gate tells its caller to do next.
enum class PrestartCheck {
    proceed,
    refused,
    openOnline,
    openInductions,
    notSignedIn,
    machineMoved
};

// How the online entry screen of an asset ended.
enum class OnlineEntryExit { closed, recorded, openOnline, handedOver, machineMoved };

struct PrestartGateInputs;

// Opens the online entry screen of an asset over `context` and completes
// with how it ended. `inductionCheck` runs the inductions warning and
// answers whether the operator may go on.
using OnlineEntryOpener = std::function<QCoro::Task<OnlineEntryExit>(
    QWidget *context, CachedAsset asset,
    std::function<QCoro::Task<bool>(CachedAsset)> inductionCheck,
    std::optional<qint64> initialTemplateId, bool takingOver)>;

struct PrestartGateInputs
{
    QPointer<QWidget> context;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    // The platform reachable; a failure counts as no.
    std::function<QCoro::Task<bool>()> hasSignal;
    // Only an answer of false counts.
    std::function<bool()> stillCurrent;
    bool canOpenInductions = false;
    // Each time a pre-start was recorded.
    std::function<void()> onRecorded;
    // None without an online pre-start client.
    OnlineEntryOpener openOnlineEntry;
    // The inductions due for an asset; none due without one.
    std::function<QList<InductionDue>(qint64 assetId)> inductionsDue;
    // The overview's history of the asset.
    AssetHistorySourceFactory historySource;
    // The handset's short history of an asset, for the checklist's history
    // page; none: this device's submissions only.
    std::function<QCoro::Task<std::optional<QJsonObject>>(qint64 assetId)> handsetHistory;
    QPointer<ChangeNotifier> accessChanges;
    // What the checklist needs.
    QString supportDirectory;
    QString platformOrigin;
    std::shared_ptr<QNetworkAccessManager> network;
    // The clock of the ticket check; the system's unless given.
    std::function<QDateTime()> now;
};

struct PrestartGateRequest
{
    CachedAsset asset;
    // A guide that a link asked for.
    std::optional<qint64> initialTemplateId;
    // A link asked to take over the asset's running online pre-start.
    bool takingOver = false;
};

// Everything between picking an asset and its checklist: the ticket and
// induction checks of the cache, the online entry for assets whose
// pre-start releases the immobiliser, the choice of checklist, the
// checklist, and again after a hand-over.
QCoro::Task<PrestartCheck> runNativePrestart(PrestartGateInputs inputs,
                                             PrestartGateRequest request);

// The ticket, then the induction check of an asset, with their sheets.
QCoro::Task<PrestartCheck> checkBeforePrestart(PrestartGateInputs inputs, CachedAsset asset);

// The "Connection required" sheet; returns at once.
void explainIneligible(QWidget *context, const CachedAsset &asset);

// The ticket sheet: completes when it closes, with whether the operator
// chose to open the platform's page.
QCoro::Task<bool> explainQualificationRefusal(QWidget *context, CachedAsset asset,
                                              QualificationRefusal refusal);

// The inductions sheet, when any are due: whether the operator may go on
// (false once they chose the platform's page).
QCoro::Task<bool> warnAboutInductions(QWidget *context, CachedAsset asset,
                                      QList<InductionDue> inductions, bool offerOpen);

// The checklists an asset offers, in its guide order; the standard one
// first when it has no guides at all.
struct PrestartOption
{
    std::optional<GuideBundle> guide;
    QString title;
    QString subtitle;
};
QList<PrestartOption> prestartOptions(bool hasGuideIds, const QList<GuideBundle> &guides);
