#pragma once

#include "app/history/comparison/history_comparison_clock.h"
#include "app/history/comparison/history_comparison_selection.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HistoryComparisonPane;
class LiveMapApi;
class MacosAppBar;
class QBoxLayout;
class QComboBox;
class QSlider;
class QTimer;
class QToolButton;

// What the history screen hands its comparison.
struct HistoryComparisonInputs
{
    explicit HistoryComparisonInputs(LiveMapAsset original, AssetHistoryWindow originalWindow,
                                     AssetHistory originalHistory,
                                     HistoryComparisonSelection chosen)
        : asset(std::move(original))
        , window(originalWindow)
        , history(std::move(originalHistory))
        , selection(std::move(chosen))
    { }

    QPointer<LiveMapApi> api;
    LiveMapAsset asset;
    AssetHistoryWindow window;
    AssetHistory history;
    HistoryComparisonSelection selection;
    QString mapboxToken;
    QUrl mapboxOrigin;
    bool darkMap = false;
    bool satellite = false;
    std::optional<QString> mapStyle;
    std::function<void()> onSessionExpired;
    std::function<void()> onClose;
};

// "Compare history": the shown interval and a chosen one side by side on
// one linked clock, each pane with its cursor, the record at or before it
// and a map of its route. Only the comparison history is loaded here; a
// failed load leaves the original pane and the controls usable. Playback
// pauses while the screen is hidden or the application is in the
// background, and does not resume by itself.
class HistoryComparisonScreen : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryComparisonScreen(HistoryComparisonInputs inputs, QWidget *parent = nullptr);
    ~HistoryComparisonScreen() override;

    const HistoryComparisonClock &clock() const { return m_clock; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    void _play();
    void _pause();
    void _seek(double progress);
    void _step(bool forward);
    void setSpeed(double speed);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _load();
    void _refreshRecords(bool includeLeft = true);
    void _tick();
    qint64 ticks() const;
    void refresh();
    // The page, its bar, controls and panes in the colours of the app's
    // theme, as the history screen under it.
    void applyLook();
    bool canRun() const;

    HistoryComparisonInputs m_inputs;
    HistoryComparisonClock m_clock;
    std::optional<AssetHistory> m_comparison;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_expiryReported = false;
    bool m_foreground = true;
    quint64 m_generation = 0;
    std::vector<const AssetHistoryRecord *> m_leftRecords;
    std::vector<const AssetHistoryRecord *> m_rightRecords;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_playClock;

    QWidget *m_page = nullptr;
    MacosAppBar *m_bar = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_play = nullptr;
    QToolButton *m_next = nullptr;
    QComboBox *m_speed = nullptr;
    QBoxLayout *m_panes = nullptr;
    HistoryComparisonPane *m_left = nullptr;
    HistoryComparisonPane *m_right = nullptr;
};
