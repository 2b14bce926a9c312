/*
 * Maps a method and path to a handler and turns each outcome into a response task. Patterns are
 * split at slashes once, when registered, and a request path is compared with them segment by
 * segment. Synchronous handlers are wrapped as asynchronous ones, so dispatch runs a single kind,
 * behind a guard that answers 500 when one throws. WebSocket patterns sit in their own list, which
 * dispatch consults only to refuse a plain request with 426.
 */
#include "tools/demo_platform/router.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace {

QCoro::Task<DemoResponse> ready(DemoResponse response)
{
    co_return response;
}

QCoro::Task<DemoResponse> runSync(Router::Handler handler, DemoRequest request)
{
    // The coroutine holds its own copies of handler and request, so neither depends on the
    // caller's lambda staying alive.
    co_return handler(request);
}

QCoro::Task<DemoResponse> runGuarded(Router::AsyncHandler handler, DemoRequest request)
{
    try {
        // Awaiting inside the try also catches what a handler throws after it has been suspended;
        // returning its task directly would let that escape.
        co_return co_await handler(std::move(request));
    } catch (const std::exception &error) {
        qWarning("demo platform: a route failed: %s", error.what());
    } catch (...) {
        qWarning("demo platform: a route failed");
    }
    co_return DemoResponse::error(500);
}

bool isParameter(const QString &segment)
{
    // A name needs at least one character, so "<>" is matched as literal text.
    return segment.size() > 2 && segment.startsWith(u'<') && segment.endsWith(u'>');
}

} // namespace

Router::Pattern Router::compile(const QString &pattern)
{
    Pattern compiled;
    compiled.text = pattern;
    QString body = pattern;
    if (body.endsWith(QStringLiteral("/*"))) {
        compiled.prefix = true;
        body.chop(1);
    }
    compiled.segments = body.split(u'/');
    return compiled;
}

bool Router::Pattern::matches(const QString &path, QHash<QString, QString> *parameters) const
{
    QStringList parts = path.split(u'/');
    if (prefix) {
        // "/a/*" has the segments "", "a", "": the last one stands for the rest.
        if (parts.size() < segments.size())
            return false;
        parts = parts.mid(0, segments.size() - 1);
        parts.append(QString());
    } else if (parts.size() != segments.size()) {
        return false;
    }
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        if (prefix && i == segments.size() - 1)
            break;
        if (isParameter(segment)) {
            // "/a/" therefore does not match "/a/<id>".
            if (parts[i].isEmpty())
                return false;
            found.insert(segment.mid(1, segment.size() - 2), parts[i]);
        } else if (segment != parts[i]) {
            return false;
        }
    }
    // Written only on a full match, so a failed attempt leaves the caller's map untouched.
    if (parameters)
        *parameters = found;
    return true;
}

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    addAsync(method, pattern, [handler = std::move(handler)](DemoRequest request) {
        return runSync(handler, std::move(request));
    });
}

void Router::addAsync(const QByteArray &method, const QString &pattern, AsyncHandler handler)
{
    const QByteArray upper = method.toUpper();
    // Registering the same method and pattern text again replaces the route and moves it to the
    // end. "/a/<id>" and "/a/<key>" differ as text, so both stay and the earlier one wins.
    m_routes.removeIf(
        [&](const Route &route) { return route.method == upper && route.pattern.text == pattern; });
    m_routes.append({upper, compile(pattern), std::move(handler)});
}

void Router::addWebSocketRoute(const QString &pattern, WebSocketHandler handler, WebSocketGate gate)
{
    m_webSocketRoutes.removeIf(
        [&](const WebSocketRoute &route) { return route.pattern.text == pattern; });
    m_webSocketRoutes.append({compile(pattern), {std::move(handler), std::move(gate)}});
}

Router::AsyncHandler Router::handler(const QByteArray &method, const QString &pattern) const
{
    const QByteArray upper = method.toUpper();
    for (const Route &route : m_routes) {
        if (route.method == upper && route.pattern.text == pattern)
            return route.handler;
    }
    // An empty function means no such route; the lookup compares pattern text, not a request path.
    return {};
}

QCoro::Task<DemoResponse> Router::dispatch(DemoRequest request) const
{
    // Exact patterns win over patterns with parameters, whatever the order of
    // registration, so a feature's fixed path is never taken by a neighbour's
    // "<id>" route.
    const Route *chosen = nullptr;
    QByteArrayList allowed;
    QHash<QString, QString> parameters;
    for (const bool exactPass : {true, false}) {
        for (const Route &route : m_routes) {
            const bool exact = !route.pattern.prefix
                && std::none_of(route.pattern.segments.cbegin(), route.pattern.segments.cend(),
                                isParameter);
            QHash<QString, QString> found;
            if (exact != exactPass || !route.pattern.matches(request.path, &found))
                continue;
            // Collected over both passes: with POST "/a/new" and GET "/a/<id>", a GET of "/a/new"
            // still reaches the second route, and a DELETE gets 405 with "POST, GET".
            if (!allowed.contains(route.method))
                allowed.append(route.method);
            if (!chosen && route.method == request.method) {
                chosen = &route;
                parameters = found;
            }
        }
    }
    if (chosen) {
        request.pathParameters = parameters;
        return runGuarded(chosen->handler, std::move(request));
    }
    if (!allowed.isEmpty()) {
        DemoResponse response = DemoResponse::error(405);
        response.setHeader("Allow", allowed.join(", "));
        return ready(std::move(response));
    }
    for (const WebSocketRoute &route : m_webSocketRoutes) {
        if (route.pattern.matches(request.path, nullptr)) {
            DemoResponse response = DemoResponse::error(426);
            response.setHeader("Upgrade", "websocket");
            return ready(std::move(response));
        }
    }
    return ready(DemoResponse::error(404));
}

std::optional<Router::WebSocketMatch> Router::matchWebSocket(DemoRequest &request) const
{
    // The first match in registration order wins here, with no preference for exact patterns.
    for (const WebSocketRoute &route : m_webSocketRoutes) {
        QHash<QString, QString> parameters;
        if (route.pattern.matches(request.path, &parameters)) {
            request.pathParameters = parameters;
            return route.match;
        }
    }
    return std::nullopt;
}
