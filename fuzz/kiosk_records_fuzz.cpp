// The platform's kiosk replies: a screen's provisioning (also as the
// keychain keeps it) and its state. The first line names the reader
// ("status", else provisioning); any bytes are read or refused, and what is
// read keeps its shape through the stored form.

#include "app/kiosk/kiosk_provisioning.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray reader = input.takeLine();
    if (reader == "status") {
        if (const auto status
            = KioskStatus::fromJson(QJsonDocument::fromJson(input.rest()).object()))
            FUZZ_CHECK(!status->revoked && (!status->assetId || *status->assetId > 0));
        return 0;
    }
    if (const auto provisioning = KioskProvisioning::decode(input.restText())) {
        FUZZ_CHECK(KioskProvisioning::fromJson(provisioning->toJson()) == provisioning);
        FUZZ_CHECK(provisioning->handsetToken || !provisioning->handsetId);
    }
    return 0;
}
