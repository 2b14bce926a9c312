#pragma once

#include "tools/demo_platform/demo_response.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class DemoState;
class Router;
struct DemoAccount;

// The platform's side of kiosk PINs: the operators of the handset snapshot
// ("operators" with their password hashes for the assets a screen checks
// itself, "online_operators" without them for the assets the platform
// checks), "/api/v1/prestart/online/assets/<id>/pin-signin/", and the PIN
// passes ("pin_session") that PIN-mode calls of the online pre-start API
// carry. PINs are checked against the stored hashes only and never kept,
// logged or echoed. Reached as DemoState::feature<DemoKioskPins>().
//
// The fixture's PINs, for tests: 201 Ana Lopez "2580", 202 Ben Carter
// "135790", 203 Chris Ng "123456789012", 204 Dana Ortiz "864209" (locked by
// the platform), 205 Eli Brooks and 206 Fay Dunn both "111222". All may sign
// in for the account's first online-only asset (checked by the platform) and
// for its first offline asset (checked on the screen); Eli and Fay also for
// its second offline asset.
struct DemoKioskPins
{
    static constexpr int kFailureLimit = 5;
    static constexpr std::chrono::seconds kFailureWindow {300};
    static constexpr std::chrono::seconds kCoolDown {60};

    // --- Switches for tests ---
    // Statuses the next "pin-signin/" requests answer instead, one each.
    QList<int> failNext;
    // Every PIN check answers "pin_locked".
    bool pinLocked = false;
    // Every PIN check answers "screen_locked".
    bool screenLocked = false;
    // "pin-signin/" answers 404, as an older platform does.
    bool notFound = false;
    // How long a PIN pass lasts; expireSessions() ends the current ones.
    std::chrono::seconds sessionLifetime {std::chrono::hours(8)};

    // --- What happened ---
    // PIN checks made, and those that found the operator.
    int checks = 0;
    int accepted = 0;

    struct Pass
    {
        qint64 operatorId = 0;
        qint64 assetId = 0;
        QDateTime expires;
    };
    QHash<QString, Pass> passes;
    // Wrong PINs per handset token and asset, and the cool-downs they set.
    QHash<QString, QList<QDateTime>> failures;
    QHash<QString, QDateTime> coolingUntil;

    void expireSessions();
};

// The snapshot's "operators" and "online_operators" for the account.
QJsonArray demoKioskOperators(DemoState &state, const DemoAccount &account);
QJsonArray demoOnlineOperators(DemoState &state, const DemoAccount &account);

// The name of a fixture operator.
std::optional<QString> demoKioskOperatorName(qint64 websiteUserId);

// How a PIN-mode identity is proved for `assetId`: by its "pin" (a check
// that counts towards the handset's limit; a new pass then goes into `reply`
// as "pin_session") or by a live "pin_session" of the same operator and
// asset. None when it is proved or the identity is the
// signed-in user's, else the refusal to answer.
std::optional<DemoResponse> demoKioskPinRefusal(DemoState &state, const QString &handsetToken,
                                                qint64 assetId, const QJsonObject &identity,
                                                QJsonObject *reply = nullptr);
// The same for the "X-Prestart-Pin-Session" header of history calls.
std::optional<DemoResponse> demoKioskPassRefusal(DemoState &state, qint64 assetId,
                                                 qint64 operatorId, const QString &pass);

void registerKioskPinRoutes(Router &router, DemoState &state);
