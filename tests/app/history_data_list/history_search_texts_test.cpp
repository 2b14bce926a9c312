/*
 * Compares the search index with QString::contains, which serves as the reference for every pair
 * of text and query. Each query is checked against single texts and then against all texts at
 * once.
 */
#include "app/history/data_list/history_search_texts.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The byte search finds a query exactly where QString::contains does, in
// every text and over all of them at once.
TEST(HistorySearchTexts, FindsWhatContainsFinds)
{
    // The two halves of one surrogate pair, U+1F600. QString::contains compares code units, so a
    // half alone must be found too, both inside the pair and where it stands unpaired.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    const std::vector<QString> texts {
        u"{\n  \"rpm\": 1299\n}"_s,
        u"queen street ümlaut"_s,
        QString(),
        u"smile "_s + high + low + u" end"_s,
        u"lone "_s + high + u" only"_s,
        u"ends with a"_s,
        u"zero"_s + QChar(u'\0') + u"inside"_s,
        u"a"_s,
        u"€ ‑ ä"_s,
    };
    const HistorySearchTexts search(texts);
    // In UTF-8, U+00BC ends in the same byte, BC, as ü. It must still not be found, since no text
    // holds that character.
    const QList<QString> queries {
        u"\"rpm\": 1299"_s,
        u"\n  \""_s,
        u"rpm\":1299"_s,
        u"ümlaut"_s,
        u"ü"_s,
        QString(high),
        QString(low),
        QString(high) + low,
        u"a"_s,
        u"aq"_s,
        // Would run from one text into the next across the separator.
        u"a"_s + QChar(u'\0') + u"zero"_s,
        QString(QChar(u'\0')),
        u"zero"_s + QChar(u'\0'),
        u"€ ‑"_s,
        u"\u00bc"_s,
        u"nothing like it"_s,
        QString(),
    };
    for (const QString &query : queries) {
        // Filled in index order, so matching() must return ascending indexes, each once.
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const bool found = texts[i].contains(query);
            EXPECT_EQ(search.contains(i, query), found) << i << " " << query.toStdString();
            if (found)
                expected.push_back(i);
        }
        EXPECT_EQ(search.matching(query), expected) << query.toStdString();
    }
}

TEST(HistorySearchTexts, NoTextsMatchNothing)
{
    // An index built by default and one built from an empty list behave alike, even for an empty
    // query.
    EXPECT_TRUE(HistorySearchTexts().matching(u"a"_s).empty());
    EXPECT_TRUE(HistorySearchTexts(std::vector<QString>()).matching(QString()).empty());
}
