#pragma once

#include <QHash>
#include <QString>

#include <optional>

class DemoState;
class Router;

// The platform's kiosk screens: the provisioning a kiosk token is exchanged
// for once ("/kiosk/<token>/provision/"), the screen's state
// ("/kiosk/state/", with the token as the "cv_kiosk" cookie) and its start
// page ("/kiosk/<token>/"). Any token of 40 or more letters, digits, "_" or
// "-" names a screen. Reached as DemoState::feature<DemoKiosk>().
struct DemoKiosk
{
    // --- Switches for tests ---
    // The screen was unbound: the state and the start page answer 410, a
    // provision too.
    bool revoked = false;
    // A provision answers this status instead.
    std::optional<int> provisionStatus;
    // The screen has no offline API credential.
    bool withoutHandset = false;
    std::optional<qint64> assetId = 1001;
    bool offlineEnabled = true;
    // The account whose fleet a screen's handset credential syncs.
    qint64 account = 101;

    // --- What happened ---
    int provisionRequests = 0;
    int stateRequests = 0;
    // Kiosk token -> the handset token "<row>.<secret>" its provisioning
    // hands out, the same for every provision of that screen.
    QHash<QString, QString> handsetTokens;
    qint64 nextRow = 301;
};

void registerKioskRoutes(Router &router, DemoState &state);
