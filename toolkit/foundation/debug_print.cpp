/*
 * Writes log lines to standard error through one process-wide queue with a byte budget per burst.
 * Each print queues its line and drains what the budget allows. Once that is used up, a timer
 * drains the rest after the pause.
 */
#include "toolkit/foundation/debug_print.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQueue>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qsizetype kBurstBudget = 12 * 1024;
constexpr int kPauseMs = 1000;

class ThrottledPrinter
{
public:
    void print(const QString &message)
    {
        m_queue.enqueue(message.toUtf8() + '\n');
        drain();
    }

private:
    void drain()
    {
        if (m_clock.isValid() && m_clock.elapsed() >= kPauseMs) {
            m_budgetUsed = 0;
            m_clock.invalidate();
        }
        // The budget is tested before a line is taken, so lines go out whole: with 12,000 of
        // 12,288 bytes used, a 1,000-byte line is still written.
        while (!m_queue.isEmpty() && m_budgetUsed < kBurstBudget) {
            const QByteArray line = m_queue.dequeue();
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            m_budgetUsed += line.size();
        }
        std::fflush(stderr);
        if (m_budgetUsed < kBurstBudget)
            return;
        // The pause counts from when the budget ran out; later prints must not restart it.
        if (!m_clock.isValid())
            m_clock.start();
        if (!m_queue.isEmpty() && !m_drainScheduled && QCoreApplication::instance()) {
            m_drainScheduled = true;
            QTimer::singleShot(kPauseMs, QCoreApplication::instance(), [this] {
                m_drainScheduled = false;
                drain();
            });
        }
    }

    QQueue<QByteArray> m_queue;
    qsizetype m_budgetUsed = 0;
    QElapsedTimer m_clock;
    bool m_drainScheduled = false;
};

} // namespace

void debugPrint(const QLoggingCategory &category, const QString &message)
{
    if (!category.isInfoEnabled())
        return;
    static ThrottledPrinter printer;
    printer.print(message);
}
