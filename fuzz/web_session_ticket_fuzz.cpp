// The platform's ticket for an isolated user session. The first line is the
// reply's content type; the rest its body. A ticket that is taken keeps to
// its rules whatever the reply held.

#include "app/webview/web_session_exception.h"
#include "app/webview/web_session_ticket.h"
#include "fuzz/fuzz_input.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString contentType = input.takeTextLine();
    try {
        const WebSessionTicket ticket = WebSessionTicket::fromReply(input.rest(), contentType, 42);
        static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]{32,256}$"));
        FUZZ_CHECK(rule.match(ticket.ticket).hasMatch());
        FUZZ_CHECK(ticket.exchangePath == QLatin1StringView(WebSessionTicket::kExchangePath));
        FUZZ_CHECK(ticket.websiteUserId == 42);
    } catch (const WebSessionException &) { }
    return 0;
}
