#include "app/platform_data/live_map_record_blocks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>

namespace detail::asset {

namespace {

// A few hundred records: large enough that blocks cost nothing beside
// them, small enough that a few records a reply leaves behind keep little.
constexpr std::size_t kBlockBytes = 256 * 1024;

// How far ahead of the record being made its block is fetched: a few
// records, whose memory otherwise comes cold from memory line by line as a
// decoder writes it, the reply's walk having pushed it out of the caches.
constexpr std::size_t kFetchAhead = 2048;
constexpr std::size_t kLine = 64;

} // namespace

RecordBlocks::Block *RecordBlocks::Block::make()
{
    void *memory = ::operator new(kBlockBytes);
    auto *block = new (memory) Block;
    block->m_next = static_cast<char *>(memory) + sizeof(Block);
    block->m_end = static_cast<char *>(memory) + kBlockBytes;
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
    this->~Block();
    ::operator delete(static_cast<void *>(this));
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
    if (m_current)
        m_current->release();
    m_current = Block::make();
}

} // namespace detail::asset
