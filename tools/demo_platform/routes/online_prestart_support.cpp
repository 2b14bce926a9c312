/*
 * Admits or refuses callers of the online pre-start API in layers: the handset token, then the
 * request's origin, then, for a signed-in user, the web session. The first check that fails fills
 * `refused` and ends the work. A route must test `refused` before it uses `account`, which is null
 * after a token failure but already set when the origin or the session is what failed.
 */
#include "tools/demo_platform/routes/online_prestart_support.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/handset_routes.h"

#include <QUrl>

namespace {

bool originIsPlatform(const DemoRequest &request)
{
    const QUrl origin(QString::fromLatin1(request.header("origin")));
    // QUrl reports -1 when no port is written, so the port is added only when stated: an origin on
    // port 8443 gives "host:8443", which the Host header must match exactly.
    const QString host
        = origin.port() < 0 ? origin.host() : origin.host() + u':' + QString::number(origin.port());
    // A trailing slash gives the path "/", which is refused, as is plain http.
    return origin.scheme() == u"https" && origin.path().isEmpty()
        && host == QString::fromLatin1(request.header("host"));
}

} // namespace

DemoResponse onlinePrestartRefusal(int status, const QString &detail, const QString &code)
{
    QJsonObject body {{QStringLiteral("detail"), detail}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return DemoResponse::json(body, status);
}

DemoOnlinePrestartCaller admitOnlinePrestartHandset(DemoState &state, const DemoRequest &request)
{
    DemoOnlinePrestartCaller caller;
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Handset ")) {
        caller.refused = onlinePrestartRefusal(
            401, QStringLiteral("Authentication credentials were not provided."));
        return caller;
    }
    caller.token = QString::fromUtf8(header.mid(8));
    const DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    const auto found = api.tokens.constFind(caller.token);
    // The end test must come before `*found` is read. The last condition also stores the account,
    // so a token whose account is gone is refused like an unknown one.
    if (api.revokedTokens.contains(caller.token) || found == api.tokens.constEnd()
        || !(caller.account = state.account(*found))) {
        caller.refused = onlinePrestartRefusal(401, QStringLiteral("Invalid token."));
        return caller;
    }
    if (!originIsPlatform(request))
        caller.refused = onlinePrestartRefusal(403, QStringLiteral("Origin not allowed."));
    return caller;
}

DemoOnlinePrestartCaller admitOnlinePrestartUser(DemoState &state, const DemoRequest &request)
{
    DemoOnlinePrestartCaller caller = admitOnlinePrestartHandset(state, request);
    if (caller.refused)
        return caller;
    const QString session = QString::fromUtf8(request.header("x-prestart-web-session"));
    const DemoAccount *signedIn = session.isEmpty() ? nullptr : state.sessionAccount(session);
    // Sessions are matched by website user, not by account pointer.
    if (!signedIn || signedIn->websiteUserId != caller.account->websiteUserId)
        caller.refused
            = onlinePrestartRefusal(401, QStringLiteral("Sign in again on this phone to carry on."),
                                    QStringLiteral("web_session"));
    return caller;
}

DemoOnlinePrestartCaller admitOnlinePrestart(DemoState &state, const DemoRequest &request,
                                             const QJsonObject &identity)
{
    // A missing or unknown mode falls through to the stricter user check.
    if (identity.value(QStringLiteral("mode")).toString() == u"pin")
        return admitOnlinePrestartHandset(state, request);
    return admitOnlinePrestartUser(state, request);
}
