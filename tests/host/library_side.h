#pragma once

#include "tests/support/async.h"
#include "toolkit/engine/method_channel.h"

#include <QList>
#include <QVariant>

#include <memory>

// The library's end of a host channel in a test: calls the host as the
// library would, and records what the host sends, answering with `answer`.
class LibrarySide
{
public:
    LibrarySide(const QString &channelName, UiEngine &engine)
        : m_channel(
            std::make_unique<MethodChannel>(channelName, MethodChannel::Side::Library, &engine))
        , m_received(std::make_shared<QList<MethodCall>>())
    {
        m_channel->setMethodCallHandler([received = m_received](MethodCall call) {
            received->append(call);
            return answerNull();
        });
    }

    // Calls the host and waits for its answer; host errors are rethrown.
    QVariant call(const QString &method, const QVariant &arguments = {}) const
    {
        return awaitTask(m_channel->invokeMethod(method, arguments));
    }

    const QList<MethodCall> &received() const { return *m_received; }
    void clear() { m_received->clear(); }

    // The arguments of every received call of `method`, in order.
    QVariantList argumentsOf(const QString &method) const
    {
        QVariantList found;
        for (const MethodCall &call : *m_received) {
            if (call.method == method)
                found.append(call.arguments);
        }
        return found;
    }

    // Waits until `count` calls of `method` have arrived.
    bool waitFor(const QString &method, qsizetype count = 1) const
    {
        return awaitCondition(
            [this, method, count] { return argumentsOf(method).size() >= count; });
    }

    // Lets every delivery already queued arrive (host calls are not awaited).
    static void settle() { awaitTask(QCoro::sleepFor(std::chrono::milliseconds(50))); }

private:
    static QCoro::Task<QVariant> answerNull() { co_return QVariant(); }

    std::unique_ptr<MethodChannel> m_channel;
    std::shared_ptr<QList<MethodCall>> m_received;
};
