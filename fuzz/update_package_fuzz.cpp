// A downloaded update package: the version its control file names is read,
// or the package is refused; no archive, however malformed, crashes it.

#include "fuzz/fuzz_input.h"
#include "host/updater/appcast.h"
#include "host/updater/update_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView package(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QString> version = debianPackageVersion(package)) {
        FUZZ_CHECK(!version->isEmpty());
        isReleaseVersion(*version);
    }
    return 0;
}
