/*
 * Tracks which online checklists are open and settles queued online submissions that still lack a
 * receipt. A pass reads the unconfirmed rows once, skips those open on screen, looks the others up
 * one after another, and stores the receipt or, after a waiting time, gives the row up. The open
 * set is one per process, shared by the static OnlineChecklists calls and the pass.
 */
#include "app/prestart/online/online_receipts.h"

#include "app/prestart_data/store/outbound_queue.h"

#include <QJsonDocument>

namespace {

QSet<QString> &openChecklists()
{
    static QSet<QString> open;
    return open;
}

// The shared pointers are taken by value, so both objects outlive the suspensions even if the
// reconciler is gone. The time is fixed for the whole pass.
QCoro::Task<> reconcile(std::shared_ptr<OnlinePrestartApi> api,
                        std::shared_ptr<OutboundQueue> queue, QDateTime now)
{
    const QList<QueuedSubmission> rows = queue->unconfirmedOnlineSubmissions().mid(0, 20);
    for (const QueuedSubmission &row : rows) {
        // Asked as each row's turn comes, since a checklist may open during an earlier look-up.
        if (OnlineChecklists::isOpen(row.clientUuid))
            continue;
        const QJsonDocument payload = QJsonDocument::fromJson(row.payloadJson.toUtf8());
        const QJsonValue identity = payload.object().value(QStringLiteral("identity"));
        // Skipped rather than ending the pass: a payload that cannot be read
        // now never will be, and would hold up every later row for good.
        if (!payload.isObject() || !identity.isObject())
            continue;
        std::optional<OnlinePrestartSubmission> receipt;
        try {
            receipt = co_await api->lookup(row.clientUuid, identity.toObject());
        } catch (const OnlinePrestartException &error) {
            // Only "not known" is about this row; any other failure (no
            // connection, a refusal, a server fault) would meet the rest
            // too, which wait for the next pass.
            if (error.statusCode != 404)
                co_return;
            // A row staged 599 s before the pass still waits; at 600 s it is rejected.
            if (row.createdAt.secsTo(now) >= 600)
                queue->markOnlineRejected(row.clientUuid, OnlineReceiptReconciler::kNeverArrived);
            continue;
        }
        // A receipt that names another asset or UUID is not stored, and the row stays as it was.
        if (receipt->state.assetId == row.assetId && receipt->clientUuid == row.clientUuid)
            storeOnlineReceipt(*queue, *receipt);
    }
}

} // namespace

QMap<qint64, qint64> onlineAnswerMap(const OnlinePrestartSubmission &receipt)
{
    QMap<qint64, qint64> map;
    for (const OnlinePrestartAnswer &answer : receipt.answers) {
        // Question id 12 gives key 12, and index 2 without a question id gives -3. The complement
        // of a non-negative index is negative, so it cannot meet a positive question id.
        if (answer.questionId)
            map.insert(*answer.questionId, answer.answerId);
        else if (answer.answerIndex)
            map.insert(~*answer.answerIndex, answer.answerId);
    }
    return map;
}

void storeOnlineReceipt(OutboundQueue &queue, const OnlinePrestartSubmission &receipt)
{
    queue.markOnlineUploaded(receipt.clientUuid, onlineAnswerMap(receipt), receipt.id,
                             receipt.outcome);
}

void OnlineChecklists::opened(const QString &clientUuid)
{
    openChecklists().insert(clientUuid);
}

void OnlineChecklists::closed(const QString &clientUuid)
{
    openChecklists().remove(clientUuid);
}

bool OnlineChecklists::isOpen(const QString &clientUuid)
{
    return openChecklists().contains(clientUuid);
}

OnlineReceiptReconciler::OnlineReceiptReconciler(std::shared_ptr<OnlinePrestartApi> api,
                                                 std::shared_ptr<OutboundQueue> queue,
                                                 std::function<QDateTime()> now)
    : m_api(std::move(api))
    , m_queue(std::move(queue))
    , m_now(std::move(now))
{ }

QCoro::Task<> OnlineReceiptReconciler::run() const
{
    return reconcile(m_api, m_queue, m_now());
}
