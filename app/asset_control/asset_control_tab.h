#pragma once

#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class NativeTabRegistry;
class WebviewShellState;
template<class Request> class NativeTabsScope;

// The asset-control workspace; its values are checked when read from JSON.
struct NativeAssetControlTabRequest
{
    static constexpr const char *kind = "assetControl";

    // "all", "client", "customer" or "site".
    QString scopeType = QStringLiteral("all");
    // None exactly when scopeType is "all".
    std::optional<QString> scopeId;
    std::optional<QString> assetId;

    QString title() const { return QStringLiteral("Asset Control"); }

    QJsonObject toJson() const;
    static NativeAssetControlTabRequest fromJson(const QJsonObject &json);
};

// Inside an asset-control tab: updateRequest keeps the tab's request.
using NativeAssetControlTabsScope = NativeTabsScope<NativeAssetControlTabRequest>;

// The builder is present only while asset control is available to the account.
void registerAssetControlTabs(NativeTabRegistry &registry,
                              NativeScreenBuilder<NativeAssetControlTabRequest> builder = {});

// As openNativeMaintenanceTab, with scope type "all" when no request is given.
bool openNativeAssetControlTab(WebviewShellState &state,
                               const std::optional<NativeAssetControlTabRequest> &request = {});
