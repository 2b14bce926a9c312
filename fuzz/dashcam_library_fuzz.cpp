// The camera library reply: either every media item has a valid id, a
// consistent position and a download path only once received, and the page
// and request lists keep their bounds, or the reply is refused with the
// reader's one message.

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.restText().toUtf8());
    try {
        const DashcamLibrary library = DashcamLibrary::fromJson(document.object());
        FUZZ_CHECK(library.media.size() <= 100);
        FUZZ_CHECK(library.requests.size() <= 100);
        for (const DashcamMedia &media : library.media) {
            FUZZ_CHECK(dashcamIdentifier(media.id, true) == media.id);
            FUZZ_CHECK(media.latitude.has_value() == media.longitude.has_value());
            FUZZ_CHECK(!media.mediaPath || media.status == DashcamStatus::received);
        }
    } catch (const LiveMapFormatException &error) {
        FUZZ_CHECK(error.message() == QStringLiteral("Invalid camera media response."));
    }
    return 0;
}
