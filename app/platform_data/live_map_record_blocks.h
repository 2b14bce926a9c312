#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace detail::asset {

// Memory for the records of one decoded reply, carved in order from blocks
// that each go when the last record made in them goes. A fleet reply made
// two allocations for every asset, whose cost and scattered memory came to
// a fifth of its decode.
class RecordBlocks
{
public:
    class Block
    {
    public:
        // A reply's first block from the heap, its further ones in huge
        // pages where there are any.
        static Block *make(bool first);
        // Room in the block, or null when it has none left; `alignment` is
        // a power of two.
        void *take(std::size_t bytes, std::size_t alignment);
        bool holds(const void *pointer) const;
        std::size_t room() const { return std::size_t(m_end - m_next); }
        // For every allocation an allocator of the block made, the block's
        // own or the heap's, and for the RecordBlocks while it carves it.
        void retain() { m_users.fetch_add(1, std::memory_order_relaxed); }
        void release();

    private:
        Block() = default;

        std::atomic<std::size_t> m_users {1};
        bool m_mapped = false;
        char *m_next = nullptr;
        char *m_end = nullptr;
    };

    // For std::allocate_shared(): takes from its block, else (a record
    // larger than the room left) from the heap, and keeps the block alive
    // until what it made is gone.
    template<class T> class Allocator
    {
    public:
        using value_type = T;

        explicit Allocator(Block *block)
            : m_block(block)
        { }
        template<class U>
        Allocator(const Allocator<U> &other) // NOLINT: rebinding converts implicitly
            : m_block(other.block())
        { }

        T *allocate(std::size_t count)
        {
            m_block->retain();
            if (void *room = m_block->take(count * sizeof(T), alignof(T)))
                return static_cast<T *>(room);
            return std::allocator<T>().allocate(count);
        }
        void deallocate(T *pointer, std::size_t count)
        {
            if (!m_block->holds(pointer))
                std::allocator<T>().deallocate(pointer, count);
            m_block->release();
        }

        Block *block() const { return m_block; }
        friend bool operator==(const Allocator &a, const Allocator &b)
        {
            return a.m_block == b.m_block;
        }

    private:
        Block *m_block;
    };

    RecordBlocks() = default;
    RecordBlocks(const RecordBlocks &) = delete;
    RecordBlocks &operator=(const RecordBlocks &) = delete;
    ~RecordBlocks();

    // Makes sure the current block has `bytes` left, starting a new one
    // otherwise; the allocators made after it take from that block.
    void reserve(std::size_t bytes);
    template<class T> Allocator<T> allocator() const { return Allocator<T>(m_current); }

private:
    Block *m_current = nullptr;
};

} // namespace detail::asset
