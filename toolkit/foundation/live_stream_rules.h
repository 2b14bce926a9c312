#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

// What every live platform stream (a WebSocket the platform pushes changes
// over) is held to, whichever screen follows it.

// A message or a frame larger than this ends the stream. Qt's own default
// lets a peer send about 2 GiB, all of it kept in memory.
inline constexpr qint64 kLiveStreamMaxMessageBytes = 4 * 1024 * 1024;

// Puts the cap on a QWebSocket before it opens (a template, so that this
// layer needs no WebSocket library of its own).
template<class WebSocket> void limitLiveStreamMessages(WebSocket &socket)
{
    socket.setMaxAllowedIncomingMessageSize(quint64(kLiveStreamMaxMessageBytes));
    socket.setMaxAllowedIncomingFrameSize(quint64(kLiveStreamMaxMessageBytes));
}

// A random number in [0, 1); the system's generator when none is given.
using UnitRandom = std::function<double()>;
UnitRandom systemUnitRandom();

// The wait before reconnection attempt `attempt` (the first is 0): 3 s
// doubling up to 120 s, each within 20 % either side, so that the clients a
// platform restart cut off together do not all come back together.
std::chrono::milliseconds liveStreamReconnectDelay(int attempt, const UnitRandom &random = {});

// The count behind one stream's reconnection waits. It starts again only once
// the stream has proved itself, by a message or by staying open for
// `stableAfter`: a balancer that accepts the upgrade and drops it at once
// must not have every client back within a second, each fetching what the
// stream follows.
class LiveStreamBackoff
{
public:
    using Delay = std::function<std::chrono::milliseconds(int attempt)>;

    LiveStreamBackoff(Delay delay, std::chrono::milliseconds stableAfter);

    // The wait before the next attempt, which this counts.
    std::chrono::milliseconds next();
    // The stream opened.
    void opened();
    // A message arrived: the stream works.
    void messageArrived();
    // The stream ended; one that stayed open a while counts as having worked.
    void lost();
    // A new start (a refresh, another scope): no attempt so far.
    void reset();

private:
    Delay m_delay;
    std::chrono::milliseconds m_stableAfter;
    int m_attempts = 0;
    std::optional<std::chrono::steady_clock::time_point> m_openedAt;
};
