// The workspace recovery file as read back for its account: whatever reads
// is written again, and what is written reads back to the same text.

#include "app/storage/account_scope.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/workspace_exception.h"
#include "fuzz/fuzz_input.h"

namespace {

AccountScope fuzzAccount()
{
    const QUrl origin(QStringLiteral("https://fleet.example"));
    return *AccountScope::make(origin, 7, origin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const AccountScope account = fuzzAccount();
    const FuzzInput input(data, size);
    try {
        const WorkspaceSessionSnapshot snapshot
            = WorkspaceSessionDocument::decode(input.rest(), account);
        FUZZ_CHECK(snapshot.tabCount() <= WorkspaceSessionSnapshot::maxTabs);
        const QByteArray written = WorkspaceSessionDocument::encode(account, snapshot);
        const WorkspaceSessionSnapshot again = WorkspaceSessionDocument::decode(written, account);
        FUZZ_CHECK(WorkspaceSessionDocument::encode(account, again) == written);
    } catch (const WorkspaceFormatException &) {
    } catch (const WorkspaceArgumentException &) { }
    return 0;
}
