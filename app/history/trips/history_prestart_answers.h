#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QString>

#include <optional>

class QWidget;

// The asset's name as a pre-start tab takes it: control characters made
// spaces, trimmed and cut to 512 characters; "Asset #" and the id when
// nothing is left.
QString historyPrestartLabel(const QString &assetLabel, const QString &assetId);

// Opens the answers of one pre-start in a pre-start tab of the workspace
// around `from`; false when there is none or it refuses.
bool historyOpenPrestartAnswers(QWidget *from, const QString &prestartId, const LiveMapAsset &asset,
                                const QString &assetLabel, const std::optional<QString> &clientId);
