#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LiveMapApi;

// Whether the selected asset's details offer the cameras tab: only when
// the platform says the asset has a supported camera and the user may
// review its media. It asks while the details are shown and the app is in
// front; hidden or backgrounded it keeps its last answer and drops any
// answer still on its way. Another asset, account or device hides the tab
// until the new answer arrives; every failure hides it.
class NativeCameraSupport : public QObject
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

    NativeCameraSupport(Inputs inputs, ErrorHandler onError, QObject *parent = nullptr);
    ~NativeCameraSupport() override;

    void setInputs(Inputs inputs);
    void setVisible(bool visible);
    void setForeground(bool foreground);
    bool available() const { return m_available; }

Q_SIGNALS:
    void changed();

private:
    static QVariantList _deviceIdentity(const LiveMapAsset &asset);
    bool active() const { return m_visible && m_foreground; }
    bool _current(quint64 generation) const { return active() && generation == m_generation; }
    void _invalidate(bool clearAvailability);
    void activityChanged(bool wasActive);
    QCoro::Task<> _lookup();

    Inputs m_inputs;
    ErrorHandler m_onError;
    bool m_visible = false;
    bool m_foreground = true;
    bool m_available = false;
    quint64 m_generation = 0;
};
