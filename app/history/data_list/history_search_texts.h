#pragma once

#include <QString>

#include <array>
#include <string>
#include <vector>

// The data list's search texts of one history, searched on every keystroke.
// They sit in one buffer, each UTF-16 unit as its own one to three bytes, so
// that a query is found where QString::contains would find it (surrogates
// and all) by one byte search over the whole history, which scans for the
// query's byte that is rarest in the texts.
class HistorySearchTexts
{
public:
    HistorySearchTexts() = default;
    explicit HistorySearchTexts(const std::vector<QString> &texts);

    // The next text, at index size().
    void add(const QString &text);

    std::size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
    // Whether text `index` holds `query` (an empty query is in every text).
    bool contains(std::size_t index, const QString &query) const;
    // The texts that hold `query`, in order.
    std::vector<std::size_t> matching(const QString &query) const;
    // Of `among`, in their order, those whose texts hold `query`.
    std::vector<std::size_t> matching(const QString &query,
                                      const std::vector<std::size_t> &among) const;

private:
    static std::string encode(const QString &text);
    // Where in `needle` its byte rarest in the texts sits.
    std::size_t pivot(const std::string &needle) const;

    std::string m_bytes;
    // Where each text starts, then one past the end of the last; texts are
    // separated by a zero byte.
    std::vector<std::size_t> m_starts;
    std::array<std::size_t, 256> m_counts {};
};
