#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtMessageHandler>

// Keeps the Qt warnings printed while it lives (every message still reaches
// the handler before it). Qt Network reports a reply it was made to end
// twice only by such a warning. One at a time.
class QtWarningRecorder
{
public:
    QtWarningRecorder()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&record);
    }
    ~QtWarningRecorder()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QtWarningRecorder(const QtWarningRecorder &) = delete;
    QtWarningRecorder &operator=(const QtWarningRecorder &) = delete;

    QStringList warnings() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && s_current) {
            const QMutexLocker lock(&s_current->m_mutex);
            s_current->m_warnings.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    inline static QtWarningRecorder *s_current = nullptr;
    inline static QtMessageHandler s_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};
