#pragma once

#include "app/gauges/live_gauges_controller.h"

#include <QFrame>
#include <QPointer>

class CompactGaugesPanel;
class EqualGaugeTiles;
class GaugeEditorScreen;
class GaugesStatusRow;
class QLabel;
class QPushButton;
class QVBoxLayout;

// How a screen shows the live gauges: the live map passes 3 columns and
// every flag off, asset control 8 columns and every flag on.
struct LiveGaugesPanelOptions
{
    int maxColumns = 3;
    // Every reading a tile, meters last; no compact list.
    bool tilesOnly = false;
    bool accented = false;
    bool dense = false;
    bool showCustomiseLabel = false;
    // The editor opens as a dialog, not as a page.
    bool editorAsDialog = false;
};

// The live gauges of one asset: the status row, error lines with Retry, the
// readings as equal tiles and a compact list, a hint when nothing shows, the
// CAN history line and "Load earlier CAN readings (6 days)". Customise
// gauges opens the editor. It works only while the app is in the
// foreground and the panel is on screen; another asset is another panel.
class LiveGaugesPanel : public QFrame
{
    Q_OBJECT

public:
    LiveGaugesPanel(QPointer<LiveMapApi> api, LiveMapAsset asset,
                    LiveGaugesPanelOptions options = {}, QWidget *parent = nullptr);
    ~LiveGaugesPanel() override;

    // The asset's newer record; another asset or client starts afresh.
    void setAsset(LiveMapAsset asset);
    LiveGaugesController &controller() { return *m_controller; }
    const LiveGaugesPanelOptions &options() const { return m_options; }

    // Opens the editor once a layout document has loaded.
    void customise();
    bool customising() const { return m_customising; }

    // The parts, for tests and screenshots.
    GaugesStatusRow *statusRow() const { return m_status; }
    EqualGaugeTiles *tiles() const { return m_tiles; }
    CompactGaugesPanel *compact() const { return m_compact; }
    QString historyText() const;
    QPushButton *earlierButton() const { return m_earlier; }
    // Rebuilds now instead of after the current event.
    void rebuildNow();

    // The readings that go to the tiles and to the compact list.
    static QList<GaugeValue> tileReadings(const QList<GaugeValue> &visible,
                                          const GaugeLayout &layout, bool tilesOnly);
    static QList<GaugeValue> compactReadings(const QList<GaugeValue> &values);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void openEditor();

    LiveGaugesPanelOptions m_options;
    LiveGaugesController *m_controller = nullptr;
    GaugesStatusRow *m_status = nullptr;
    QWidget *m_layoutError = nullptr;
    QLabel *m_layoutErrorText = nullptr;
    QWidget *m_streamError = nullptr;
    QLabel *m_streamErrorText = nullptr;
    EqualGaugeTiles *m_tiles = nullptr;
    CompactGaugesPanel *m_compact = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_history = nullptr;
    QWidget *m_historyError = nullptr;
    QLabel *m_historyErrorText = nullptr;
    QPushButton *m_earlier = nullptr;
    bool m_rebuildQueued = false;
    bool m_customising = false;
};
