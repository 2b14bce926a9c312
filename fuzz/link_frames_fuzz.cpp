// The single-instance socket's frames: however the bytes are cut, the same
// payloads come out, none beyond the cap, and they frame back to themselves.

#include "fuzz/fuzz_input.h"
#include "platform/deep_links/link_frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 cut = input.takeByte();
    const QByteArray &bytes = input.rest();

    LinkFrameReader whole;
    const QList<QByteArray> payloads = whole.feed(bytes);

    LinkFrameReader pieces;
    QList<QByteArray> piecePayloads;
    const qsizetype step = qMax<qsizetype>(1, cut);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        piecePayloads
            += pieces.feed(QByteArrayView(bytes).sliced(at, qMin(step, bytes.size() - at)));
    FUZZ_CHECK(piecePayloads == payloads);
    FUZZ_CHECK(pieces.failed() == whole.failed());

    QByteArray reframed;
    for (const QByteArray &payload : payloads) {
        FUZZ_CHECK(payload.size() <= LinkFrameReader::kMaxFrameSize);
        reframed += LinkFrameReader::frame(payload);
    }
    LinkFrameReader again;
    FUZZ_CHECK(again.feed(reframed) == payloads);
    FUZZ_CHECK(!again.failed());
    return 0;
}
