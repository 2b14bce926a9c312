#pragma once

#include "app/auth/session_reader.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_workspace.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// What the boot screen lends the map tabs: the platform, the signed-in
// session and the ways out of the map.
class HistoryBookmarksStore;

struct LiveMapTabContext
{
    QUrl platformOrigin;
    // The web view's session cookie (AuthGate::sessionReader()).
    SessionReader readSession;
    // True while the account the tab was built for is still the signed-in,
    // ready one (no account change, sign-out or deletion since).
    std::function<bool()> current;
    // Returns to the first route and signs in again.
    std::function<void()> onAuthExpired;
    // Opens a platform page in the web workspace.
    std::function<void(const QUrl &url)> openWeb;
    // Proves who is signed in (the account identity of the workspace).
    MapAccountVerifier verifyAccount;
    MapViewPreferencesStore *viewStore = nullptr;
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    // The application's one history bookmarks store.
    HistoryBookmarksStore *bookmarks = nullptr;
    // Native asset control for category and site assignment; none where the
    // account has none.
    MapCategoryRepositoryFactory assetControl;
    // Runs a hit's action of the map's search as the notifications hub does.
    MapSearchActionOpener openSearchAction;
    // Opens an asset's settings page; none where the account has no native
    // asset control.
    std::function<QCoro::Task<>(QUrl settings, std::function<bool()> isCurrent)> openAssetSettings;
    // The history page a map pushes where no history tab can open.
    HistoryPageBuilder historyPage;
    // The answers page a history pushes where no pre-start tab can open.
    PrestartPageBuilder prestartPage;
    LiveMapScreenOptions screen;
};

// A platform client bound to one account and one session through a
// NativeHistorySession of its own: the first session value read is pinned,
// and a later read of another value (or of any value once `current` turns
// false) fails with "Your account changed. Reopen this history tab.". With
// `expectedSession`, reading any other value fails with "Your account
// changed. Reopen the map.". The caller owns and closes it.
std::unique_ptr<LiveMapApi> createPinnedLiveMapApi(const LiveMapTabContext &context,
                                                   std::optional<QString> expectedSession
                                                   = std::nullopt);

// The inputs of a map tab for `request` (none: the plain live map).
LiveMapWorkspaceInputs liveMapInputs(const LiveMapTabContext &context,
                                     const std::optional<NativeMapTabRequest> &request,
                                     std::function<void()> onExit);

// Proves who is signed in through the platform's profile page, for
// platforms without an account identity endpoint: the scope of the session
// read first, which must still be the session when the answer arrives.
// Fails with "Sign in to sync your map settings." without a session,
// "Invalid map preferences account." for an unusable id and "Your account
// changed. Reopen the map." when the session changed meanwhile.
QCoro::Task<MapViewScope> verifyMapAccountByProfile(LiveMapTabContext context);

// The shell's builders of map tabs: the plain live map and the map for a
// request, each with the enclosing tab's back action as its way out. The
// context is taken afresh for every tab, so that each binds the account
// signed in when it was built.
NativeMapTabBuilders liveMapTabBuilders(std::function<LiveMapTabContext()> context);
