#include "app/asset_inspector/insights/native_asset_insights_panel.h"

class NativeAssetInsightsPanelState
{ };

NativeAssetInsightsPanel::NativeAssetInsightsPanel(AssetInspectorPageContext, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("native-asset-insights"));
}

NativeAssetInsightsPanel::~NativeAssetInsightsPanel() = default;
