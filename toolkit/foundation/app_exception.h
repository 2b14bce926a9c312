#pragma once

#include <QString>

#include <exception>
#include <utility>

// Base of every exception the system throws on purpose. It carries the
// sentence a screen may show to the user as it stands.
class AppException : public std::exception
{
public:
    explicit AppException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
