#pragma once

#include <QByteArray>
#include <QList>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class DemoState;
class Router;

// "/native-hub/search/": the notifications hub's account search over the
// fixture fleet's clients, customers, sites and assets that the signed-in
// account may see.
void registerNativeHubSearchRoutes(Router &router, DemoState &state);

// Tests reach these through DemoState::feature<DemoNativeHubSearch>().
struct DemoNativeHubSearch
{
    static inline const char *kPath = "/native-hub/search/";

    // Answer with this status (a JSON {"error"}) instead; 0 answers normally.
    int status = 0;
    // An older platform: a request with "types" is refused with 400.
    bool refuseTypes = false;
    // Every answer waits this long.
    std::chrono::milliseconds delay {0};
    // Answer 200 with this body once the checks have passed.
    std::optional<QByteArray> body;
    // Replies name this website user instead of the session's.
    std::optional<qint64> replyUserId;

    // The queries of the requests as they arrived (before any delay), in order.
    QList<QUrlQuery> requests;
};
