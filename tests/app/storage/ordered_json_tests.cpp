/*
 * Checks the setting of members inside stored JSON text by comparing exact bytes. Parsed values
 * would hide what matters here, such as 2.50 turning into 2.5 or keys changing places. A key found
 * at the top level gets its value replaced where it stands; the others are added before the
 * closing brace.
 */
#include "app/storage/ordered_json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A stored text with members set goes out with every other byte as it was:
// its order, its numbers as written, its spacing.
TEST(WithJsonMembers, SetsMembersInPlaceAndAppendsTheRest)
{
    const struct
    {
        const char *name;
        QByteArray stored;
        // Values are raw JSON text, so a string brings its own quotes.
        OrderedJsonMembers set;
        QByteArray expected;
    } cases[] = {
        {"in place, the rest untouched",
         R"({"z":1,"a":12.0,"m":"x"})",
         {{u"a"_s, "false"}},
         R"({"z":1,"a":false,"m":"x"})"},
        {"an object value replaced whole",
         R"({"id":{"mode":"pin","n":[1,{"}":"]"}]},"k":2.50})",
         {{u"id"_s, R"({"mode":"user"})"}},
         R"({"id":{"mode":"user"},"k":2.50})"},
        {"a key only inside a nested object is appended",
         R"({"o":{"a":1}})",
         {{u"a"_s, "2"}},
         R"({"o":{"a":1},"a":2})"},
        {"strings with quotes, escapes and braces",
         R"({"s":"a\"},\\","t":"\u0041"})",
         {{u"t"_s, R"("B")"}},
         R"({"s":"a\"},\\","t":"B"})"},
        {"an escaped key is the same key",
         R"({"asset\u005fid":7,"x":1.0})",
         {{u"asset_id"_s, "8"}},
         R"({"asset\u005fid":8,"x":1.0})"},
        {"spacing kept",
         "{ \"a\" : 1 ,\n \"b\" : [ 1 , 2 ] }",
         {{u"a"_s, "3"}, {u"c"_s, "null"}},
         "{ \"a\" : 3 ,\n \"b\" : [ 1 , 2 ] ,\"c\":null}"},
        {"into an empty object, in the given order",
         "{}",
         {{u"b"_s, "1"}, {u"a"_s, "2"}},
         R"({"b":1,"a":2})"},
        {"nothing to set", R"({"a":1.0})", {}, R"({"a":1.0})"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // The fallback text turns a refusal into an ordinary mismatch, where reading an empty
        // optional would be undefined.
        EXPECT_EQ(withJsonMembers(each.stored, each.set).value_or("(none)"), each.expected);
    }
}

TEST(WithJsonMembers, RefusesWhatIsNotOneObject)
{
    // Among these are an array, an object that is never closed, and a second object following a
    // complete one.
    for (const QByteArray &text :
         {QByteArray("[1]"), QByteArray(R"({"a":1)"), QByteArray(R"({"a":1} {})"), QByteArray("")})
        EXPECT_FALSE(withJsonMembers(text, {{u"a"_s, "2"}})) << text.constData();
}
