#include "app/webview/desktop_web_chrome_state.h"

#include "toolkit/engine/message_codec.h"

#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array kActions {DesktopWebChromeAction::ai, DesktopWebChromeAction::notifications,
                               DesktopWebChromeAction::account, DesktopWebChromeAction::navigation,
                               DesktopWebChromeAction::feedback};

constexpr int kMaxCountText = 12;

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// At most `limit` characters, each control character a blank, trimmed; the
// empty text for anything but a text.
QString cleanText(const QVariant &value, int limit)
{
    if (!isText(value))
        return {};
    QString text = value.toString().left(limit);
    for (QChar &character : text) {
        if (character.unicode() <= 0x1F || character.unicode() == 0x7F)
            character = QLatin1Char(' ');
    }
    return text.trimmed();
}

int cleanCount(const QVariant &value)
{
    double number = 0;
    if (MessageCodec::isNumber(value)) {
        number = value.toDouble();
    } else if (isText(value) && value.toString().size() <= kMaxCountText) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    if (!std::isfinite(number))
        return 0;
    return static_cast<int>(std::clamp(number, 0.0, double(DesktopWebChromeState::kMaxCount)));
}

// A required text: not blank, at most `limit` characters.
std::optional<QString> requiredText(const QVariant &value, int limit)
{
    if (!isText(value))
        return std::nullopt;
    const QString text = value.toString();
    if (text.trimmed().isEmpty() || text.size() > limit)
        return std::nullopt;
    return text;
}

// A capability: the message's own key wins over the same key in its
// "capabilities" map.
QVariant capability(const QVariantMap &message, const QString &key)
{
    if (message.contains(key))
        return message.value(key);
    const QVariant capabilities = message.value(QStringLiteral("capabilities"));
    if (capabilities.typeId() != QMetaType::QVariantMap)
        return {};
    return capabilities.toMap().value(key);
}

bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<bool> optionalBool(const QVariant &value)
{
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace

QString desktopWebChromeActionName(DesktopWebChromeAction action)
{
    switch (action) {
    case DesktopWebChromeAction::ai:
        return QStringLiteral("ai");
    case DesktopWebChromeAction::notifications:
        return QStringLiteral("notifications");
    case DesktopWebChromeAction::account:
        return QStringLiteral("account");
    case DesktopWebChromeAction::navigation:
        return QStringLiteral("navigation");
    case DesktopWebChromeAction::feedback:
        return QStringLiteral("feedback");
    }
    return {};
}

std::optional<DesktopWebChromeAction> desktopWebChromeActionFromName(QStringView name)
{
    for (const DesktopWebChromeAction action : kActions) {
        if (desktopWebChromeActionName(action) == name)
            return action;
    }
    return std::nullopt;
}

DesktopWebChromeState DesktopWebChromeState::fromMessage(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap message = value.toMap();
    if (message.size() > kMaxEntries)
        return {};
    const QVariant version = message.value(QStringLiteral("version"));
    if (!MessageCodec::isNumber(version) || version.toDouble() != 1)
        return {};
    const std::optional<QString> documentId
        = requiredText(message.value(QStringLiteral("documentId")), kMaxDocumentId);
    const std::optional<QString> url = requiredText(message.value(QStringLiteral("url")), kMaxUrl);
    if (!documentId || !url)
        return {};

    DesktopWebChromeState state;
    state.documentId = *documentId;
    state.url = *url;
    state.ready = isTrue(message.value(QStringLiteral("ready")));
    state.ai = isTrue(capability(message, QStringLiteral("ai")));
    state.notifications = isTrue(capability(message, QStringLiteral("notifications")));
    state.account = isTrue(capability(message, QStringLiteral("account")));
    state.navigation = isTrue(capability(message, QStringLiteral("navigation")));
    state.feedback = isTrue(capability(message, QStringLiteral("feedback")));
    state.usersPermissions = optionalBool(capability(message, QStringLiteral("usersPermissions")));
    state.systemSettings = optionalBool(capability(message, QStringLiteral("systemSettings")));
    state.hasClients = optionalBool(capability(message, QStringLiteral("hasClients")));
    state.clientLabel = cleanText(message.value(QStringLiteral("clientLabel")), kMaxLabel);
    state.userName = cleanText(message.value(QStringLiteral("userName")), kMaxLabel);
    state.notificationCount = cleanCount(message.value(QStringLiteral("notificationCount")));
    const QString topColor = cleanText(message.value(QStringLiteral("topColor")), kMaxTopColor);
    if (!topColor.isEmpty())
        state.topColor = topColor;
    const QString activeMenu
        = cleanText(message.value(QStringLiteral("activeMenu")), kMaxActiveMenu);
    if (desktopWebChromeActionFromName(activeMenu))
        state.activeMenu = activeMenu;
    return state;
}

bool DesktopWebChromeState::offers(DesktopWebChromeAction action) const
{
    switch (action) {
    case DesktopWebChromeAction::ai:
        return ai;
    case DesktopWebChromeAction::notifications:
        return notifications;
    case DesktopWebChromeAction::account:
        return account;
    case DesktopWebChromeAction::navigation:
        return navigation;
    case DesktopWebChromeAction::feedback:
        return feedback;
    }
    return false;
}

bool DesktopWebChromeState::hasActions() const
{
    return ready && (ai || notifications || account || navigation || feedback);
}

size_t qHash(const DesktopWebChromeState &state, size_t seed)
{
    return qHashMulti(
        seed, state.ready, state.ai, state.notifications, state.account, state.navigation,
        state.feedback, state.usersPermissions.value_or(false), state.usersPermissions.has_value(),
        state.systemSettings.value_or(false), state.systemSettings.has_value(),
        state.hasClients.value_or(false), state.hasClients.has_value(), state.clientLabel,
        state.userName, state.notificationCount, state.documentId, state.url,
        state.topColor.value_or(QString()), state.topColor.has_value(), state.activeMenu);
}
