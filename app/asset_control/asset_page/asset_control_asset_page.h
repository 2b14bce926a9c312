#pragma once

#include "app/asset_control/asset_page/asset_control_detail_header.h"
#include "app/asset_control/asset_page/asset_page_rules.h"
#include "app/asset_control/records/asset_control_history_records.h"
#include "app/asset_inspector/native_asset_inspector.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AssetControlException;
class AssetControlLocationMap;
class AssetInspectorPageState;
class AssetStatsPanel;
class LiveMapApi;
class LiveMapException;
class NativeAssetControlApi;
class NativeAssetControlHistoryApi;
class NativeHistorySession;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the workspace lends the page for its life.
struct AssetControlAssetPageServices
{
    // The platform's own client; none leaves the native panels out.
    NativeAssetControlApi *api = nullptr;
    // With the history capability on: the change and device logs.
    NativeAssetControlHistoryApi *historyApi = nullptr;
    // The latest pre-start of an asset as a JSON map, or none.
    std::function<QCoro::Task<std::optional<QJsonObject>>(const QString &assetId)> latestPrestart;
    // The history view of an asset, built once per asset while the page
    // stays open.
    std::function<QWidget *(const AssetControlAsset &asset, QWidget *parent)> historyBuilder;
    // The live gauges of an asset.
    std::function<QWidget *(LiveMapApi &api, const LiveMapAsset &asset, QWidget *parent)>
        gaugesBuilder;
    // True when the workspace took the error over (the session ended).
    std::function<bool(const AssetControlException &error)> onSessionError;
    // The activity and insights panels' request errors.
    std::function<void(const LiveMapException &error)> onAnalysisError;
    QUrl origin;
    // The inspector beside the list: the shared asset inspector with the
    // header without "Back", and the overview, Bluetooth, activity and
    // insights tabs.
    bool inspector = false;
};

// What the page shows now; the workspace sets it on every change.
struct AssetControlAssetPageInputs
{
    QString selectedId;
    std::optional<AssetControlDetail> detail;
    bool detailLoading = false;
    std::optional<QString> detailError;
    bool wide = true;
    // The header's inputs but the detail.
    AssetControlDetailHeaderInputs header;
    // A web asset page is being opened.
    bool openingWeb = false;

    friend bool operator==(const AssetControlAssetPageInputs &, const AssetControlAssetPageInputs &)
        = default;
};

// The full page of one asset: "Back", its header, the row of tabs and the
// chosen tab's content. Tabs that reuse the inspector's panels get them;
// what is not native yet offers the web asset page. Beside the list it is
// the shared asset inspector, underlined tabs in the link colour, keyed by
// the asset.
class AssetControlAssetPage : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlAssetPage(AssetControlAssetPageServices services,
                                   QWidget *parent = nullptr);
    ~AssetControlAssetPage() override;

    // Opening: the overview, and nothing kept of an earlier opening.
    void open();
    void setInputs(AssetControlAssetPageInputs inputs);
    const AssetControlAssetPageInputs &inputs() const { return m_inputs; }

    void setTab(AssetPageTab tab);
    // The tab shown: the chosen one while the asset offers it.
    AssetPageTab shownTab() const;
    void setLogKind(AssetControlHistoryKind kind);
    AssetControlHistoryKind logKind() const { return m_logKind; }
    AssetControlDetailHeader *header() const { return m_header; }
    // Beside the list: the shared inspector that frames the header and tabs.
    NativeAssetInspector *inspector() const { return m_inspector; }
    // The device log refused an asset: reload once, then the overview.
    void logRefused(const QString &assetId);

Q_SIGNALS:
    void backRequested();
    void retryRequested();
    // A platform page by its path.
    void openWebRequested(const QString &path);
    // The workspace reloads, keeping this asset selected.
    void reinitialiseRequested(const QString &assetId);
    void actionRequested(const QString &action);
    void webActionRequested(const AssetControlAction &action);
    void favouriteToggled();
    void notified(const QString &message);
    // From the activity panel.
    void openHistoryRequested(const QDateTime &at);
    void openRecordedPrestartRequested(const QString &prestartId);
    // A detected asset chosen on the Bluetooth tab.
    void selectRequested(const QString &assetId);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ready() const;
    void syncHeader();
    void rebuildInspector();
    QWidget *inspectorPage(NativeAssetInspectorTab tab, AssetInspectorPageState *state);
    void fillInspectorPage(NativeAssetInspectorTab tab);
    // The header row as tall as its wrapped content needs at this width.
    void fitHeader();
    bool hasBluetooth() const;
    void rebuild();
    void rebuildTabs();
    void rebuildContent();
    QWidget *content(AssetPageTab tab, QWidget *parent);
    QWidget *overview(QWidget *parent);
    void pageCards(const AssetControlDetail &detail, const LiveMapAsset &live, double width,
                   QWidget *box, QVBoxLayout *column);
    QWidget *glance(const LiveMapAsset &live, QWidget *parent);
    QWidget *openPageLink(QWidget *parent);
    QWidget *statsTab(QWidget *parent);
    QWidget *statsSummary(QWidget *parent);
    QWidget *prestartStat(QWidget *parent);
    QWidget *logTab(QWidget *parent);
    QWidget *historyTab(QWidget *parent);
    QWidget *analysisTab(AssetPageTab tab, QWidget *parent);
    std::shared_ptr<NativeHistorySession> analysisSession();
    QWidget *bluetoothTab(QWidget *parent);
    QWidget *webOnly(const QString &icon, const QString &text, const QString &title,
                     QWidget *parent);
    QWidget *sectionUnavailable(const QString &section, QWidget *parent);
    // "Open web asset page", for what only the web page holds.
    QPushButton *openWebButton(QWidget *parent);
    QWidget *prestartBlock(QWidget *parent);
    AssetPagePrestart prestartFor(const QString &assetId);
    QCoro::Task<void> loadPrestart(QString assetId);
    QWidget *keep(const QString &key, QWidget *widget);
    QWidget *kept(const QString &key);
    void detachKept();
    void dropKept();
    void dropKeptOfOtherAssets();

    AssetControlAssetPageServices m_services;
    AssetControlAssetPageInputs m_inputs;
    AssetPageTab m_tab = AssetPageTab::overview;
    AssetControlHistoryKind m_logKind = AssetControlHistoryKind::changes;
    AssetPageLogRefusals m_refusals;
    QSet<QString> m_logFellBack;
    QHash<QString, AssetPagePrestart> m_prestarts;
    // Panels that outlive a rebuild, by key ("asset-stats-7").
    QHash<QString, QPointer<QWidget>> m_kept;
    QHash<QString, int> m_scroll;
    AssetInspectorPageState *m_panelState = nullptr;
    std::shared_ptr<NativeHistorySession> m_analysisSession;
    // Beside the list: the inspector, the box that holds the header in it,
    // and each built tab's page with the state the inspector keeps for it.
    NativeAssetInspector *m_inspector = nullptr;
    QWidget *m_headerBox = nullptr;
    struct InspectorPage
    {
        QPointer<QWidget> host;
        AssetInspectorPageState *state = nullptr;
    };
    std::map<NativeAssetInspectorTab, InspectorPage> m_inspectorPages;
    // The state of the inspector page being filled, for its panels.
    AssetInspectorPageState *m_fillingState = nullptr;

    QWidget *m_headerRow = nullptr;
    AssetControlDetailHeader *m_header = nullptr;
    QWidget *m_tabs = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_bodySlot = nullptr;
    QPointer<QWidget> m_body;
    // What the body shows: tab, asset, log kind and web state.
    QString m_bodyKey;
    bool m_rebuilding = false;
    bool m_themeRebuildQueued = false;
    bool m_fitQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
