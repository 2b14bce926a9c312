#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"

#include <QWidget>

#include <memory>

class NativeAssetInsightsPanelState;

// The insights tab of an asset's inspector: the platform's daily fuel,
// battery and utilisation summaries over a range of whole calendar days. It
// loads only while its page is active, drops every result of an older load,
// and reports platform errors to the context's onError.
class NativeAssetInsightsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAssetInsightsPanel(AssetInspectorPageContext context, QWidget *parent = nullptr);
    ~NativeAssetInsightsPanel() override;

private:
    std::unique_ptr<NativeAssetInsightsPanelState> m_state;
};
