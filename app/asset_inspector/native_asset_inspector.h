#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;

// The pages of an asset's inspector, in the order they are offered.
enum class NativeAssetInspectorTab { overview, bluetooth, activity, cameras, insights };

// Overview; Bluetooth when the asset carries tags or has a receiver page;
// activity; cameras when it has cameras; insights.
QList<NativeAssetInspectorTab> nativeAssetInspectorTabs(bool bluetooth, bool cameras);
QString nativeAssetInspectorTabTitle(NativeAssetInspectorTab tab);

// The fleet's assets whose tags `receiver` heard last (not itself).
QList<LiveMapAsset> detectedBluetoothAssets(const LiveMapAsset &receiver,
                                            const QList<LiveMapAsset> &fleet);
// A receiver page is wanted for a Bluetooth reader, a reader with
// history, or an asset that heard any tag.
bool receiverPageWanted(const LiveMapAsset &asset, qsizetype detectedCount);

// The tabbed part of an asset's details: a tab bar over one scrolling page
// per tab. Pages are handed in once and kept; the tabs shown change with
// the asset. A new key (another account, client or asset) goes back to the
// overview.
class NativeAssetInspector : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAssetInspector(QWidget *parent = nullptr);

    // The inspector owns `page` from now on.
    void setPage(NativeAssetInspectorTab tab, QWidget *page);
    void setTabs(const QString &key, const QList<NativeAssetInspectorTab> &tabs);

    const QList<NativeAssetInspectorTab> &tabs() const { return m_tabs; }
    NativeAssetInspectorTab currentTab() const { return m_current; }
    void setCurrentTab(NativeAssetInspectorTab tab);
    const QString &key() const { return m_key; }
    // The tabs in the panel's theme.
    void setDark(bool dark);
    QTabBar *tabBar() const { return m_tabBar; }

private:
    void showPage(NativeAssetInspectorTab tab);

    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QMap<NativeAssetInspectorTab, QWidget *> m_pages;
    QList<NativeAssetInspectorTab> m_tabs;
    NativeAssetInspectorTab m_current = NativeAssetInspectorTab::overview;
    QString m_key;
    bool m_updatingTabs = false;
};
