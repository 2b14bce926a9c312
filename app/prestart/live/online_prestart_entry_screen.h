#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart/history/asset_prestart_overview.h"
#include "app/prestart/online/prestart_exit.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChangeNotifier;
class CurrentPrestartRouteObserver;
class KioskOperatorWatch;
class Navigator;
class OnlinePrestartApi;
class OnlinePrestartController;
class PinIdentifier;
class QVBoxLayout;
struct OnlinePrestartPreparation;

// What the checklist is given to run one online pre-start: the prepared
// asset and checklist (none: the standard pre-start), the controller that
// submits it live, and the preparation's capture token, sync time, take-over
// flag and observers.
struct OnlineChecklistRequest
{
    CachedAsset asset;
    std::optional<GuideBundle> guide;
    OnlinePrestartController *controller = nullptr;
    // The preparation's server time, ISO-8601.
    QString guideSyncedAt;
    QString captureToken;
    bool takingOver = false;
    bool repeatUse = false;
    QList<CachedObserver> observers;
    // The PIN-signed-in operator, and the platform's check of the PINs the
    // checklist's lock asks for; none for the signed-in user.
    std::optional<KioskOperator> kioskOperator;
    std::shared_ptr<PinIdentifier> pinCheck;
};

// Opens the checklist in its online form as route "/prestart/checklist" and
// completes with how it closed (onlineRecorded once confirmed online).
using OnlineChecklistOpener
    = std::function<QCoro::Task<std::optional<PrestartExit>>(Navigator &, OnlineChecklistRequest)>;

// What the opener hands every entry screen.
struct OnlinePrestartEntryContext
{
    std::shared_ptr<OnlinePrestartApi> api;
    CurrentPrestartRouteObserver *routeObserver = nullptr;
    // None: a chosen checklist goes to the platform's web pre-start.
    OnlineChecklistOpener openChecklist;
    // The asset's previous pre-starts; none without them.
    AssetHistorySourceFactory historySource;
    // The offline cache: its account reads the history when a preparation
    // names none.
    std::shared_ptr<AssetCache> cache;
    // Fires when the account or handset may have changed.
    QPointer<ChangeNotifier> accessChanges;
};

struct OnlinePrestartEntryOptions
{
    std::optional<qint64> initialTemplateId;
    bool takingOver = false;
    // Reviews the user's current asset session ("View" of the banner).
    bool reviewing = false;
    // The opener's test that its account and handset still hold.
    std::function<bool()> stillCurrent;
    // Run just before a checklist opens; false closes the screen.
    std::function<QCoro::Task<bool>(CachedAsset)> inductionCheck;
    // The PIN-signed-in operator the pre-start runs for; none: the signed-in
    // user. The screen closes (handedOver, machineMoved) once that operator
    // is gone.
    std::optional<KioskOperator> kioskOperator;
};

// The page that starts a live pre-start of one asset, or reviews the asset
// session the user is signed in to: prepares it through the controller,
// shows the choice of checklists or the asset's live status, opens the
// checklist, and closes with how it ended. Suspends the controller while
// covered or in the background; never disposes it.
class OnlinePrestartEntryScreen : public QWidget
{
    Q_OBJECT

public:
    OnlinePrestartEntryScreen(CachedAsset asset, OnlinePrestartController *controller,
                              OnlinePrestartEntryContext context,
                              OnlinePrestartEntryOptions options, QWidget *parent = nullptr);
    ~OnlinePrestartEntryScreen() override;

    bool showsStatus() const;
    const std::optional<QString> &error() const { return m_error; }
    // Not closing, and the opener's account and handset still hold.
    bool current() const { return !m_leaving && operatorValid(); }
    // The overview's history pages, shown while the live status rests.
    QCoro::Task<> openHistoryPage(QWidget *page);
    // The overview found its access gone.
    void historyAccessLost();

private:
    struct Choice
    {
        std::optional<GuideBundle> guide;
    };

    QList<Choice> choices() const;
    bool operatorValid() const;
    // Closes the screen when its operator is gone: whether work may go on.
    bool checkOperator();
    void onSession();
    std::shared_ptr<PinIdentifier> platformPins();
    void rebuild();
    void close(std::optional<PrestartExit> exit);
    QWidget *choiceView();
    QWidget *errorView();
    QWidget *statusView();
    void show(const OnlinePrestartPreparation &preparation);
    // Tells the overview around this screen what history it may read.
    void updateOverview();
    void onLifecycle(bool resumed);
    QCoro::Task<> prepare(bool takeOver);
    QCoro::Task<bool> prepareWithPin(bool takeOver);
    QCoro::Task<> openChecklist(Choice choice);
    QCoro::Task<> openCurrent();
    QCoro::Task<> resumePreparation();

    CachedAsset m_asset;
    QPointer<OnlinePrestartController> m_controller;
    OnlinePrestartEntryContext m_context;
    OnlinePrestartEntryOptions m_options;
    bool m_loading = true;
    bool m_opening = false;
    bool m_lastTakeOver = false;
    bool m_choosingAnother = false;
    bool m_recorded = false;
    bool m_away = false;
    bool m_inHistory = false;
    bool m_leaving = false;
    bool m_appActive = true;
    KioskOperatorWatch *m_watch = nullptr;
    std::optional<QString> m_error;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
};

// Opens the entry screen for `asset` as route "/prestart/online" (in review
// mode "/prestart/current"), with a controller of its own for the signed-in
// user, and completes with how it closed (openOnline at once without a
// client). The pre-start gate calls this for an asset whose pre-start is
// done online; the banner's "View" in review mode.
QCoro::Task<std::optional<PrestartExit>>
openOnlinePrestartEntry(Navigator &navigator, OnlinePrestartEntryContext context, CachedAsset asset,
                        OnlinePrestartEntryOptions options);

// The status of a pre-start submitted online as a page of its own, which the
// checklist shows in place of itself once its submission was confirmed.
QWidget *onlinePrestartStatusPage(CachedAsset asset, OnlinePrestartController *controller,
                                  CurrentPrestartRouteObserver *routeObserver,
                                  std::optional<KioskOperator> kioskOperator = std::nullopt);
