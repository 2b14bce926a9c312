/*
 * Packs a text's leading units so that comparing integers follows text order.
 */
#include "app/platform_data/sort_text_prefix.h"

SortTextPrefix::SortTextPrefix(QStringView text)
{
    m_whole = text.size() <= kLength;
    for (qsizetype at = 0; at < kLength && at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        const quint64 byte = unit < 255 ? unit : 255;
        // Unit 0 fills the first integer's top byte; unit 9 fills bits 48 to 55 of the second.
        m_packed[std::size_t(at / 8)] |= byte << (8 * (7 - at % 8));
        if (unit == 0)
            m_whole = false;
        if (byte == 255) {
            m_whole = false;
            return;
        }
    }
}
