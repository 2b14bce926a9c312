#include "app/platform_data/live_map_reply_body.h"

#include <QIODevice>

#include <simdjson.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>

namespace {

constexpr qsizetype kPadding = simdjson::SIMDJSON_PADDING;

// Below this a reply's buffer may lie in the heap among other memory
// (glibc's largest threshold for a mapping of its own), where huge pages
// would outlive it.
constexpr qsizetype kHugePageReply = qsizetype(32) << 20;

// Asks for huge pages under the whole 2 MiB pages of a large reply's
// buffer: a fleet of 100,000 assets, ~100 MB, otherwise takes a page fault
// for every 4 KiB as it arrives and a TLB miss for nearly every record that
// the passes after the decode read. Where transparent huge pages are off
// or unknown, nothing changes.
void adviseHugePages(QByteArray &body)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (body.capacity() < kHugePageReply)
        return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(body.capacity())) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(body);
#endif
}

} // namespace

namespace detail {

void appendReplyBody(QIODevice &device, QByteArray &body, qint64 expected)
{
    // Whatever arrives meanwhile is read too.
    for (qint64 size = device.bytesAvailable(); size > 0; size = device.bytesAvailable()) {
        const qsizetype at = body.size();
        const qsizetype wanted = at + qsizetype(size) + kPadding;
        if (body.capacity() < wanted) {
            body.reserve(std::max({wanted, qsizetype(expected) + kPadding, body.capacity() * 2}));
            adviseHugePages(body);
        }
        body.resize(at + qsizetype(size));
        const qint64 read = device.read(body.data() + at, size);
        body.resize(at + qsizetype(std::max<qint64>(read, 0)));
        if (read <= 0)
            break;
    }
    if (body.capacity() < body.size() + kPadding)
        body.reserve(body.size() + kPadding);
}

void finishReplyBody(QByteArray &body)
{
    if (body.capacity() - body.size() <= kPadding + body.size() / 16)
        return;
    QByteArray tight;
    tight.reserve(body.size() + kPadding);
    adviseHugePages(tight);
    tight.append(body);
    body = std::move(tight);
}

} // namespace detail
