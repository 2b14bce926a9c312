#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HandsetIdentity;
class OfflineCoordinator;
class OutboundQueue;

// How the stored handset credential may be used.
enum class HandsetUse {
    // No token: not enrolled.
    none,
    // A kiosk screen's token, or one being retired: it may only send what
    // it queued.
    drainOnly,
    full,
};

// Two tokens of one credential: a handset token "<row>.<secret>" begins
// with its credential's row on the platform; the first token has one and
// both rows match.
bool sameCredentialRow(const QString &a, const QString &b);

// How the stored credential may be used beside a kiosk binding. Bound, a
// screen's provisioned token (an empty one counts as none) takes the place
// of no token, of itself and of an earlier token of the same kiosk row, and
// is then stored as the kiosk's; any other stored token may only drain. Not
// bound: none without a token, drain-only for a kiosk's or a retiring
// token, full otherwise. Keychain failures reach the caller.
QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity identity,
                                                   bool kioskBound = false,
                                                   std::optional<QString> provisionedToken = {});

// Drains the queue under a retiring credential (the coordinator's drain-only
// run). When the platform wants a new enrolment, every unsent item is
// abandoned with `abandonReason`. Once nothing is left unsent the token is
// deleted and the answer is true; otherwise false.
QCoro::Task<bool> drainRetiringCredential(std::shared_ptr<OfflineCoordinator> coordinator,
                                          QString abandonReason, bool force,
                                          HandsetIdentity identity,
                                          std::shared_ptr<OutboundQueue> queue);
// Deletes the credential and its marks unless unsent work is left; true
// when it did.
QCoro::Task<bool> retireDrainedCredential(bool unsentWorkLeft, HandsetIdentity identity);
