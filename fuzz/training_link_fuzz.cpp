// Replies of the platform's signed training link ("/training-link/"). A link
// that is taken is https on the training site, at its signed-in page, with
// no user information.

#include "app/native_account/training_link_reply.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QUrl site(QStringLiteral("https://www.corvessen.example/training/"));
    if (const std::optional<QUrl> url = parseTrainingLinkUrl(input.rest(), site)) {
        FUZZ_CHECK(url->scheme() == QLatin1StringView("https"));
        FUZZ_CHECK(url->host() == site.host());
        FUZZ_CHECK(url->path() == QLatin1StringView("/training/signed-in/"));
        FUZZ_CHECK(url->userInfo().isEmpty());
    }
    return 0;
}
