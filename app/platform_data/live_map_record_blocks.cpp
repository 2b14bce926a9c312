#include "app/platform_data/live_map_record_blocks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace detail::asset {

namespace {

// A reply's first block: a few hundred records, large enough that blocks
// cost nothing beside them, small enough that a few records a reply leaves
// behind keep little.
constexpr std::size_t kBlockBytes = 256 * 1024;
// Its further blocks: a couple of thousand records, one huge page each. A
// fleet of 100,000 assets writes ~100 MB of records into fresh memory, whose
// 4 KiB pages took a page fault for every few records, a seventh of its
// decode. Where huge pages are off, a block's pages come as they are
// written, as the first block's do.
constexpr std::size_t kHugeBlockBytes = std::size_t(2) << 20;

// How far ahead of the record being made its block is fetched: a few
// records, whose memory otherwise comes cold from memory line by line as a
// decoder writes it, the reply's walk having pushed it out of the caches.
constexpr std::size_t kFetchAhead = 2048;
constexpr std::size_t kLine = 64;

// A mapping of a huge block's size aligned to it, so that it can be one
// huge page; null where there is none.
void *mapHugeBlock()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    void *mapped = mmap(nullptr, 2 * kHugeBlockBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t block = (start + kHugeBlockBytes - 1) & ~(kHugeBlockBytes - 1);
    if (block > start)
        munmap(mapped, block - start);
    if (const std::uintptr_t after = start + kHugeBlockBytes - block)
        munmap(reinterpret_cast<void *>(block + kHugeBlockBytes), after);
    madvise(reinterpret_cast<void *>(block), kHugeBlockBytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(block);
#else
    return nullptr;
#endif
}

void unmapHugeBlock(void *block)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    munmap(block, kHugeBlockBytes);
#else
    static_cast<void>(block);
#endif
}

} // namespace

RecordBlocks::Block *RecordBlocks::Block::make(bool first)
{
    void *memory = first ? nullptr : mapHugeBlock();
    const bool mapped = memory != nullptr;
    const std::size_t bytes = mapped ? kHugeBlockBytes : kBlockBytes;
    if (!mapped)
        memory = ::operator new(bytes);
    auto *block = new (memory) Block;
    block->m_mapped = mapped;
    block->m_next = static_cast<char *>(memory) + sizeof(Block);
    block->m_end = static_cast<char *>(memory) + bytes;
    return block;
}

void *RecordBlocks::Block::take(std::size_t bytes, std::size_t alignment)
{
    // Alignments are powers of two: a mask, where the remainder took two
    // divisions for every record.
    const auto at = reinterpret_cast<std::uintptr_t>(m_next);
    const std::size_t skip = (0 - at) & (alignment - 1);
    if (skip + bytes > room())
        return nullptr;
    char *taken = m_next + skip;
    m_next = taken + bytes;
    const char *ahead = std::min(taken + kFetchAhead, m_end);
    const char *until = std::min(m_next + kFetchAhead, m_end);
    for (; ahead < until; ahead += kLine)
        __builtin_prefetch(ahead, 1);
    return taken;
}

bool RecordBlocks::Block::holds(const void *pointer) const
{
    const auto *first = reinterpret_cast<const char *>(this);
    return std::less_equal<const void *>()(first, pointer)
        && std::less<const void *>()(pointer, m_end);
}

void RecordBlocks::Block::release()
{
    if (m_users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const bool mapped = m_mapped;
    void *memory = this;
    this->~Block();
    if (mapped) {
        unmapHugeBlock(memory);
        return;
    }
    ::operator delete(memory);
}

RecordBlocks::~RecordBlocks()
{
    if (m_current)
        m_current->release();
}

void RecordBlocks::reserve(std::size_t bytes)
{
    if (m_current && m_current->room() >= bytes)
        return;
    const bool first = !m_current;
    if (m_current)
        m_current->release();
    m_current = Block::make(first);
}

} // namespace detail::asset
