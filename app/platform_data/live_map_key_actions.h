#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <string_view>

// How the fleet reply's walk tells an asset's keys: most are foreseen from
// the key before them.
namespace detail {

// Whether two keys that lie in the reply (padded behind it) hold the same
// bytes, told from one or two sixteen-byte reads of each.
inline bool sameReplyKey(const char *known, std::string_view key)
{
#ifdef __SSE2__
    constexpr std::size_t kBlock = sizeof(__m128i);
    if (key.size() > 2 * kBlock)
        return std::string_view(known, key.size()) == key;
    const auto differing = [](const char *a, const char *b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
        return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
    };
    if (key.size() < kBlock)
        return (differing(known, key.data()) & ((1u << key.size()) - 1)) == 0;
    const std::size_t last = key.size() - kBlock;
    return (differing(known, key.data()) | differing(known + last, key.data() + last)) == 0;
#else
    return std::string_view(known, key.size()) == key;
#endif
}

// The actions of the keys met before, each with the key that followed it
// last: a fleet's assets hold much the same members in the same order, and a
// key told by its length first sent the processor down another branch for
// nearly every key, which it seldom foresaw, after a scan for its end. A key
// whose bytes, closing quote included, are those of the key that followed
// the key before it last time takes one compare and one branch that the
// processor foresees; any other is read and told as before, and learnt.
class KeyActions
{
public:
    // Before the first key of an object.
    void restart() { m_last = kStart; }

    // The action of the key whose text starts at `raw`, in the reply, when
    // it is the key foreseen.
    bool foreseen(const char *raw, int &action)
    {
        if (m_last == kLost)
            return false;
        const quint8 next = m_known[m_last].next;
        const Known &known = m_known[next];
        // The reads stay within the padding behind the reply.
        if (known.size >= kLongestForeseen
            || !sameReplyKey(known.text, std::string_view(raw, known.size + 1)))
            return false;
        m_last = next;
        action = known.action;
        return true;
    }

    // `plain`: the key lies in the reply. Keys unescaped into the parser's
    // room are not kept: they are few, and only the reply is known to have
    // room behind every key for the sixteen-byte reads.
    [[gnu::noinline]] int learn(std::string_view key, bool plain, int action)
    {
        quint8 found = plain ? find(key) : kLost;
        if (found == kLost && plain && m_count < kCapacity) {
            found = quint8(m_count++);
            m_known[found] = {key.data(), key.size(), action, kStart};
        }
        if (m_last != kLost && found != kLost)
            m_known[m_last].next = found;
        m_last = found;
        return action;
    }

private:
    // The first entry stands for the start of an object and holds no key.
    static constexpr quint8 kStart = 0;
    // After a key not kept: nothing follows from it.
    static constexpr quint8 kLost = 0xFF;
    // Beyond this many different keys the rest are told as before.
    static constexpr std::size_t kCapacity = 64;
    // Keys as long as this or longer, with their quote beyond the two
    // sixteen-byte reads, are always read: no key a record keeps is.
    static constexpr std::size_t kLongestForeseen = 31;

    struct Known
    {
        const char *text = nullptr;
        // No key's for the start and for entries not yet learnt, whose
        // action is never read.
        std::size_t size = std::string_view::npos;
        int action = 0;
        // The entry of the key that followed last; the start's entry,
        // which no key matches, when none has yet.
        quint8 next = kStart;
    };

    quint8 find(std::string_view key) const
    {
        for (std::size_t at = 1; at < m_count; ++at) {
            if (m_known[at].size == key.size() && sameReplyKey(m_known[at].text, key))
                return quint8(at);
        }
        return kLost;
    }

    std::array<Known, kCapacity> m_known {};
    std::size_t m_count = 1;
    quint8 m_last = kStart;
};

} // namespace detail
