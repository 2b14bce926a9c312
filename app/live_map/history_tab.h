#pragma once

#include "app/history/records/asset_history_window.h"
#include "app/live_map/history_panel_type.h"
#include "app/workspace/native_tab_kind.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

class NativeTabRegistry;
class WebviewShellState;
template<class Request> class NativeTabsScope;

struct NativeHistoryTabOptions
{
    bool bluetoothHistory = false;
    // "mapbox", "apple" or "google".
    QString provider = QStringLiteral("mapbox");
    bool satellite = false;
    bool darkMap = false;
    std::optional<QString> mapboxStyle;
    std::optional<AssetHistoryWindow> initialWindow;
    std::optional<HistoryInstant> initialCursor;
    HistoryPanelType initialPanel = HistoryPanelType::gauges;
};

// One asset's history.
class NativeHistoryTabRequest
{
public:
    static constexpr const char *kind = "history";

    // The label is trimmed and falls back to the asset id when blank. Throws
    // WorkspaceArgumentException ("Invalid native history tab request.") for a
    // blank asset id, an unknown provider, or a cursor outside the day (or
    // the window, when there is one).
    NativeHistoryTabRequest(const QString &assetId, const QString &assetLabel,
                            std::optional<QString> clientId, QDate day,
                            NativeHistoryTabOptions options = {});

    const QString &assetId() const { return m_assetId; }
    const QString &assetLabel() const { return m_assetLabel; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    QDate day() const { return m_day; }
    bool bluetoothHistory() const { return m_options.bluetoothHistory; }
    const QString &provider() const { return m_options.provider; }
    bool satellite() const { return m_options.satellite; }
    bool darkMap() const { return m_options.darkMap; }
    const std::optional<QString> &mapboxStyle() const { return m_options.mapboxStyle; }
    const std::optional<AssetHistoryWindow> &initialWindow() const
    {
        return m_options.initialWindow;
    }
    const std::optional<HistoryInstant> &initialCursor() const { return m_options.initialCursor; }
    HistoryPanelType initialPanel() const { return m_options.initialPanel; }

    // The window's start becomes the day; a cursor outside the window is dropped.
    NativeHistoryTabRequest withWindow(const AssetHistoryWindow &window) const;
    NativeHistoryTabRequest withPanel(HistoryPanelType panel) const;

    // "Truck 7 · 3/9/2024".
    QString title() const;

    QJsonObject toJson() const;
    static NativeHistoryTabRequest fromJson(const QJsonObject &json);

private:
    QString m_assetId;
    QString m_assetLabel;
    std::optional<QString> m_clientId;
    QDate m_day;
    NativeHistoryTabOptions m_options;
};

// Opens history tabs, and inside a history tab keeps its title and request.
using NativeHistoryTabsScope = NativeTabsScope<NativeHistoryTabRequest>;

void registerHistoryTabs(NativeTabRegistry &registry,
                         NativeScreenBuilder<NativeHistoryTabRequest> builder = {});

// Always opens a new history tab titled with the request's title; false while
// history is unavailable.
bool openNativeHistoryTab(WebviewShellState &state, const NativeHistoryTabRequest &request);
