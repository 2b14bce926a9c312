#pragma once

#include <QString>

#include <optional>

class DemoState;
class Router;

// The platform's pre-start history: the signed-in user's completed
// pre-starts under "/api/v1/prestart/online/history/" (60 over 45 days,
// pairs with equal start times) with their details and media, an asset's
// history under ".../assets/<id>/history/" with "recent_issues", and the
// record of "/map-view/native-prestart/". Reached as
// DemoState::feature<DemoPrestartHistory>().
struct DemoPrestartHistory
{
    // --- Switches for tests ---
    // A page asked for with a cursor answers 400: the cursor expired.
    bool expireLaterPages = false;
    // Pages come without "has_more".
    bool badPages = false;
    // "/map-view/native-prestart/" answers this status instead.
    std::optional<int> recordStatus;

    // --- What the platform saw ---
    int pageRequests = 0;
};

void registerPrestartHistoryRoutes(Router &router, DemoState &state);

// The "/pre-starts/" page's links that ask for more than an asset: a
// template, a take-over, one that must stay on the web.
QString demoPrestartLinkExtras(const QString &assetId);
