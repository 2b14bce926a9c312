#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace detail {

// Moves what `device` holds now to the end of `body`, in a buffer with room
// behind it for the bytes that simdjson reads past the end, so that decoding
// needs no copy; `expected`, when known, is the whole body's size.
void appendReplyBody(QIODevice &device, QByteArray &body, qint64 expected = 0);
// `body` once whole: the room that growing it left beyond the padding goes,
// since the records decoded from a reply keep it.
void finishReplyBody(QByteArray &body);

} // namespace detail
