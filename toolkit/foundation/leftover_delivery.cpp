/*
 * Runs three rounds of pending events, sending deferred deletions explicitly because
 * processEvents() alone leaves them queued outside an event loop.
 */
#include "toolkit/foundation/leftover_delivery.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

void deliverLeftovers()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
