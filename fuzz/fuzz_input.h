#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// One fuzzer input cut into the pieces a target needs: leading lines for
// short arguments (a selector, a content type, an origin) and the rest as the
// document, so that a corpus file stays readable text.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_rest(reinterpret_cast<const char *>(data), qsizetype(size))
    { }

    // The text up to the next line break (dropped), or all that is left.
    QByteArray takeLine()
    {
        const qsizetype end = m_rest.indexOf('\n');
        const QByteArray line = end < 0 ? m_rest : m_rest.left(end);
        m_rest = end < 0 ? QByteArray() : m_rest.mid(end + 1);
        return line;
    }
    QString takeTextLine() { return QString::fromUtf8(takeLine()); }

    // The first byte (0 when there is none).
    quint8 takeByte()
    {
        if (m_rest.isEmpty())
            return 0;
        const auto byte = quint8(m_rest.at(0));
        m_rest.remove(0, 1);
        return byte;
    }

    const QByteArray &rest() const { return m_rest; }
    QString restText() const { return QString::fromUtf8(m_rest); }

private:
    QByteArray m_rest;
};

// A broken property: abort, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            qFatal("fuzz check failed: %s (%s:%d)", #condition, __FILE__, __LINE__);               \
        }                                                                                          \
    } while (false)
