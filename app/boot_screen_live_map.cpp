// The boot screen's side of the map tabs: the account they speak for, its
// platform clients and the ways out of the map.
#include "app/auth/auth_gate.h"
#include "app/boot_screen.h"
#include "app/environment_storage.h"
#include "app/live_map/preferences/map_view_preferences_store.h"
#include "app/live_map/preferences/native_preferences_sync.h"
#include "app/live_map/screen/live_map_tab_builders.h"

LiveMapTabContext BootScreen::_liveMapTabContext()
{
    LiveMapTabContext context;
    context.platformOrigin = QUrl(m_config.platformOrigin());
    context.readSession = gate().sessionReader();
    // A tab serves the account signed in when it was built, and nothing
    // after a change of account, a sign-out or a deletion.
    const int epoch = _accountEpoch;
    QPointer<BootScreen> self(this);
    context.current = [self, epoch] {
        return self && self->_accountEpoch == epoch && self->_ready && !self->_welcome
            && !self->_accountDeleted;
    };
    context.onAuthExpired = [self] {
        if (self)
            self->_onAuthExpired();
    };
    context.openWeb = [self](const QUrl &url) {
        if (self)
            self->_openWebWorkspace(url);
    };
    context.viewStore = &_mapPreferencesStore();
    // Until the workspace's account identity is connected, the profile page
    // says who is signed in.
    LiveMapTabContext verifierContext = context;
    context.verifyAccount
        = [verifierContext] { return verifyMapAccountByProfile(verifierContext); };
    return context;
}

MapViewPreferencesStore &BootScreen::_mapPreferencesStore()
{
    if (!_mapPreferences) {
        // No account sync is bound yet: views stay on this device.
        _mapPreferences = std::make_unique<MapViewPreferencesStore>(
            QUrl(m_config.platformOrigin()),
            [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
            [] { return environmentSupportDirectory(); });
    }
    return *_mapPreferences;
}
