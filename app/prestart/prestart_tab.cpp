/*
 * Holds the ids and label that make up a pre-start tab, converts them to and from JSON, and
 * registers the tab kind with its reuse rule and scope. fromJson() checks the shape of the members
 * and then goes through the public constructor, so a request read from JSON meets the same rules
 * for label and ids as one built directly. Both stages report a refusal as
 * WorkspaceFormatException.
 */
#include "app/prestart/prestart_tab.h"

#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"

#include <QSet>

namespace {

// The label is what the screen last showed; the ids say which pre-start.
bool reusesPrestartTab(const WebviewTab &open, const NativeTabRequest &wanted)
{
    // Either pointer may be null, for a tab without a native request or for a request of another
    // type, and then there is no match.
    const auto *current = open.native ? open.native->as<NativePrestartTabRequest>() : nullptr;
    const auto *request = wanted.as<NativePrestartTabRequest>();
    // Client ids compare as optionals: none equals only none. Pre-start 12 of asset 7 without a
    // client and the same one with client 3 therefore get separate tabs.
    return open.profile.isPrimary && current && request
        && current->prestartId() == request->prestartId()
        && current->assetId() == request->assetId() && current->clientId() == request->clientId();
}

} // namespace

NativePrestartTabRequest::NativePrestartTabRequest(const QString &prestartId,
                                                   const QString &assetId,
                                                   const std::optional<QString> &clientId,
                                                   const QString &assetLabel)
    : m_prestartId(prestartId)
    , m_assetId(assetId)
    , m_clientId(clientId)
    , m_assetLabel(assetLabel.trimmed())
{
    if (!satisfiesTextRule(m_assetLabel, 512))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start asset label."));
    // An absent client id is accepted, but a present one must pass the same test as the other two.
    // The label is tested earlier, so a request wrong in both reports the label.
    if (!isPlatformRecordId(m_prestartId) || !isPlatformRecordId(m_assetId)
        || (m_clientId && !isPlatformRecordId(*m_clientId)))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start destination."));
}

QString NativePrestartTabRequest::title() const
{
    return nativeTabTitle(QStringLiteral("Pre-start #") + m_prestartId, m_assetLabel);
}

QJsonObject NativePrestartTabRequest::toJson() const
{
    QJsonObject json {{QStringLiteral("prestart_id"), m_prestartId},
                      {QStringLiteral("asset_id"), m_assetId},
                      {QStringLiteral("asset_label"), m_assetLabel}};
    // The key is left out, not written as null, and fromJson() reads a missing key back as no
    // client id.
    if (m_clientId)
        json.insert(QStringLiteral("client_id"), *m_clientId);
    return json;
}

NativePrestartTabRequest NativePrestartTabRequest::fromJson(const QJsonObject &json)
{
    // Each key that toJson() writes has to be listed here, or a tab's own JSON would be refused
    // when read back.
    static const QSet<QString> keys {QStringLiteral("prestart_id"), QStringLiteral("asset_id"),
                                     QStringLiteral("client_id"), QStringLiteral("asset_label")};
    // The type is tested because toString() turns a value that is not text, such as the number 7,
    // into an empty string without any error.
    const auto textOrAbsent = [&json](const QString &key) {
        return !isPresentMember(json, key) || json.value(key).isString();
    };
    // isString() is false for a missing member too, so this also refuses an object without one of
    // the two required ids. An id written as the number 12 is refused as well.
    if (!hasOnlyKeys(json, keys) || !json.value(QStringLiteral("prestart_id")).isString()
        || !json.value(QStringLiteral("asset_id")).isString()
        || !textOrAbsent(QStringLiteral("client_id"))
        || !textOrAbsent(QStringLiteral("asset_label")))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start tab metadata."));
    std::optional<QString> clientId;
    if (isPresentMember(json, QStringLiteral("client_id")))
        clientId = json.value(QStringLiteral("client_id")).toString();
    // The default stands in for a missing label only. A label that is present but blank reaches
    // the constructor and is refused there.
    const QString label = isPresentMember(json, QStringLiteral("asset_label"))
        ? json.value(QStringLiteral("asset_label")).toString()
        : QStringLiteral("Asset");
    return NativePrestartTabRequest(json.value(QStringLiteral("prestart_id")).toString(),
                                    json.value(QStringLiteral("asset_id")).toString(), clientId,
                                    label);
}

void registerPrestartTabs(NativeTabRegistry &registry,
                          NativeScreenBuilder<NativePrestartTabRequest> builder)
{
    NativeTabKind kind = nativeTabKind<NativePrestartTabRequest>(QStringLiteral("checklist"));
    kind.menuPath = QStringLiteral("/pre-start/");
    kind.canonicalOnOpen = true;
    kind.reuses = &reusesPrestartTab;
    kind.builder = nativeTabBuilder(std::move(builder));
    kind.attachScope
        = nativeTabsScope<NativePrestartTabRequest>({.open = true, .openFromPrimaryOnly = true});
    // The kind is moved away here, so all its fields have to be set before this line.
    registry.add(std::move(kind));
}

bool openNativePrestartTab(WebviewShellState &state, const NativePrestartTabRequest &request)
{
    return state.openNativeTab(NativeTabRequest::of(request));
}
