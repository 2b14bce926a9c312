// The PIN vault's keychain item as another program or an older build may
// have left it: any text reads without failing, and what it reads writes
// back to the same contents.

#include "app/kiosk/pin/pin_vault_contents.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const PinVaultContents contents = PinVaultContents::fromText(QString::fromUtf8(input.rest()));
    for (const PinEntry &entry : contents.entries)
        FUZZ_CHECK(!entry.pinHash.isEmpty());
    const PinVaultContents again = PinVaultContents::fromText(contents.toText());
    FUZZ_CHECK(again.snapshot == contents.snapshot);
    FUZZ_CHECK(again.entries == contents.entries);
    FUZZ_CHECK(again.attempts == contents.attempts);
    return 0;
}
