// Messages a platform page's desktop chrome script sends, as the page bridge
// delivers them (JSON turned into variants). Whatever arrives, the state
// keeps its limits, and a message of the state's own fields reads back the
// same.

#include "app/webview/desktop_web_chrome_state.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // JSON that does not parse gives an invalid variant and a top-level array gives a list, so
    // fromMessage also meets messages that are not maps.
    const QVariant message = QJsonDocument::fromJson(input.rest()).toVariant();
    const DesktopWebChromeState state = DesktopWebChromeState::fromMessage(message);
    FUZZ_CHECK(state.notificationCount >= 0
               && state.notificationCount <= DesktopWebChromeState::kMaxCount);
    FUZZ_CHECK(state.userName.size() <= DesktopWebChromeState::kMaxLabel);
    FUZZ_CHECK(state.clientLabel.size() <= DesktopWebChromeState::kMaxLabel);
    // An absent colour counts as an empty string and passes.
    FUZZ_CHECK(state.topColor.value_or(QString()).size() <= DesktopWebChromeState::kMaxTopColor);
    FUZZ_CHECK(state.activeMenu.isEmpty() || desktopWebChromeActionFromName(state.activeMenu));
    // An empty documentId marks a message that was not taken. The state must then equal a default
    // one, with no field left over from the message, and there is nothing to send back.
    if (state.documentId.isEmpty()) {
        FUZZ_CHECK(state == DesktopWebChromeState());
        return 0;
    }
    // The version is the constant 1 because it is not read from the state. An absent colour goes
    // out as an empty string, so the reader sees the two as the same.
    QVariantMap again {{QStringLiteral("version"), 1},
                       {QStringLiteral("documentId"), state.documentId},
                       {QStringLiteral("url"), state.url},
                       {QStringLiteral("ready"), state.ready},
                       {QStringLiteral("ai"), state.ai},
                       {QStringLiteral("notifications"), state.notifications},
                       {QStringLiteral("account"), state.account},
                       {QStringLiteral("navigation"), state.navigation},
                       {QStringLiteral("feedback"), state.feedback},
                       {QStringLiteral("clientLabel"), state.clientLabel},
                       {QStringLiteral("userName"), state.userName},
                       {QStringLiteral("notificationCount"), state.notificationCount},
                       {QStringLiteral("topColor"), state.topColor.value_or(QString())},
                       {QStringLiteral("activeMenu"), state.activeMenu}};
    // These three values are optional, so an unset one leaves its key out. Sending false instead
    // would turn an unknown answer into a known one and change the state read back.
    if (state.usersPermissions)
        again.insert(QStringLiteral("usersPermissions"), *state.usersPermissions);
    if (state.systemSettings)
        again.insert(QStringLiteral("systemSettings"), *state.systemSettings);
    if (state.hasClients)
        again.insert(QStringLiteral("hasClients"), *state.hasClients);
    // The values were already brought within their limits by the first reading, so a second one
    // must leave them alone: a count at kMaxCount, for example, has to stay there.
    FUZZ_CHECK(DesktopWebChromeState::fromMessage(again) == state);
    return 0;
}
