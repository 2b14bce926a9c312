/*
 * Computes randomized reconnection waits and keeps the attempt count behind them. The count grows
 * with each next() and returns to zero on a message, a long enough connection or a reset.
 */
#include "toolkit/foundation/live_stream_rules.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <utility>

UnitRandom systemUnitRandom()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

std::chrono::milliseconds liveStreamReconnectDelay(int attempt, const UnitRandom &random)
{
    // Attempt 5 gives 96 s; attempt 6 would give 192 s and is cut to 120 s.
    const double seconds = std::min(3.0 * std::pow(2.0, std::clamp(attempt, 0, 10)), 120.0);
    const double unit = random ? random() : QRandomGenerator::global()->generateDouble();
    // Applied after the cap, so the longest waits spread from 96 s up to 144 s.
    const double factor = 0.8 + 0.4 * unit;
    return std::chrono::milliseconds(qint64(std::llround(seconds * factor * 1000.0)));
}

LiveStreamBackoff::LiveStreamBackoff(Delay delay, std::chrono::milliseconds stableAfter)
    : m_delay(std::move(delay))
    , m_stableAfter(stableAfter)
{ }

std::chrono::milliseconds LiveStreamBackoff::next()
{
    return m_delay(m_attempts++);
}

void LiveStreamBackoff::opened()
{
    m_openedAt = std::chrono::steady_clock::now();
}

void LiveStreamBackoff::messageArrived()
{
    m_attempts = 0;
}

void LiveStreamBackoff::lost()
{
    if (m_openedAt && std::chrono::steady_clock::now() - *m_openedAt >= m_stableAfter)
        m_attempts = 0;
    // Cleared so that a failed attempt after this one is not credited with the old opening.
    m_openedAt.reset();
}

void LiveStreamBackoff::reset()
{
    m_attempts = 0;
    m_openedAt.reset();
}
