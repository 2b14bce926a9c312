#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

// The body cap of one platform reply, the one way every platform client
// bounds what it keeps: a reply whose head declares a Content-Length over
// `maxBytes`, or whose body grows past it while it streams, is reported to
// `exceeded`, once, before more of it is kept; the caller then ends the
// reply. `received` counts the body bytes so far: those read out of the
// reply and those it still holds. Without a cap it watches nothing. The
// watch ends with this object.
class PlatformReplyCap
{
public:
    PlatformReplyCap(QNetworkReply *reply, std::optional<qint64> maxBytes,
                     std::function<qint64()> received, std::function<void()> exceeded);
    ~PlatformReplyCap();
    PlatformReplyCap(const PlatformReplyCap &) = delete;
    PlatformReplyCap &operator=(const PlatformReplyCap &) = delete;

private:
    QMetaObject::Connection m_head;
    QMetaObject::Connection m_piece;
};

// How a capped wait for a reply ended.
enum class CappedReplyEnd { finished, timedOut, tooLarge };

// Waits for `reply` within `limit` with its body capped at `maxBytes`, for a
// reader that reads the body out once the reply has finished: a reply that
// declares or brings more is aborted and ends as `tooLarge`, one still
// running at the limit is aborted and ends as `timedOut`.
QCoro::Task<CappedReplyEnd> waitForCappedReply(QNetworkReply *reply,
                                               std::chrono::milliseconds limit, qint64 maxBytes);
