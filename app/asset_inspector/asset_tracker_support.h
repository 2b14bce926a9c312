#pragma once

#include "app/asset_inspector/asset_tracker_details.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;

// What the tracker details show now.
struct AssetTrackerSnapshot
{
    std::optional<AssetTrackerDetails> details;
    bool loading = false;
    std::optional<QString> error;
    // Starts a new load (nothing while one runs or the support is idle).
    std::function<void()> reload;
};

// Loads the tracker details of the selected asset while its details are on
// screen and the app is in front, and forgets them when either ends, so the
// details are read afresh on return. A live update of the asset reloads
// only when it changes the tracker, device, IMEI or data source.
// LiveMapExceptions also go to the owner's error handler (the map signs in
// again on an expired session).
class AssetTrackerSupport : public QObject
{
    Q_OBJECT

public:
    using ErrorHandler = std::function<void(const LiveMapException &error)>;

    struct Inputs
    {
        QPointer<LiveMapApi> api;
        LiveMapAsset asset;
        bool superuser = false;
        std::optional<QString> websiteUserId;
    };

    AssetTrackerSupport(Inputs inputs, ErrorHandler onError, QObject *parent = nullptr);
    ~AssetTrackerSupport() override;

    // Another api, account, superuser flag or tracker identity clears the
    // details and loads again while active.
    void setInputs(Inputs inputs);
    // The support's place is on screen.
    void setVisible(bool visible);
    // The application is resumed.
    void setForeground(bool foreground);

    AssetTrackerSnapshot snapshot();
    bool active() const { return _active(); }

Q_SIGNALS:
    void changed();

private:
    static QVariantList _identity(const LiveMapAsset &asset);
    bool _active() const;
    bool _current(quint64 generation) const;
    void _load();
    QCoro::Task<> run(quint64 generation);
    void _clear();
    void activityChanged(bool wasActive);

    Inputs m_inputs;
    ErrorHandler m_onError;
    bool _visible = false;
    bool _foreground = true;
    bool _loading = false;
    quint64 _generation = 0;
    std::optional<AssetTrackerDetails> _details;
    std::optional<QString> _error;
};
