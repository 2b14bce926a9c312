// Replies of the platform's account check ("/app-session/"). The first line
// is the reply's Content-Type; the rest is its body. An account that is
// taken has a positive id and a name that is trimmed and not blank.

#include "app/account/saved_tabs_account_exception.h"
#include "app/account/saved_tabs_account_reply.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray contentType = input.takeLine();
    const QUrl origin(QStringLiteral("https://fleet.example"));
    try {
        const SavedTabsAccount account
            = readSavedTabsAccountReply(input.rest(), contentType, origin);
        FUZZ_CHECK(account.websiteUserId >= 1);
        FUZZ_CHECK(!account.name.isEmpty() && account.name == account.name.trimmed());
        FUZZ_CHECK(account.origin == origin);
    } catch (const SavedTabsAccountException &) { }
    return 0;
}
