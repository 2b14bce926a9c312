#pragma once

#include <qcoro/qcorotask.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// The `demo-platform` program of this build as a separate process, for tests
// of the program itself and of anything that must talk to another process.
class DemoPlatformProcess
{
public:
    DemoPlatformProcess() = default;
    DemoPlatformProcess(const DemoPlatformProcess &) = delete;
    DemoPlatformProcess &operator=(const DemoPlatformProcess &) = delete;
    // Kills the program if it still runs.
    ~DemoPlatformProcess();

    static QString executablePath();

    // Starts it with "--ca-dir caDirectory --port 0" and `options` and waits
    // for its "listening https://127.0.0.1:PORT" line; false (with
    // errorString()) when it fails to start, exits, or prints no such line
    // within `limit`.
    QCoro::Task<bool> start(QString caDirectory,
                            std::chrono::milliseconds limit = std::chrono::seconds(20),
                            QStringList options = {});
    // Makes the demo CA in DemoPlatformFixture::caDirectory(), trusts it for
    // this process's QtNetwork clients, then starts as above.
    QCoro::Task<bool> startTrusted(std::chrono::milliseconds limit = std::chrono::seconds(20),
                                   QStringList options = {});
    QUrl origin() const { return m_origin; }
    QString errorString() const { return m_error; }

    // Sends SIGTERM and waits; the exit code after a normal exit, nullopt
    // after a crash or when it is still running after `limit`.
    QCoro::Task<std::optional<int>> stop(std::chrono::milliseconds limit = std::chrono::seconds(5));

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QUrl m_origin;
    QString m_error;
};
