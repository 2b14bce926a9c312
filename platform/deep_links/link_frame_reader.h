#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Frames of the single-instance socket: a 4-byte big-endian length, then that
// many bytes of payload. A frame longer than the cap poisons the stream: the
// reader stops and the connection is to be dropped.
class LinkFrameReader
{
public:
    static constexpr qsizetype kMaxFrameSize = 64 * 1024;

    // Appends bytes and returns the payloads now complete.
    QList<QByteArray> feed(QByteArrayView bytes);
    bool failed() const { return m_failed; }

    static QByteArray frame(const QByteArray &payload);

private:
    QByteArray m_buffer;
    bool m_failed = false;
};
