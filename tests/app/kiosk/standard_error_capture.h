#pragma once

#include <QDir>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Everything the process writes to standard error while it lives: the app's
// log lines, Qt's messages and the web engine's.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/kiosk-log-XXXXXX"));
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }

    ~StandardErrorCapture() { restore(); }

    QByteArray finish()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

    QString path() const { return m_file.fileName(); }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
