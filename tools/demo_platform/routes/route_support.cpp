#include "tools/demo_platform/routes/route_support.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"

#include <QUrl>

QString escapeHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

QString htmlPage(const QString &title, const QString &bodyHtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n"
                          "<title>%1</title>\n"
                          "<style>body{background:#f4f6f8;color:#1c2430;font-family:sans-serif;"
                          "margin:2em;max-width:40em}"
                          "label{display:block;margin:.5em 0}"
                          ".error{color:#b00020}</style>\n"
                          "</head>\n<body>\n%2\n</body>\n</html>\n")
        .arg(escapeHtml(title), bodyHtml);
}

DemoResponse loginRedirect(const DemoRequest &request)
{
    const QByteArray next = QUrl::toPercentEncoding(request.path, "/");
    return DemoResponse::redirect(QStringLiteral("/login/?next=") + QString::fromLatin1(next));
}

void addSignedInRoute(Router &router, DemoState &state, const QString &path,
                      SignedInHandler handler)
{
    router.add("GET", path, [&state, handler = std::move(handler)](const DemoRequest &request) {
        const DemoAccount *account = state.sessionAccount(request);
        if (!account)
            return loginRedirect(request);
        return handler(*account, request);
    });
}
