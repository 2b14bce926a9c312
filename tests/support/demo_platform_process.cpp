/*
 * Runs the demo platform as a child process and learns its address from the first line it prints.
 * start() launches it and waits without blocking the event loop, stop() ends it politely, and the
 * destructor kills whatever is left. startTrusted() prepares the CA first, then hands over to
 * start(). Both report failure through m_error, and m_origin is set only once a start has
 * succeeded.
 */
#include "tests/support/demo_platform_process.h"

#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/certificate_authority.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>

#include <csignal>

#include <sys/prctl.h>

namespace {

const QByteArray kListeningPrefix = QByteArrayLiteral("listening ");

} // namespace

DemoPlatformProcess::~DemoPlatformProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5'000);
}

QString DemoPlatformProcess::executablePath()
{
    return QStringLiteral(CORVESSEN_DEMO_PLATFORM_EXECUTABLE);
}

QCoro::Task<bool> DemoPlatformProcess::start(QString caDirectory, std::chrono::milliseconds limit,
                                             QStringList options)
{
    m_origin.clear();
    m_error.clear();
    // Standard output carries the address line, while standard error is kept apart to explain a
    // failure.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.setProgram(executablePath());
    m_process.setArguments(QStringList {QStringLiteral("--ca-dir"), caDirectory,
                                        QStringLiteral("--port"), QStringLiteral("0")}
                           + options);
    // A test or benchmark killed by a timeout never runs the destructor; the
    // peer must not go on streaming thousands of updates a second to nobody.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The child modifier must be set by now: it runs in the child before the program is executed,
    // and the setting survives that step. The kernel sends the signal when the thread that started
    // the child ends, so that thread must outlive the child's use.
    m_process.start();
    // One deadline spans both phases: with a limit of 20 s, a launch that takes 3 s leaves 17 s
    // for the line.
    const QDeadlineTimer deadline(limit);
    if (m_process.state() == QProcess::Starting)
        co_await waitForSignal(&m_process, &QProcess::started, limit);
    if (m_process.state() != QProcess::Running) {
        m_error = QStringLiteral("demo-platform did not start: ") + m_process.errorString();
        co_return false;
    }
    // A readyRead may bring only part of a line, hence the loop. A complete line is accepted
    // before the process state is looked at.
    while (!m_process.canReadLine()) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("demo-platform printed no listening line: ")
                + QString::fromLocal8Bit(m_process.readAllStandardError());
            co_return false;
        }
        co_await waitForSignal(&m_process, &QIODevice::readyRead, remaining);
    }
    const QByteArray line = m_process.readLine().trimmed();
    const QUrl origin(QString::fromLatin1(line.mid(kListeningPrefix.size())));
    // QUrl::port() is -1 when the address names no port, so this rejects a missing port as well as
    // 0.
    if (!line.startsWith(kListeningPrefix) || !origin.isValid() || origin.port() <= 0) {
        m_error = QStringLiteral("unexpected first line from demo-platform: ")
            + QString::fromLatin1(line);
        co_return false;
    }
    m_origin = origin;
    co_return true;
}

QCoro::Task<std::optional<int>> DemoPlatformProcess::stop(std::chrono::milliseconds limit)
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        co_await waitForSignal(&m_process, &QProcess::finished, limit);
    }
    // A child that dies from the signal itself counts as crashed, so an exit code means it handled
    // SIGTERM and returned. After a timeout the child keeps running until the destructor or
    // another stop().
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return m_process.exitCode();
}

QCoro::Task<bool> DemoPlatformProcess::startTrusted(std::chrono::milliseconds limit,
                                                    QStringList options)
{
    // Uses the directory that is also passed to the child, so both sides work from the same CA.
    CertificateAuthority authority(DemoPlatformFixture::caDirectory());
    if (!authority.ensure()) {
        m_error = authority.errorString();
        co_return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(authority.caCertificate());
    QSslConfiguration::setDefaultConfiguration(tls);
    const bool started
        = co_await start(DemoPlatformFixture::caDirectory(), limit, std::move(options));
    co_return started;
}
