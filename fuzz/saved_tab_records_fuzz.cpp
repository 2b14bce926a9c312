// Saved tab documents as the saved-tabs file and the account sync hold them,
// and the saved-tab address rule. The first line is an address checked
// against the platform origin; the rest is a document. What reads back
// writes the same text again, and the rule never fails.

#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/saved_tabs/records/saved_tabs_document.h"
#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QUrl origin(QStringLiteral("https://fleet.example"));
    const QUrl address(input.takeTextLine());
    if (savedTabUrlIsAllowed(address, origin))
        FUZZ_CHECK(address.scheme() == u"https" && address.host() == u"fleet.example");

    const QJsonObject json = QJsonDocument::fromJson(input.rest()).object();
    try {
        const SavedTabsDocument document = SavedTabsDocument::fromJson(json);
        const QByteArray text = document.toJsonText();
        const SavedTabsDocument again
            = SavedTabsDocument::fromJson(QJsonDocument::fromJson(text).object());
        FUZZ_CHECK(again.toJsonText() == text);
        FUZZ_CHECK(again.sets.size() <= SavedTabsDocument::kMaxSets);
        FUZZ_CHECK(again.totalTabs() <= SavedTabsDocument::kMaxTotalTabs);
    } catch (const SavedTabsFormatException &) { }
    return 0;
}
