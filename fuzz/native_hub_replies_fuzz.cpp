// The readers of the hub's inbox pages, summaries and client pages: no
// input breaks them, what they accept keeps the limits the inbox relies
// on, and the reply reader takes every body exactly as the platform
// client's own road (its strict check, then Qt's reader) does.

#include "app/native_hub/native_hub_json.h"
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_hub_reply.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_reply_json.h"
#include "fuzz/fuzz_input.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QSet>

#include <functional>
#include <optional>

namespace {

void checkInbox(const NativeInboxPage &page)
{
    FUZZ_CHECK(page.items.size() <= NativeInboxPage::kMaxItems && page.unreadCount >= 0);
    for (const NativeInboxItem &item : page.items) {
        FUZZ_CHECK(NativeHubJson::isIdentifier(item.id)
                   && NativeHubJson::isIdentifier(item.assetId));
        FUZZ_CHECK(item.title.size() <= 400 && item.body.size() <= 8000);
        FUZZ_CHECK(item.occurredAt.isValid() && item.actions.size() <= 4);
        for (const NativeHubAction &action : item.actions)
            FUZZ_CHECK(action.assetId() == item.assetId && action.clientId() == item.clientId);
        if (item.statsAction)
            FUZZ_CHECK(item.statsAction->eventId == item.id);
    }
}

void checkSummary(const NativeNotificationSummary &summary)
{
    QSet<QString> kinds;
    for (const NativeNotificationSection &section : summary.sections) {
        FUZZ_CHECK(section.items.size() <= 8 && section.count >= section.items.size());
        kinds.insert(section.kind);
        for (const NativeNotificationPreview &preview : section.items)
            FUZZ_CHECK(preview.action.path() && !preview.action.path()->startsWith(u"//"));
    }
    FUZZ_CHECK(kinds.size() == summary.sections.size());
    FUZZ_CHECK(summary.totalCount == summary.unreadAlertCount + summary.sectionCount());
}

// The object with its value types (an integer is no double), or none for
// a refusal.
template<typename Reader> std::optional<QString> outcomeOf(Reader reader)
{
    try {
        // The value types, and the JSON written back: 1e18 held as a
        // double writes back otherwise than Qt's integer.
        const QJsonObject object = reader();
        return QCborValue::fromJsonValue(object).toDiagnosticNotation()
            + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const LiveMapException &) {
        return std::nullopt;
    }
}

// The refusal's message, or none when the page reads.
std::optional<QString> pageFailure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const AppException &error) {
        return error.message();
    }
    return std::nullopt;
}

void compareRoads(const QByteArray &body)
{
    const std::optional<QString> qt = outcomeOf([&body] {
        detail::requireJsonObjectText(body);
        return QJsonDocument::fromJson(body).object();
    });
    FUZZ_CHECK(outcomeOf([&body] { return readNativeHubReply(body); }) == qt);
    if (!qt)
        return;
    // An inbox page whose items come straight from the text breaks the
    // same rule as its Qt object, or none.
    const NativeHubItemsReply reply = readNativeInboxReply(body);
    const QJsonObject whole = QJsonDocument::fromJson(body).object();
    FUZZ_CHECK(pageFailure([&] {
                   reply.items ? NativeInboxPage::fromJson(reply.object, *reply.items)
                               : NativeInboxPage::fromJson(reply.object);
               })
               == pageFailure([&] { NativeInboxPage::fromJson(whole); }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // First byte: which reader, as the digit 0 to 2.
    const int reader = (input.takeByte() - '0' + 256) % 256 % 3;
    compareRoads(input.rest());
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    try {
        switch (reader) {
        case 0:
            checkInbox(NativeInboxPage::fromJson(json));
            break;
        case 1:
            checkSummary(NativeNotificationSummary::fromJson(json));
            break;
        default: {
            const NativeNotificationClientsPage page
                = NativeNotificationClientsPage::fromJson(json);
            FUZZ_CHECK(page.clients.size() <= NativeNotificationClientsPage::kMaxClients);
            FUZZ_CHECK(!page.nextOffset || *page.nextOffset >= 1);
            break;
        }
        }
    } catch (const LiveMapFormatException &) { }
    return 0;
}
