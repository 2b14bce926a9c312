/*
 * Turns texts into one long byte buffer and answers substring queries by scanning that buffer.
 * Adding a text appends its encoded units and a zero byte, records where the next text would
 * start, and counts the bytes by value. A query goes through the same encoding, the counts pick
 * the byte to scan for, and byte offsets of hits are mapped back to text indexes through the
 * recorded starts. The buffer, the starts and the counts must therefore grow together.
 */
#include "app/history/data_list/history_search_texts.h"

#include <algorithm>
#include <cstring>

namespace {

// Each half of a surrogate pair is encoded alone in three bytes, so this is not strict UTF-8 for
// such text. For example, unit 0xE9 becomes 0xC3 0xA9.
void append(std::string &bytes, char16_t unit)
{
    if (unit < 0x80) {
        bytes += char(unit);
        return;
    }
    if (unit < 0x800) {
        bytes += char(0xC0 | (unit >> 6));
        bytes += char(0x80 | (unit & 0x3F));
        return;
    }
    bytes += char(0xE0 | (unit >> 12));
    bytes += char(0x80 | ((unit >> 6) & 0x3F));
    bytes += char(0x80 | (unit & 0x3F));
}

// The first place in `haystack` where `needle` starts, found by scanning
// for its byte at `pivot` (the one rarest in the texts) and comparing the
// rest there; null when there is none.
const char *find(const char *haystack, std::size_t length, const std::string &needle,
                 std::size_t pivot)
{
    // Needs a non-empty needle and a pivot inside it. The size check comes first because the
    // subtraction below is unsigned and would wrap.
    const std::size_t size = needle.size();
    if (size > length)
        return nullptr;
    const char *last = haystack + (length - size);
    const char *cursor = haystack;
    while (cursor <= last) {
        // The range covers the pivot byte of every start from cursor to last, so a candidate has
        // room for the whole needle.
        const void *hit
            = std::memchr(cursor + pivot, needle[pivot], std::size_t(last - cursor) + 1);
        if (!hit)
            return nullptr;
        const char *start = static_cast<const char *>(hit) - pivot;
        if (std::memcmp(start, needle.data(), size) == 0)
            return start;
        cursor = start + 1;
    }
    return nullptr;
}

} // namespace

HistorySearchTexts::HistorySearchTexts(const std::vector<QString> &texts)
{
    std::size_t total = 0;
    for (const QString &text : texts)
        total += std::size_t(text.size()) + 1;
    m_bytes.reserve(total);
    m_starts.reserve(texts.size() + 1);
    for (const QString &text : texts)
        add(text);
}

void HistorySearchTexts::add(const QString &text)
{
    // The leading 0 makes size() one less than the number of starts. Adding "ab" and then "c"
    // leaves starts 0, 3, 5.
    if (m_starts.empty())
        m_starts.push_back(0);
    const std::size_t start = m_bytes.size();
    for (QChar unit : text)
        append(m_bytes, unit.unicode());
    m_bytes += '\0';
    m_starts.push_back(m_bytes.size());
    for (std::size_t i = start; i < m_bytes.size(); ++i)
        ++m_counts[static_cast<unsigned char>(m_bytes[i])];
}

// The counts affect speed, not results: another position would find the same matches. Ties keep
// the earliest byte.
std::size_t HistorySearchTexts::pivot(const std::string &needle) const
{
    std::size_t rarest = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        if (m_counts[static_cast<unsigned char>(needle[i])]
            < m_counts[static_cast<unsigned char>(needle[rarest])])
            rarest = i;
    }
    return rarest;
}

// Lead bytes never equal continuation bytes, so a byte match starts and ends
// on unit boundaries: it is a match of the units themselves.
std::string HistorySearchTexts::encode(const QString &text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (QChar unit : text)
        append(bytes, unit.unicode());
    return bytes;
}

bool HistorySearchTexts::contains(std::size_t index, const QString &query) const
{
    return !matching(query, {index}).empty();
}

// Searches each listed text within its own bounds, so `among` must hold valid indexes unless the
// query is empty.
std::vector<std::size_t> HistorySearchTexts::matching(const QString &query,
                                                      const std::vector<std::size_t> &among) const
{
    if (query.isEmpty())
        return among;
    const std::string needle = encode(query);
    const std::size_t at = pivot(needle);
    std::vector<std::size_t> found;
    for (const std::size_t index : among) {
        const std::size_t start = m_starts[index];
        const std::size_t length = m_starts[index + 1] - 1 - start;
        if (find(m_bytes.data() + start, length, needle, at))
            found.push_back(index);
    }
    return found;
}

std::vector<std::size_t> HistorySearchTexts::matching(const QString &query) const
{
    std::vector<std::size_t> found;
    if (query.isEmpty()) {
        found.resize(size());
        for (std::size_t i = 0; i < found.size(); ++i)
            found[i] = i;
        return found;
    }
    const std::string needle = encode(query);
    const std::size_t at = pivot(needle);
    const char *bytes = m_bytes.data();
    std::size_t from = 0;
    auto text = m_starts.begin();
    while (from < m_bytes.size()) {
        const char *hit = find(bytes + from, m_bytes.size() - from, needle, at);
        if (!hit)
            break;
        // From here to the end of the loop body `at` is the hit's offset; the call to find above
        // uses the pivot.
        const std::size_t at = std::size_t(hit - bytes);
        // Hits come in ascending order, so the lookup resumes at the current text. With starts 0,
        // 3, 5 a hit at 3 gives index 1.
        text = std::upper_bound(text, m_starts.end(), at) - 1;
        const std::size_t end = *(text + 1) - 1;
        if (at + needle.size() > end) {
            // A query holding a zero unit ran over into the next text.
            from = at + 1;
            continue;
        }
        found.push_back(std::size_t(text - m_starts.begin()));
        // Skipping to the next text reports each text once, however many hits it holds.
        from = *(text + 1);
    }
    return found;
}
