// The tracker identity pages. The first byte chooses the reader (detail
// page, copy list, profile frames), the first line after it is the asset id,
// the rest the reply. Each reader returns cleaned values or refuses with its
// one message.

#include "app/asset_inspector/asset_tracker_details.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"
#include "toolkit/html/html_document.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

bool clean(const QString &text)
{
    return text == text.simplified() && text.size() <= 600;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 reader = input.takeByte() % 3;
    const QString assetId = input.takeTextLine();
    const QString rest = input.restText();
    try {
        if (reader == 0) {
            const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(rest);
            if (!page)
                return 0;
            const AssetTrackerDetails details = detail::readTrackerDetailPage(*page, assetId, true);
            FUZZ_CHECK(clean(details.serialNumber) && clean(details.trackerType));
            FUZZ_CHECK(details.simIccid && clean(*details.simIccid));
        } else if (reader == 1) {
            const QJsonDocument document = QJsonDocument::fromJson(rest.toUtf8());
            const QString imei = detail::readTrackerImei(document.object());
            FUZZ_CHECK(clean(imei));
        } else {
            const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(rest);
            if (!page)
                return 0;
            const QStringList owners = detail::readTrackerProfileOwners(
                *page, QUrl(QStringLiteral("https://fleet.example")));
            for (const QString &owner : owners)
                FUZZ_CHECK(detail::isTrackerId(owner));
        }
    } catch (const LiveMapException &error) {
        FUZZ_CHECK(error.message()
                   == QStringLiteral("The platform returned unexpected tracker details. Refresh "
                                     "and try again."));
    }
    return 0;
}
