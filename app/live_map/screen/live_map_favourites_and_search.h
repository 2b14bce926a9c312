#pragma once

#include "app/live_map/screen/live_map_favourites_status.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <tuple>

class FleetPanel;
class LiveMapScreen;
class NativeHubAction;
class QLabel;
class QPushButton;
class QWidget;

// The live map screen's favourites and account search: the favourites'
// status over the fleet list with its retry and way out, the account
// search's activity and account, and where its hits' actions lead. The
// screen makes one.
class LiveMapFavouritesAndSearch : public QObject
{
    Q_OBJECT

public:
    // Opens a pre-start of an asset (no native pre-start here: none says so).
    using PrestartOpener = std::function<void(
        const QString &assetId, const std::optional<QString> &clientId, const QString &title)>;

    LiveMapFavouritesAndSearch(LiveMapScreen &screen, FleetPanel &panel);

    void setPrestartOpener(PrestartOpener opener) { m_openPrestart = std::move(opener); }

    // The status shown now (none: hidden).
    const std::optional<LiveMapFavouritesStatus> &status() const { return m_status; }
    QWidget *statusBlock() const { return m_block; }

private:
    void update();
    void followAccountSync();
    void updateScopeFavourites();
    void showStatus();
    void openAction(const NativeHubAction &action, const QString &title);

    LiveMapScreen &m_screen;
    QPointer<FleetPanel> m_panel;
    PrestartOpener m_openPrestart;
    QMetaObject::Connection m_syncStatus;
    bool m_synced = false;
    // The verified account whose sync is listened to.
    std::optional<QString> m_syncNamespace;
    std::optional<LiveMapFavouritesStatus> m_status;
    // What the favourite ids were last made from.
    std::optional<std::tuple<quint64, quint64, bool>> m_scopeFavouritesOf;
    QWidget *m_block = nullptr;
    QLabel *m_lines = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_leave = nullptr;
};
