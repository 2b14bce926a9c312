#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"

#include <QPointer>
#include <QWidget>

class AssetInsightsPanelState;
class CVIconButton;
class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The insights tab of an asset's inspector: the platform's daily fuel,
// battery and utilisation summaries over a range of whole calendar days,
// in two sections. It loads only while its page is active, drops every
// result of an older load, and hands every platform error to the context's
// onError. A context with a pinned session makes it session-pinned: a kept
// result shows again only after the session has been read again.
class NativeAssetInsightsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAssetInsightsPanel(AssetInspectorPageContext context, QWidget *parent = nullptr);
    ~NativeAssetInsightsPanel() override;

    // New host inputs: another api, account, asset or client reloads.
    void setContext(AssetInspectorPageContext context);

    AssetInsightsPanelState &state() const { return *m_state; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshView();
    void chooseDates();
    void followSurroundings();

    AssetInspectorPageContext m_context;
    AssetInsightsPanelState *m_state = nullptr;
    QBoxLayout *m_switchLayout = nullptr;
    QPushButton *m_fuelSegment = nullptr;
    QPushButton *m_utilisationSegment = nullptr;
    QPushButton *m_sevenDays = nullptr;
    QPushButton *m_thirtyDays = nullptr;
    QPushButton *m_dates = nullptr;
    CVIconButton *m_refresh = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_timezone = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPointer<QWidget> m_shown;
    const void *m_shownResult = nullptr;
    quint64 m_shownRevision = 0;
    int m_shownSection = -1;
};
