#pragma once

#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class NativeTabRegistry;
class WebviewShellState;
template<class Request> class NativeTabsScope;

// One recorded pre-start.
class NativePrestartTabRequest
{
public:
    static constexpr const char *kind = "prestart";

    // Throws WorkspaceFormatException: "Invalid pre-start asset label." when
    // the trimmed label is empty, longer than 512 or holds control
    // characters; "Invalid pre-start destination." for ids that are not
    // platform record ids.
    NativePrestartTabRequest(const QString &prestartId, const QString &assetId,
                             const std::optional<QString> &clientId, const QString &assetLabel);

    const QString &prestartId() const { return m_prestartId; }
    const QString &assetId() const { return m_assetId; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    const QString &assetLabel() const { return m_assetLabel; }

    // "Pre-start #12 · Truck 7".
    QString title() const;

    QJsonObject toJson() const;
    // A missing label reads as "Asset".
    static NativePrestartTabRequest fromJson(const QJsonObject &json);

private:
    QString m_prestartId;
    QString m_assetId;
    std::optional<QString> m_clientId;
    QString m_assetLabel;
};

// Opens pre-start tabs from any native tab of the signed-in user.
using NativePrestartTabsScope = NativeTabsScope<NativePrestartTabRequest>;

void registerPrestartTabs(NativeTabRegistry &registry,
                          NativeScreenBuilder<NativePrestartTabRequest> builder = {});

// Normalises the request through its JSON form (a format error passes to
// the caller) and selects the signed-in user's tab of the same pre-start, or
// opens one; false while pre-starts are unavailable.
bool openNativePrestartTab(WebviewShellState &state, const NativePrestartTabRequest &request);
