/*
 * Opens the native checklist for an online pre-start and waits for its outcome. The opener's fixed
 * inputs and the single request are merged into the inputs of one screen, the screen is pushed as
 * a route, and the value the route is popped with comes back as a PrestartExit.
 */
#include "app/prestart/live/online_checklist_opener.h"

#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/online/prestart_exit.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

namespace {

// A coroutine that takes the request and the inputs by value, so its frame holds them for as long
// as the page is open.
QCoro::Task<std::optional<PrestartExit>> openOnlineChecklist(Navigator *navigator,
                                                             OnlineChecklistRequest request,
                                                             OnlineChecklistOpenerInputs inputs)
{
    PrestartScreenInputs screen;
    screen.asset = request.asset;
    screen.bundle = request.guide;
    screen.cache = inputs.cache;
    screen.queue = inputs.queue;
    screen.supportDirectory = inputs.supportDirectory;
    screen.platformOrigin = inputs.platformOrigin;
    screen.network = inputs.network;
    screen.chooseFile = inputs.chooseFile;
    screen.onRecorded = inputs.onRecorded;
    screen.repeatUse = request.repeatUse;
    screen.assetHistoryPage = prestartAssetHistoryPage(inputs.cache, inputs.queue, request.asset,
                                                       inputs.handsetHistory);
    screen.online = request.controller;
    // The callback below is stored in the screen, so it holds the navigator weakly and does
    // nothing once that is gone.
    const QPointer<Navigator> guard(navigator);
    screen.onOnlineDone = [guard] {
        // This pop ends the push awaited below, with onlineRecorded as its result.
        if (guard)
            guard->maybePop(prestartExitResult(PrestartExit::onlineRecorded));
    };
    CurrentPrestartRouteObserver *routes = inputs.routeObserver;
    const std::optional<KioskOperator> kioskOperator = request.kioskOperator;
    screen.onlineStatusPage
        = [routes, kioskOperator](CachedAsset asset, OnlinePrestartController *controller) {
              return onlinePrestartStatusPage(std::move(asset), controller, routes, kioskOperator);
          };
    screen.kioskOperator = request.kioskOperator;
    screen.pinCheck = request.pinCheck;
    screen.guideSyncedAt = request.guideSyncedAt;
    screen.captureToken = request.captureToken;
    screen.takingOver = request.takingOver;
    screen.observers = request.observers;
    // The inputs are moved into the page here, so each field has to be set before this line.
    auto *route = new Route(PrestartScreen::kRouteName,
                            themedPrestartPage<PrestartScreen>(std::move(screen)));
    // Resumes when the route closes, whether by the callback above or by the user.
    const QVariant result = co_await navigator->push(route);
    co_return prestartExitFrom(result);
}

} // namespace

OnlineChecklistOpener onlineChecklistOpener(OnlineChecklistOpenerInputs inputs)
{
    // The opener holds a copy of the inputs and hands a fresh one to each call, so it can open any
    // number of checklists.
    return [inputs](Navigator &navigator, OnlineChecklistRequest request) {
        return openOnlineChecklist(&navigator, std::move(request), inputs);
    };
}
