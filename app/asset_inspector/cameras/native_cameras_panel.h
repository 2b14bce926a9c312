#pragma once

#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class NativeDashcamApi;
class QLabel;
class QProgressBar;
class QTimer;
class QVBoxLayout;
class CVIconButton;

// The cameras tab: the asset's camera library, newest page first, each
// capture with its camera, kind, time and state, and the way to show where
// it was taken on the map. It loads only while the tab is shown and the
// app is in front, refreshes every 20 s while the library is usable, and
// drops every result of an older load, session or asset.
class NativeCamerasPanel : public QWidget
{
    Q_OBJECT

public:
    using ErrorHandler = std::function<void(const LiveMapException &error)>;

    struct Inputs
    {
        QPointer<LiveMapApi> api;
        LiveMapAsset asset;
        std::optional<QString> websiteUserId;
    };

    NativeCamerasPanel(ErrorHandler onError, QWidget *parent = nullptr);
    ~NativeCamerasPanel() override;

    // Another api, account or asset forgets everything and loads again.
    void setInputs(Inputs inputs);
    // The cameras tab is the one shown and the app is in front.
    void setActive(bool active);

    const std::optional<DashcamLibrary> &library() const { return _library; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<> _load();

Q_SIGNALS:
    // Where a capture was taken.
    void showLocation(double latitude, double longitude);

private:
    QCoro::Task<std::shared_ptr<NativeDashcamApi>> _source(quint64 sourceGeneration);
    bool _current(quint64 load, quint64 source) const;
    void _invalidate();
    void _schedulePoll();
    void refreshView();
    QWidget *row(const DashcamMedia &media);
    QWidget *card(const QString &icon, const QString &title, const QString &text, bool retry);

    ErrorHandler m_onError;
    std::optional<Inputs> m_inputs;
    bool m_active = false;
    std::shared_ptr<NativeDashcamApi> _api;
    std::optional<DashcamLibrary> _library;
    std::optional<QString> _error;
    bool _loading = false;
    bool _refreshing = false;
    quint64 _sourceGeneration = 0;
    quint64 _loadGeneration = 0;
    QTimer *_pollTimer = nullptr;
    CVIconButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_checking = nullptr;
    QVBoxLayout *m_content = nullptr;
    QList<QWidget *> m_shown;
};

// An instant as the cameras tab writes it: "05 Mar 2026 · 09:07 UTC".
QString dashcamTime(const QDateTime &instant);
// A capture's state in a word ("Pending", "Preparing", "Ready", ...).
QString dashcamStatusText(const DashcamMedia &media);
