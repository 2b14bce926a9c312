#include "app/asset_inspector/activity/native_asset_activity_panel.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NativeAssetActivityPanel::NativeAssetActivityPanel(AssetInspectorPageContext context,
                                                   QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(context);
    setObjectName(u"native-asset-activity"_s);
    new QVBoxLayout(this);
}

NativeAssetActivityPanel::~NativeAssetActivityPanel() = default;

void NativeAssetActivityPanel::setContext(AssetInspectorPageContext context)
{
    Q_UNUSED(context);
}

void NativeAssetActivityPanel::setCompact(bool compact)
{
    Q_UNUSED(compact);
}

bool NativeAssetActivityPanel::compact() const
{
    return false;
}
