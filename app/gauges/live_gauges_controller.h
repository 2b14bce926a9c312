#pragma once

#include "app/gauges/model/gauge_layout.h"
#include "app/gauges/model/live_gauge_state.h"
#include "app/platform_data/live_map_asset.h"

#include "app/platform_data/live_map_api.h"
#include <QObject>

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class LiveMapSocket;

// The live gauges of one asset as data: its merged readings from the
// record, the live CAN stream and recent CAN history, and its layout
// document, with the three kinds of work behind them. Work runs only while
// active (the app in the foreground and the panel on screen); pausing drops
// every late result, resuming loads afresh. The stream reconnects after 1,
// 2, 4, 8, 16, then 30 s, never after an expired sign-in. UI thread only.
class LiveGaugesController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRepaintInterval {15};
    static constexpr std::chrono::seconds kDay {86400};
    static constexpr std::chrono::seconds kOlderWindow {6 * 86400};

    LiveGaugesController(QPointer<LiveMapApi> api, LiveMapAsset asset, QObject *parent = nullptr);
    ~LiveGaugesController() override;

    // The same asset, client and api merge the record; anything else starts
    // afresh.
    void setInputs(QPointer<LiveMapApi> api, LiveMapAsset asset);
    // The application is in the foreground (resumed).
    void setAppResumed(bool resumed);
    // The panel is shown (its tab, page and window); the first call also
    // marks it placed.
    void setOnScreen(bool shown);
    bool active() const { return m_appResumed && m_onScreen && m_placed; }
    HistoryInstant now() const;

    const LiveMapAsset &asset() const { return m_asset; }
    LiveMapApi *api() const { return m_api; }
    const LiveGaugeState &state() const { return m_state; }
    const std::optional<GaugeLayoutDocument> &document() const { return m_document; }
    GaugeLayout layout() const { return m_document ? m_document->resolved : GaugeLayout(); }
    const std::optional<QString> &layoutError() const { return m_layoutError; }
    const std::optional<QString> &streamError() const { return m_streamError; }
    const std::optional<QString> &historyError() const { return m_historyError; }
    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    bool historyLoading() const { return m_historyLoading; }
    const std::optional<HistoryInstant> &historyLoadedFrom() const { return m_historyLoadedFrom; }

    void retryLayout();
    // Stops the stream and starts it again with the attempts reset.
    void retryStream();
    // Repeats the kind of history load that failed.
    void retryHistory();
    void loadEarlier();

    // The reconnect that waits, and its delay; none while none does.
    std::optional<std::chrono::milliseconds> pendingReconnect() const;
    // Runs the pending reconnect now (the tests' clock).
    void fireReconnect();

Q_SIGNALS:
    // Anything shown changed, or the repaint interval passed.
    void changed();

private:
    struct Window
    {
        HistoryInstant start;
        HistoryInstant end;
    };

    void startSelection();
    void resumeSelection();
    void pauseSelection();
    void activityChanged(bool wasActive);
    void startStream();
    void stopStream();
    QCoro::Task<> connectStream(quint64 generation);
    void connectionEnded(quint64 generation, std::exception_ptr error);
    void message(quint64 generation, const QJsonObject &message);
    QCoro::Task<> loadLayout();
    QCoro::Task<> loadCanHistory(bool older);
    bool historyCurrent(quint64 generation, LiveMapApi *api, const QString &assetId,
                        const std::optional<QString> &clientId) const;
    void mergeAsset();
    bool hasUsableCan() const;

    QPointer<LiveMapApi> m_api;
    LiveMapAsset m_asset;
    LiveGaugeState m_state;
    std::optional<GaugeLayoutDocument> m_document;
    std::optional<QString> m_layoutError;
    std::optional<QString> m_streamError;
    std::optional<QString> m_historyError;
    std::unique_ptr<LiveMapSocket> m_socket;
    QTimer m_repaint;
    QTimer m_reconnect;
    bool m_connecting = true;
    bool m_connected = false;
    bool m_appResumed = true;
    bool m_onScreen = false;
    bool m_placed = false;
    bool m_historyLoading = false;
    bool m_lastHistoryOlder = false;
    quint64 m_streamGeneration = 0;
    quint64 m_layoutGeneration = 0;
    quint64 m_historyGeneration = 0;
    int m_reconnectAttempts = 0;
    std::optional<HistoryInstant> m_historyLoadedFrom;
};
