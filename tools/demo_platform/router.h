#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWebSocket;

// Maps method and path to the routes of every feature.
//
// Patterns are exact paths ("/app-session/") or have "<name>" segments that
// match one non-empty path segment ("/map-view/asset/<id>/"), available as
// request.pathParameter("id"). A pattern ending in "/*" matches every path
// below that prefix. Registering the same method and pattern again replaces
// the earlier handler, so a test can swap one route.
class Router
{
public:
    using Handler = std::function<DemoResponse(const DemoRequest &)>;
    // For answers that must wait (a delayed or held reply). Write the handler
    // as a lambda without captures that the coroutine uses, forwarding to a
    // free or member coroutine that takes its arguments by value.
    using AsyncHandler = std::function<QCoro::Task<DemoResponse>(DemoRequest)>;
    // Called with the upgraded socket, which the handler may take ownership
    // of; otherwise it is deleted when it disconnects.
    using WebSocketHandler = std::function<void(QWebSocket *, const DemoRequest &)>;
    // Returns a response to refuse the upgrade (401, 403, 429, 5xx), or
    // nullopt to accept it.
    using WebSocketGate = std::function<std::optional<DemoResponse>(const DemoRequest &)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler);
    void addAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler);
    void addWebSocketRoute(const QString &pattern, WebSocketHandler handler,
                           WebSocketGate gate = {});

    // The handler registered for exactly this method and pattern, if any, so
    // that a test can stand in front of a route and hand back what it does not
    // want.
    AsyncHandler handler(const QByteArray &method, const QString &pattern) const;

    // Answers one request: the matching route's response, 404 for an unknown
    // path, 405 (with Allow) for a known path and another method, 426 for a
    // WebSocket path asked without an upgrade, 500 when a handler throws.
    QCoro::Task<DemoResponse> dispatch(DemoRequest request) const;

    struct WebSocketMatch
    {
        WebSocketHandler handler;
        WebSocketGate gate;
    };
    // The WebSocket route for the request's path, filling its path parameters.
    std::optional<WebSocketMatch> matchWebSocket(DemoRequest &request) const;

private:
    struct Pattern
    {
        QString text;
        QStringList segments;
        bool prefix = false;

        bool matches(const QString &path, QHash<QString, QString> *parameters) const;
    };
    struct Route
    {
        QByteArray method;
        Pattern pattern;
        AsyncHandler handler;
    };
    struct WebSocketRoute
    {
        Pattern pattern;
        WebSocketMatch match;
    };

    static Pattern compile(const QString &pattern);

    QList<Route> m_routes;
    QList<WebSocketRoute> m_webSocketRoutes;
};
