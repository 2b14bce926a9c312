// The map service's reverse-geocoding reply: the reader returns a trimmed,
// non-empty place name or nothing, whatever the bytes.

#include "app/asset_inspector/asset_address_reply.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const std::optional<QString> place = detail::readAddressReply(input.restText().toUtf8());
    if (place)
        FUZZ_CHECK(!place->isEmpty() && *place == place->trimmed());
    return 0;
}
