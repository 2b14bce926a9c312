#pragma once

#include "app/history/records/asset_history_window.h"

#include <QObject>

#include <optional>
#include <vector>

// The usage graph's zoom window: a stack of committed windows with undo and
// redo, and a preview shown while a drag is in progress. Every window it
// holds lies inside the full window and is at least the minimum span long.
// `changed` fires once for each call that alters what the graph shows, and
// never otherwise.
class HistoryGraphWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr int historyLimit = 100;

    explicit HistoryGraphWindowController(const AssetHistoryWindow &fullWindow,
                                          QObject *parent = nullptr);

    const AssetHistoryWindow &fullWindow() const { return m_fullWindow; }
    const AssetHistoryWindow &currentWindow() const { return m_windows[m_index]; }
    // The preview during a gesture, else the current window.
    const AssetHistoryWindow &visibleWindow() const;
    // The full span, at most one second.
    qint64 minimumSpanMicroseconds() const;
    bool isFullRange() const { return same(visibleWindow(), m_fullWindow); }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_windows.size(); }
    std::size_t index() const { return m_index; }

    // The window slid inside the full window, its span clamped between the
    // minimum and the full span.
    AssetHistoryWindow constrained(const AssetHistoryWindow &window) const;

    void setWindow(const AssetHistoryWindow &window);
    void previewWindow(const AssetHistoryWindow &window);
    void beginGesture();
    void commitGesture();
    void cancelGesture();
    void back();
    void forward();
    void reset() { setWindow(m_fullWindow); }

    static bool same(const AssetHistoryWindow &a, const AssetHistoryWindow &b)
    {
        return a.start() == b.start() && a.end() == b.end();
    }

Q_SIGNALS:
    void changed();

private:
    // Ends any gesture; whether a preview was dropped.
    bool dropPreview();

    AssetHistoryWindow m_fullWindow;
    std::vector<AssetHistoryWindow> m_windows;
    std::size_t m_index = 0;
    std::optional<AssetHistoryWindow> m_preview;
    bool m_gestureActive = false;
};
