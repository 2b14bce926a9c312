#pragma once

#include "app/prestart_data/store/queue_rows.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CorvessenApi;
class OutboundQueue;

// Sends what the upload queue holds: submissions first, then the photos of
// uploaded ones against the answer ids their replies named, then sign-outs;
// at most 40 items a pass, one at a time. A failure is recorded on its item
// (retried later, or dead-lettered), and a pass stops at once when the
// platform wants the handset enrolled again. An item that cannot be read is
// dead-lettered, never left to block the queue.
//
// One pass runs at a time per queue: a pass asked for while another runs
// answers that one's report. The platform keys submissions by "client_uuid"
// and photos by "photo_uuid", so a crash between an upload and its mark only
// makes the next pass send the item again.
class QueueDrain
{
public:
    static constexpr int kBudget = 40;

    // Only photo files under `photosFolder` are read, sent and deleted.
    QueueDrain(std::shared_ptr<CorvessenApi> api, std::shared_ptr<OutboundQueue> queue,
               QString photosFolder);

    // Items are due by `now`, and failures rescheduled from it. Errors of
    // the queue database reach the caller.
    QCoro::Task<DrainReport> run(QDateTime now) const;

private:
    std::shared_ptr<CorvessenApi> m_api;
    std::shared_ptr<OutboundQueue> m_queue;
    QString m_photosFolder;
    // The first pass deletes the files of photos uploaded just before a
    // crash.
    std::shared_ptr<bool> m_leftoversCleared = std::make_shared<bool>(false);
};
