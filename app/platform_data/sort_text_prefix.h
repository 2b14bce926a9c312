#pragma once

#include <QString>

#include <QtGlobal>

#include <array>

// The start of a text packed into two integers, for sorts that compare
// thousands of texts by code units: two packs that differ order their texts
// as QString::compare does, without reading the texts, and only texts whose
// packs are equal need to be compared in full.
class SortTextPrefix
{
public:
    // The units a pack holds at most.
    static constexpr qsizetype kLength = 16;

    SortTextPrefix() = default;
    explicit SortTextPrefix(QStringView text);

    // Negative, zero or positive, as QString::compare(a, b,
    // Qt::CaseSensitive); `a` and `b` are the texts the prefixes were made of.
    static int compare(const SortTextPrefix &left, const SortTextPrefix &right, QStringView a,
                       QStringView b)
    {
        if (left.m_packed != right.m_packed)
            return left.m_packed < right.m_packed ? -1 : 1;
        if (left.m_whole && right.m_whole)
            return 0;
        // Sort keys often share one text.
        if (a.data() == b.data() && a.size() == b.size())
            return 0;
        return a.compare(b, Qt::CaseSensitive);
    }

    // For sorts that keep packs in entries of their own: two packs order as
    // their arrays do.
    const std::array<quint64, 2> &packed() const { return m_packed; }
    // Whether the pack holds its whole text.
    bool isWhole() const { return m_whole; }

private:
    // One byte per code unit, first unit highest. Units from 255 up all
    // pack as 255 and end the pack, so a pack stays in order with its text
    // as far as it goes.
    std::array<quint64, 2> m_packed {};
    // The pack holds the whole text: at most sixteen units, all below 255,
    // none of them zero (a zero unit packs like the end of the text).
    bool m_whole = true;
};
