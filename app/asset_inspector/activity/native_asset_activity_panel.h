#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class AssetActivityTimeline;
class AssetActivityTimelineView;
class CVIconButton;
class CVProgressIndicator;
class NativeAssetActivityPanelState;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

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
    // The map service's https origin for addresses and stations (default:
    // Mapbox); applies from the next lookup.
    void setMapServiceOrigin(const QUrl &origin);

    // The single toolbar of menus for narrow hosts.
    void setCompact(bool compact);
    bool compact() const { return m_compact; }

    NativeAssetActivityPanelState &state() const { return *m_state; }
    AssetActivityTimelineView &timeline() const { return *m_view; }

Q_SIGNALS:
    // A row was pressed: open the asset's history at `at` (UTC).
    void openHistoryRequested(const QDateTime &at);
    // A pre-start row with a recorded pre-start was pressed.
    void openPrestartRequested(const QString &prestartId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildCompactToolbar();
    void refresh();
    void refreshControls();
    void refreshCompactToolbar();
    void refreshKinds();
    void refreshStatus();
    void chooseDates();
    void openRow(int index);
    QPushButton *pill(const QString &text, const QString &name, const QString &icon = {});
    void stylePill(QPushButton *button, bool selected) const;
    QColor accentColour() const;
    bool dark() const;

    NativeAssetActivityPanelState *m_state = nullptr;
    std::shared_ptr<const AssetActivityTimeline> m_timeline;
    bool m_compact = false;

    QWidget *m_controls = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_week = nullptr;
    QPushButton *m_dates = nullptr;
    QPushButton *m_addresses = nullptr;
    CVIconButton *m_refresh = nullptr;

    QWidget *m_compactBar = nullptr;
    QToolButton *m_periodMenu = nullptr;
    CVIconButton *m_compactAddresses = nullptr;
    QToolButton *m_filterMenu = nullptr;
    CVIconButton *m_compactRefresh = nullptr;

    QLabel *m_periodIcon = nullptr;
    QLabel *m_period = nullptr;
    QScrollArea *m_kindRow = nullptr;
    QHBoxLayout *m_kindPills = nullptr;
    QList<QPushButton *> m_kindButtons;
    CVProgressIndicator *m_spinner = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_locationErrorBox = nullptr;
    QLabel *m_locationError = nullptr;
    QProgressBar *m_pending = nullptr;
    QWidget *m_noticeBox = nullptr;
    QVBoxLayout *m_notices = nullptr;
    QPushButton *m_noticeRetry = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    AssetActivityTimelineView *m_view = nullptr;
    QLabel *m_attribution = nullptr;
};
