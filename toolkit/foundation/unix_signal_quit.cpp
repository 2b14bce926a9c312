/*
 * Carries a Unix signal into the event loop through a socket pair: the handler writes one byte to
 * one end, and a notifier on the other wakes the loop, which quits the application. The pair is
 * static because a signal handler is given no object to find it by.
 */
#include "toolkit/foundation/unix_signal_quit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read by the event loop: the only thing a
// handler may safely do is write() to a descriptor.
int s_signalPipe[2] = {-1, -1};

} // namespace

UnixSignalQuit::UnixSignalQuit(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalQuit::onSignalPending);

    struct sigaction action = {};
    action.sa_handler = &UnixSignalQuit::handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

UnixSignalQuit::~UnixSignalQuit()
{
    // The default actions return before the descriptors close, so that the handler does not write
    // to a closed or reused one.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    for (int &fd : s_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void UnixSignalQuit::handleSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(s_signalPipe[0], &byte, 1);
}

void UnixSignalQuit::onSignalPending()
{
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(s_signalPipe[1], &byte, 1);
    QCoreApplication::quit();
}
