/*
 * Picks the token a form is rendered with, checks the POST that comes back, swaps a session for a
 * new one and pads pages. Rendering and checking meet in the "csrftoken" cookie: a well-formed
 * cookie is put into the form as it is, and the check compares the two. Sessions themselves live
 * in DemoState.
 */
#include "tools/demo_platform/routes/account_support.h"

#include "tools/demo_platform/demo_state.h"

#include <QRegularExpression>
#include <QUrl>

QString accountCsrfToken(DemoState &state, const DemoRequest &request)
{
    static const QRegularExpression wellFormed(
        QStringLiteral("^[A-Za-z0-9]{32}(?:[A-Za-z0-9]{32})?$"));
    const QString cookie = request.cookie(QStringLiteral("csrftoken")).value_or(QString());
    if (wellFormed.match(cookie).hasMatch())
        return cookie;
    const auto session
        = state.session(request.cookie(QStringLiteral("sessionid")).value_or(QString()));
    return session ? session->csrfToken : QString();
}

bool accountPostPasses(const DemoRequest &request, std::optional<QString> formToken)
{
    const std::optional<QString> cookie = request.cookie(QStringLiteral("csrftoken"));
    // An empty cookie is refused first, since an equally empty form field would match it.
    if (!cookie || cookie->isEmpty())
        return false;
    const std::optional<QString> field
        = formToken ? formToken : request.formValue(QStringLiteral("csrfmiddlewaretoken"));
    const bool tokenPasses = (field && constantTimeEquals(field->toUtf8(), cookie->toUtf8()))
        || DemoState::csrfMatches(request);
    const QUrl referer(QString::fromLatin1(request.header("referer")));
    // QUrl::port() is -1 when the address names no port, so one is added just when written, giving
    // "localhost:8443" to compare with the Host header.
    const QString host = referer.port() < 0
        ? referer.host()
        : referer.host() + u':' + QString::number(referer.port());
    return tokenPasses && referer.scheme() == u"https"
        && host == QString::fromLatin1(request.header("host"));
}

void rotateSession(DemoState &state, const DemoAccount &account, const DemoRequest &request,
                   DemoResponse &response)
{
    if (const auto key = request.cookie(QStringLiteral("sessionid")))
        state.endSession(*key);
    const DemoState::Session session = state.createSession(account.websiteUserId);
    response.setCookie("sessionid", session.key.toLatin1(),
                       {.maxAge = DemoState::kSessionLifetime, .httpOnly = true});
}

DemoResponse paddedPage(DemoResponse response, qint64 bytes)
{
    // The comment marks add 7 characters to the padding: a body of 90 with `bytes` at 100 gains 10
    // spaces and ends at 107.
    if (response.body.size() < bytes)
        response.body += "<!--" + QByteArray(bytes - response.body.size(), ' ') + "-->";
    return response;
}
