// The camera library reply, read for account 7, asset 42 and client 11:
// either every media item is of the reply's own asset with a consistent
// position and download path, or the reply is refused with one of the
// reader's messages.

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.restText().toUtf8());
    try {
        const DashcamLibrary library = DashcamLibrary::fromJson(
            document.object(), QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("11"));
        FUZZ_CHECK(library.media.size() <= 100);
        for (const DashcamMedia &media : library.media) {
            FUZZ_CHECK(detail::isDashcamId(media.id, true));
            FUZZ_CHECK(media.latitude.has_value() == media.longitude.has_value());
            FUZZ_CHECK(!media.mediaPath || media.status == DashcamStatus::received);
        }
    } catch (const LiveMapException &error) {
        FUZZ_CHECK(error.message()
                   == QStringLiteral("Your account or asset changed. Reopen Cameras."));
    } catch (const LiveMapFormatException &error) {
        FUZZ_CHECK(error.message() == QStringLiteral("Invalid camera media response.")
                   || error.message() == QStringLiteral("Invalid camera capabilities."));
    }
    return 0;
}
