#pragma once

#include "app/prestart/online/online_prestart_api.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class OutboundQueue;

// The receipt's answers keyed as the queue keeps them: the question id, or
// the complement of the answer's index (index 0 is -1) for an answer
// without one; an answer with neither is left out, a later one wins.
QMap<qint64, qint64> onlineAnswerMap(const OnlinePrestartSubmission &receipt);

// The staged online submission becomes the uploaded record of the receipt.
void storeOnlineReceipt(OutboundQueue &queue, const OnlinePrestartSubmission &receipt);

// The client UUIDs of the online checklists open on screen, which settle
// their own submissions: the reconciliation leaves them alone.
class OnlineChecklists
{
public:
    static void opened(const QString &clientUuid);
    static void closed(const QString &clientUuid);
    static bool isOpen(const QString &clientUuid);
};

// Settles staged online submissions whose receipt never arrived: looks each
// up on the platform, stores the receipt it has, and gives one up as
// rejected when the platform still does not know it 600 s after it was
// staged. A pass takes the 20 oldest rows; it ends early only when the
// platform cannot be asked (no connection, 408, 429, 5xx). A row that
// cannot be read, or that another refusal answers, stays for a later pass.
class OnlineReceiptReconciler
{
public:
    static inline const QString kNeverArrived = QStringLiteral(
        "This pre-start never reached Corvessen, so the machine wasn't released. Do another when "
        "you need it.");

    OnlineReceiptReconciler(std::shared_ptr<OnlinePrestartApi> api,
                            std::shared_ptr<OutboundQueue> queue,
                            std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc);

    // Queue failures reach the caller; look-up failures never do.
    QCoro::Task<> run() const;

private:
    std::shared_ptr<OnlinePrestartApi> m_api;
    std::shared_ptr<OutboundQueue> m_queue;
    std::function<QDateTime()> m_now;
};
