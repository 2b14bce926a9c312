/*
 * Plays the platform's side of a kiosk screen: a token in the address is exchanged for the
 * screen's settings and a handset credential, and the screen then asks for its state with the same
 * token as a cookie. All three handlers check the form of the token first and then whether the
 * screen was unbound, using the switches in DemoKiosk. Provisioning also writes to DemoHandsetApi,
 * which is what lets the new credential be looked up by the handset side, PIN sign-in included.
 */
#include "tools/demo_platform/routes/kiosk_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

bool isKioskToken(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{40,}$"));
    return pattern.match(token).hasMatch();
}

// Gives 32 lowercase letters; bounded(26) yields 0 to 25, which maps to "a" to "z".
QString secret()
{
    QString text;
    for (int i = 0; i < 32; ++i)
        text.append(QChar(u'a' + int(QRandomGenerator::global()->bounded(26))));
    return text;
}

// The screen's handset credential, made once and accepted by the handset
// API from then on.
QString handsetTokenOf(DemoState &state, const QString &kioskToken)
{
    DemoKiosk &kiosk = state.feature<DemoKiosk>();
    const auto found = kiosk.handsetTokens.constFind(kioskToken);
    // Provisioning the same screen again returns the credential it already has, so the earlier one
    // keeps working.
    if (found != kiosk.handsetTokens.constEnd())
        return *found;
    // The row number keeps tokens distinct: the first screen gets "301." and its secret, the
    // second "302." and another.
    const QString token = QString::number(kiosk.nextRow++) + u'.' + secret();
    kiosk.handsetTokens.insert(kioskToken, token);
    DemoHandsetApi &handsets = state.feature<DemoHandsetApi>();
    // The account is bound at the first provision; changing `kiosk.account` later does not move
    // credentials already made.
    handsets.tokens.insert(token, kiosk.account);
    handsets.handsetOfToken.insert(token, QStringLiteral("kiosk-screen"));
    return token;
}

DemoResponse provision(DemoState &state, const DemoRequest &request)
{
    DemoKiosk &kiosk = state.feature<DemoKiosk>();
    // Counted before any check, so refused provisions are included.
    ++kiosk.provisionRequests;
    const QString token = request.pathParameter(QStringLiteral("token"));
    if (!isKioskToken(token))
        return DemoResponse::error(404);
    // Tested ahead of `provisionStatus`, so an unbound screen answers 410 even when another status
    // is set.
    if (kiosk.revoked)
        return DemoResponse::error(410, QStringLiteral("This screen was unbound."));
    if (kiosk.provisionStatus)
        return DemoResponse::error(*kiosk.provisionStatus);
    QJsonObject reply {
        {QStringLiteral("screen_id"), 7},
        {QStringLiteral("asset_id"), kiosk.assetId ? QJsonValue(*kiosk.assetId) : QJsonValue()},
        {QStringLiteral("asset_reference"), QStringLiteral("EX-1001")},
        {QStringLiteral("unbind_code_hash"),
         QStringLiteral(
             "pbkdf2_sha256$1000$kioskdemo$2wuJQ6oQYKfaOGCyJYMYHQ2nMuFekUO3EEkK5y3gsWU=")},
        {QStringLiteral("offline_enabled"), kiosk.offlineEnabled},
    };
    // Leaves the "handset" key out altogether and makes no credential, so nothing is registered
    // with the handset API.
    if (!kiosk.withoutHandset)
        reply.insert(
            QStringLiteral("handset"),
            QJsonObject {{QStringLiteral("token"), handsetTokenOf(state, token)},
                         {QStringLiteral("handset_id"), QStringLiteral("kiosk-screen-7")}});
    return DemoResponse::json(reply);
}

DemoResponse screenState(DemoState &state, const DemoRequest &request)
{
    DemoKiosk &kiosk = state.feature<DemoKiosk>();
    ++kiosk.stateRequests;
    const std::optional<QString> token = request.cookie(QStringLiteral("cv_kiosk"));
    // A missing or malformed cookie gets 403 here, whereas the routes with the token in their path
    // answer 404.
    if (!token || !isKioskToken(*token))
        return DemoResponse::error(403);
    if (kiosk.revoked)
        return DemoResponse::error(410);
    // An unset asset is sent as a JSON null, so the key is always present in this reply.
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("ok"), true},
        {QStringLiteral("asset_id"), kiosk.assetId ? QJsonValue(*kiosk.assetId) : QJsonValue()}});
}

DemoResponse startPage(DemoState &state, const DemoRequest &request)
{
    const DemoKiosk &kiosk = state.feature<DemoKiosk>();
    if (!isKioskToken(request.pathParameter(QStringLiteral("token"))))
        return DemoResponse::error(404);
    if (kiosk.revoked)
        return DemoResponse::error(410);
    const QString content
        = QStringLiteral("<div class=\"page-head\"><h1>Kiosk screen</h1></div>\n"
                         "<section class=\"card\"><p>Operators sign in here with their PIN to "
                         "complete a pre-start check of EX-1001.</p></section>");
    // The page opens with or without a website session; signing in only changes the layout around
    // the same content.
    const DemoAccount *account = state.sessionAccount(request);
    DemoResponse page = DemoResponse::html(
        account ? platformPage(QStringLiteral("Kiosk screen"), *account, request.path, content)
                : htmlPage(QStringLiteral("Kiosk screen"), content));
    // Its address is the screen's credential: no cache may keep it.
    page.setHeader("Cache-Control", "no-store");
    return page;
}

} // namespace

void registerKioskRoutes(Router &router, DemoState &state)
{
    // The handlers hold a reference to `state`, which therefore has to outlive the router.
    router.add("POST", QStringLiteral("/kiosk/<token>/provision/"),
               [&state](const DemoRequest &request) { return provision(state, request); });
    // This path also has the form of "/kiosk/<token>/" below. Taken there, "state" would fail
    // isKioskToken() for its length and get 404.
    router.add("GET", QStringLiteral("/kiosk/state/"),
               [&state](const DemoRequest &request) { return screenState(state, request); });
    router.add("GET", QStringLiteral("/kiosk/<token>/"),
               [&state](const DemoRequest &request) { return startPage(state, request); });
}
