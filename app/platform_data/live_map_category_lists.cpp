/*
 * Finds ids by the raw text they were read from, and overwrites the oldest entry once full.
 */
#include "app/platform_data/live_map_category_lists.h"

#include <cstring>

namespace detail {

const QList<QJsonValue> *LiveMapCategoryLists::find(const char *start) const
{
    for (const Known &known : m_known) {
        // The length test comes first, so memcmp never reads past the reply's end.
        if (known.text.size() <= m_end - start
            && std::memcmp(start, known.text.data(), std::size_t(known.text.size())) == 0)
            return &known.ids;
    }
    return nullptr;
}

void LiveMapCategoryLists::add(QByteArrayView text, const QList<QJsonValue> &ids)
{
    Known known {text, ids};
    // With eight kept, the ninth list sees m_added at 8 and replaces slot 0.
    if (m_known.size() < kKept)
        m_known.append(std::move(known));
    else
        m_known[m_added % kKept] = std::move(known);
    ++m_added;
}

} // namespace detail
