#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart/live/online_prestart_presentation.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CurrentPrestartRouteObserver;
class KioskOperatorWatch;
class KioskSession;
class OnlinePrestartController;
class OnlinePrestartTimer;
class QVBoxLayout;

// The live platform status of one asset's online pre-start, and the
// commands the status allows: sign out, send the start again, take over,
// choose another checklist, open the asset the operator is still signed in
// to, refresh and reconnect. Reads everything from the controller and never
// talks to the platform itself; suspends the controller while the app is not
// in front. Embedded in the entry screen, or a page of its own (with an app
// bar, claiming its asset's visible live status from the route observer).
class OnlinePrestartStatusScreen : public QWidget
{
    Q_OBJECT

public:
    using Callback = std::function<void()>;
    // A controller command that may carry the operator's PIN.
    using Command = QCoro::Task<OnlinePrestartState> (OnlinePrestartController::*)(
        std::optional<QString> pin);
    using AsyncCallback = std::function<QCoro::Task<>()>;

    struct Options
    {
        Callback onTakeOver;
        Callback onChooseChecklist;
        AsyncCallback onOpenCurrent;
        AsyncCallback onRefresh;
        bool reviewing = false;
        bool embedded = false;
        // The page form claims its asset's live status here.
        CurrentPrestartRouteObserver *routeObserver = nullptr;
        std::chrono::milliseconds wakeHintAfter = std::chrono::seconds(10);
        // The PIN-signed-in operator the pre-start runs for; none: the
        // signed-in user. Once that operator is gone the screen says
        // "Session ended" for good.
        std::optional<KioskOperator> kioskOperator;
        // Whose operator that is; none: KioskSession::current().
        KioskSession *kioskSession = nullptr;
    };

    OnlinePrestartStatusScreen(CachedAsset asset, OnlinePrestartController *controller,
                               Options options, QWidget *parent = nullptr);
    ~OnlinePrestartStatusScreen() override;

    // What the card shows now.
    OnlinePrestartPresentation presentation() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OnlinePrestartStatusInput input() const;
    bool sessionValid() const;
    void onSession();
    bool fresh() const;
    bool canUseStatusActions() const;
    bool canCommand() const;
    void rebuild();
    void syncWakeHint();
    void onLifecycle(bool resumed);
    void claimStatus();
    QWidget *card(const OnlinePrestartPresentation &shown);
    QCoro::Task<> reconnect();
    QCoro::Task<> refreshStatus();
    QCoro::Task<> openCurrent();
    QCoro::Task<> signOut();
    QCoro::Task<> resendStart();
    // Sends a command, and once more with the operator's PIN when the
    // platform asks for it.
    QCoro::Task<> send(Command command, QString pinPrompt);
    QCoro::Task<> withPin(QString prompt, std::function<QCoro::Task<>(QString)> command);

    CachedAsset m_asset;
    QPointer<OnlinePrestartController> m_controller;
    Options m_options;
    bool m_appActive = true;
    KioskOperatorWatch *m_watch = nullptr;
    bool m_sessionLost = false;
    bool m_openingCurrent = false;
    bool m_refreshing = false;
    std::unique_ptr<OnlinePrestartTimer> m_wakeTimer;
    QString m_wakeKey;
    bool m_wakeDue = false;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_content = nullptr;
};
