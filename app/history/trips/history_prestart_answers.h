#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QString>

#include <optional>

class QWidget;

// The asset's name as a pre-start tab takes it: control characters made
// spaces, trimmed and cut to 512 characters; "Asset #" and the id when
// nothing is left.
QString historyPrestartLabel(const QString &assetLabel, const QString &assetId);

class NativePrestartTabRequest;

// The pre-start tab request of one pre-start of the asset: the screen's
// client, else the asset's; none for an id the request refuses.
std::optional<NativePrestartTabRequest>
historyPrestartRequest(const QString &prestartId, const LiveMapAsset &asset,
                       const QString &assetLabel, const std::optional<QString> &clientId);

enum class HistoryPrestartOpening { opened, refused, noTabs };

// Opens the answers of `request` in a pre-start tab of the workspace around
// `from`: refused when the workspace refuses, noTabs outside one.
HistoryPrestartOpening historyOpenPrestartTab(QWidget *from,
                                              const NativePrestartTabRequest &request);
