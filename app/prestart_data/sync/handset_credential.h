#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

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

// Without a kiosk binding: none without a token, drain-only for a kiosk's
// or a retiring token, full otherwise. Keychain failures reach the caller.
QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity identity);

// Drains the queue under a retiring credential (the coordinator's drain-only
// run). When the platform wants a new enrolment, every unsent item is
// abandoned with `abandonReason`. Once nothing is left unsent the token is
// deleted and the answer is true; otherwise false.
QCoro::Task<bool> drainRetiringCredential(std::shared_ptr<OfflineCoordinator> coordinator,
                                          QString abandonReason, bool force,
                                          HandsetIdentity identity,
                                          std::shared_ptr<OutboundQueue> queue);
