// Replies of the AI assistant's session list ("/aichat/sessions/"). The
// first line is the reply's Content-Type; the rest is its body. Any input
// is judged yes or no, never "no answer", and never throws.

#include "app/ai_sidebar/ai_sidebar_access_service.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray contentType = input.takeLine();
    const AiSidebarAccess access = aiSidebarSessionsReplyAccess(input.rest(), contentType);
    FUZZ_CHECK(access == AiSidebarAccess::yes || access == AiSidebarAccess::no);
    return 0;
}
