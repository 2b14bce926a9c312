// The method channel codec: any bytes are one value or a codec error, and a
// decoded value re-encodes to a stable form.

#include "fuzz/fuzz_input.h"
#include "toolkit/engine/message_codec.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariant value;
    try {
        value = MessageCodec::decode(bytes);
    } catch (const std::invalid_argument &) {
        return 0;
    }
    // Maps drop repeated keys and numbers widen, so the first re-encoding
    // may differ from the input; from then on the form is fixed.
    const QByteArray canonical = MessageCodec::encode(value);
    FUZZ_CHECK(MessageCodec::encode(MessageCodec::decode(canonical)) == canonical);
    return 0;
}
