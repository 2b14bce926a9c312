#include "app/asset_inspector/native_asset_inspector.h"

#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QList<NativeAssetInspectorTab> nativeAssetInspectorTabs(bool bluetooth, bool cameras)
{
    QList<NativeAssetInspectorTab> tabs {NativeAssetInspectorTab::overview};
    if (bluetooth)
        tabs.append(NativeAssetInspectorTab::bluetooth);
    tabs.append(NativeAssetInspectorTab::activity);
    if (cameras)
        tabs.append(NativeAssetInspectorTab::cameras);
    tabs.append(NativeAssetInspectorTab::insights);
    return tabs;
}

QString nativeAssetInspectorTabTitle(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return u"Overview"_s;
    case NativeAssetInspectorTab::bluetooth:
        return u"Bluetooth"_s;
    case NativeAssetInspectorTab::activity:
        return u"Activity"_s;
    case NativeAssetInspectorTab::cameras:
        return u"Cameras"_s;
    case NativeAssetInspectorTab::insights:
        return u"Insights"_s;
    }
    return {};
}

QList<LiveMapAsset> detectedBluetoothAssets(const LiveMapAsset &receiver,
                                            const QList<LiveMapAsset> &fleet)
{
    QList<LiveMapAsset> detected;
    for (const LiveMapAsset &asset : fleet) {
        if (asset.id() == receiver.id())
            continue;
        const std::optional<ToolReader> &reader = asset.latestBeaconReader();
        if (reader && reader->assetId() == receiver.id())
            detected.append(asset);
    }
    return detected;
}

bool receiverPageWanted(const LiveMapAsset &asset, qsizetype detectedCount)
{
    return asset.bluetoothReaderCapable() || asset.bluetoothReaderHasHistory() || detectedCount > 0;
}

NativeAssetInspector::NativeAssetInspector(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"asset-inspector"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(u"asset-inspector-tabs"_s);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setUsesScrollButtons(true);
    // The map keeps the keyboard for its shortcuts, as the header's buttons do.
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_tabBar);
    column->addWidget(m_stack, 1);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_updatingTabs || index < 0 || index >= m_tabs.size())
            return;
        showPage(m_tabs[index]);
    });
}

void NativeAssetInspector::setPage(NativeAssetInspectorTab tab, QWidget *page)
{
    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(u"asset-inspector-page-"_s + nativeAssetInspectorTabTitle(tab).toLower());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    // The page shows the panel's own surface (setWidget fills it).
    page->setAutoFillBackground(false);
    m_stack->addWidget(scroll);
    m_pages.insert(tab, scroll);
    if (tab == m_current)
        m_stack->setCurrentWidget(scroll);
}

void NativeAssetInspector::setTabs(const QString &key, const QList<NativeAssetInspectorTab> &tabs)
{
    const bool newAsset = key != m_key;
    m_key = key;
    NativeAssetInspectorTab wanted = newAsset ? NativeAssetInspectorTab::overview : m_current;
    if (!tabs.contains(wanted))
        wanted = NativeAssetInspectorTab::overview;
    if (tabs != m_tabs) {
        const QScopedValueRollback updating(m_updatingTabs, true);
        while (m_tabBar->count() > 0)
            m_tabBar->removeTab(0);
        for (const NativeAssetInspectorTab tab : tabs) {
            const int index = m_tabBar->addTab(nativeAssetInspectorTabTitle(tab));
            m_tabBar->setTabData(index, int(tab));
        }
        m_tabs = tabs;
        // A bar that changed while hidden keeps the height it had with no
        // tabs unless told.
        m_tabBar->setFixedHeight(m_tabBar->sizeHint().height());
    }
    setCurrentTab(wanted);
}

void NativeAssetInspector::setCurrentTab(NativeAssetInspectorTab tab)
{
    const qsizetype index = m_tabs.indexOf(tab);
    if (index < 0)
        return;
    {
        const QScopedValueRollback updating(m_updatingTabs, true);
        m_tabBar->setCurrentIndex(int(index));
    }
    showPage(tab);
}

void NativeAssetInspector::showPage(NativeAssetInspectorTab tab)
{
    m_current = tab;
    if (QWidget *page = m_pages.value(tab))
        m_stack->setCurrentWidget(page);
}

void NativeAssetInspector::setDark(bool dark)
{
    const QString ink = dark ? u"#f4f6f8"_s : u"#1d2329"_s;
    const QString muted = dark ? u"#9aa0a6"_s : u"#6b7177"_s;
    m_tabBar->setStyleSheet(
        u"QTabBar::tab { background: transparent; border: none; padding: 6px 10px;"
        " color: %1; border-bottom: 2px solid transparent; }"
        " QTabBar::tab:selected { color: %2; border-bottom: 2px solid #2f80ed; }"_s.arg(muted,
                                                                                        ink));
}
