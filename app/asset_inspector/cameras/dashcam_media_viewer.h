#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/asset_inspector/cameras/dashcam_media_download.h"
#include "app/platform_data/live_map_exception.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DashcamFullscreenOverlay;
class DashcamFullscreenBackEntry;
class DashcamPlaybackControls;
class QLabel;
class QPushButton;

class QVBoxLayout;

// One received camera photo or clip inside the cameras tab. It downloads the
// file when it becomes active, shows a photo zoomable or plays a clip once
// with simple controls, offers a full-screen view over the whole window, and
// deletes the downloaded file's folder the moment it is no longer shown:
// when it goes inactive, gets another item, fails, and when it ends. Nothing
// it downloads outlives its display.
class DashcamMediaViewer : public QWidget
{
    Q_OBJECT

public:
    using Download = std::function<QCoro::Task<DashcamMediaFile>()>;
    using Verify = std::function<QCoro::Task<void>()>;
    using ErrorHandler = std::function<void(const LiveMapException &error)>;

    // `verifyContext` fails once camera review is no longer current; platform
    // errors of every step go to `onError`, which the panel handles.
    DashcamMediaViewer(QString assetId, DashcamMedia media, Download download, Verify verifyContext,
                       ErrorHandler onError, QWidget *parent = nullptr);
    ~DashcamMediaViewer() override;

    // The same id and path change nothing; another releases what is shown
    // and loads again while active.
    void setMedia(DashcamMedia media);
    // The panel's own activity: its tab shown and the app in front.
    void setActive(bool active);

    const DashcamMedia &media() const { return m_media; }
    // The local file shown, if any.
    const std::optional<QString> &file() const { return m_file; }
    QMediaPlayer *player() const { return m_player; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool fullscreen() const { return m_fullscreen; }

    // "1:15" for 75.9 s: whole minutes, then the whole seconds left.
    static QString durationText(qint64 milliseconds);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _active() const;
    bool _current(quint64 generation) const;
    QCoro::Task<> _load();
    QCoro::Task<> _togglePlayback();
    QCoro::Task<> _openFullscreen();
    void _closeFullscreen(bool rebuild = true, bool restoreFocus = true);
    void _release();
    void _disposeResources(QMediaPlayer *player, const std::optional<QString> &file);
    void _activityChanged(bool wasActive);
    void _reportFailure(std::exception_ptr failure, quint64 generation, const QString &fallback);
    void render();
    void placeSurface();
    QWidget *failureView();

    QString m_assetId;
    DashcamMedia m_media;
    Download m_download;
    Verify m_verify;
    ErrorHandler m_onError;
    bool m_active = false;
    bool m_resumed = true;

    std::optional<QString> m_file;
    QPointer<QMediaPlayer> m_player;
    std::optional<QString> m_pendingFile;
    QPointer<QMediaPlayer> m_pendingPlayer;
    // Files already disposed of, so that each is deleted once.
    QSet<QString> m_disposals;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_fullscreen = false;
    bool m_disposed = false;

    QWidget *m_box = nullptr;
    QVBoxLayout *m_boxLayout = nullptr;
    QWidget *m_boxContent = nullptr;
    // The photo or clip view of the shown file; moves into the full-screen
    // overlay and back.
    QPointer<QWidget> m_surface;
    DashcamPlaybackControls *m_controls = nullptr;
    QPushButton *m_fullscreenButton = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<DashcamFullscreenOverlay> m_overlay;
    QPointer<QWidget> m_focusBeforeFullscreen;
    // While full screen: the page the viewer is on leaving (back) closes it.
    std::unique_ptr<DashcamFullscreenBackEntry> m_backEntry;
};
