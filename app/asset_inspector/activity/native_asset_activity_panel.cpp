#include "app/asset_inspector/activity/native_asset_activity_panel.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Stand-in body until the activity models are on this branch.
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

void NativeAssetActivityPanel::setMapServiceOrigin(const QUrl &origin)
{
    Q_UNUSED(origin);
}

void NativeAssetActivityPanel::setCompact(bool compact)
{
    m_compact = compact;
}

void NativeAssetActivityPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
