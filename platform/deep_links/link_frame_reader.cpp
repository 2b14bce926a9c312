/*
 * Cuts a byte stream into length-prefixed payloads, keeping an incomplete frame buffered until
 * later feed() calls finish it.
 */
#include "platform/deep_links/link_frame_reader.h"

#include <QtEndian>

namespace {

constexpr qsizetype kHeaderSize = 4;

} // namespace

QList<QByteArray> LinkFrameReader::feed(QByteArrayView bytes)
{
    QList<QByteArray> payloads;
    if (m_failed)
        return payloads;
    m_buffer.append(bytes);
    while (m_buffer.size() >= kHeaderSize) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        // Judged on the header alone, before the payload is waited for. Payloads completed earlier
        // in the same call are still returned.
        if (length > kMaxFrameSize) {
            m_failed = true;
            m_buffer.clear();
            return payloads;
        }
        // A 10-byte payload needs 14 bytes here; with 13 the header stays buffered and is read
        // again next time.
        if (m_buffer.size() < kHeaderSize + qsizetype(length))
            break;
        payloads.append(m_buffer.mid(kHeaderSize, length));
        m_buffer.remove(0, kHeaderSize + length);
    }
    return payloads;
}

QByteArray LinkFrameReader::frame(const QByteArray &payload)
{
    QByteArray framed(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), framed.data());
    return framed + payload;
}
