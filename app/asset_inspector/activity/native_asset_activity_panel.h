#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class NativeAssetActivityPanelState;
class AssetActivityTimelineView;

// The page of the inspector's activity tab: one asset's activity over a
// window of up to 31 calendar days, oldest first, with presets, a date
// range, a kind filter and addresses on request. It works only while
// context.state says the page is active; it is session-pinned when
// context.pinnedSession is set. Platform errors go to context.onError.
//
// Rows do not open anything themselves: the host connects the two signals.
class NativeAssetActivityPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAssetActivityPanel(AssetInspectorPageContext context, QWidget *parent = nullptr);
    ~NativeAssetActivityPanel() override;

    // New host inputs. Another client, website user, asset, client or
    // pinning mode drops everything, switches addresses off and loads
    // afresh when active; otherwise only the callbacks are taken.
    void setContext(AssetInspectorPageContext context);

    // The single toolbar of menus for narrow hosts.
    void setCompact(bool compact);
    bool compact() const;

    NativeAssetActivityPanelState &state() const { return *m_state; }

Q_SIGNALS:
    // A row was pressed: open the asset's history at `at` (UTC).
    void openHistoryRequested(const QDateTime &at);
    // A pre-start row with a recorded pre-start was pressed.
    void openPrestartRequested(const QString &prestartId);

private:
    NativeAssetActivityPanelState *m_state = nullptr;
    AssetActivityTimelineView *m_view = nullptr;
};
