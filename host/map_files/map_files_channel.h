#pragma once

#include "host/map_files/map_file_dialogs.h"
#include "host/map_files/one_shot_location.h"
#include "host/map_files/screen_saver_inhibitor.h"
#include "toolkit/engine/method_channel.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class UiEngine;

// What the channel reaches the system through; tests replace parts of it.
struct MapFilesServices
{
    // Null: the desktop's file dialogs.
    std::shared_ptr<MapFileDialogs> dialogs;
    PositionSourceFactory positionSource = OneShotLocation::systemSource();
    std::chrono::milliseconds locationTimeout = OneShotLocation::kDefaultTimeout;
    QString screenSaverService = ScreenSaverInhibitor::kDefaultService;
};

// "corvessen/map_files": the system services that the library's exports,
// imports and live map ask the host for: the time zone, saving a report,
// picking a spreadsheet, one position fix, keeping the display awake and
// full screen. It serves the main window; without one, only the time zone
// (and a refusal of "save") is answered.
class MapFilesChannel : public QObject
{
    Q_OBJECT
public:
    static const QString kChannelName;
    // Size limits of what "pick" reads and "save" writes.
    static constexpr qint64 kMaxPickBytes = 6'291'456;
    static constexpr qint64 kMaxSaveBytes = 52'428'800;

    explicit MapFilesChannel(UiEngine &engine, MapFilesServices services = {},
                             QObject *parent = nullptr);
    ~MapFilesChannel() override;

    // The channel as the engine's plug-in, living as long as the engine.
    static MapFilesChannel *install(UiEngine &engine);

    bool isPicking() const { return m_picking; }
    bool isKeepingAwake() const { return m_inhibitor.isInhibiting(); }

private:
    static QCoro::Task<QVariant> handleCall(QPointer<MapFilesChannel> self, MethodCall call);
    QCoro::Task<QVariant> save(QVariant arguments);
    QCoro::Task<QVariant> pick();
    QCoro::Task<QVariant> getLocation();
    QCoro::Task<QVariant> setKeepAwake(bool on);
    void setFullScreen(bool on);
    QWidget *mainWindow() const;
    QPointer<QWidget> dialogParent() const;

    QPointer<UiEngine> m_engine;
    MethodChannel m_channel;
    std::shared_ptr<MapFileDialogs> m_dialogs;
    OneShotLocation m_location;
    ScreenSaverInhibitor m_inhibitor;
    bool m_picking = false;
};
