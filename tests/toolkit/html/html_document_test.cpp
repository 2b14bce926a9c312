/*
 * Checks HTML parsing, CSS selector matching and the limits on page size and nesting. Most
 * selector and reading tests share one page, and names() turns a list of matches into a short
 * string, so one comparison covers both which elements matched and their order. The nesting tests
 * call the tag-based depth estimate directly, and the last test checks the limits through
 * parseWithin, where a refused page gives an empty result.
 */
#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"
#include "toolkit/html/html_nesting.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Several oddities here are used by the tests: the space before TRUE, the double space between two
// classes, a data-tile without a value, and one span that sits inside a paragraph instead of
// directly in its tile.
const QString kPage = QStringLiteral(R"(<!DOCTYPE html>
<html lang="en" data-superuser=" TRUE">
<head><title>Map</title></head>
<body>
<div id="main" class="panel  wide">
  <section class="tiles">
    <div class="tile" data-tile="a"><span>Alpha</span></div>
    <div class="tile hidden" data-tile="b"><p><span>Beta</span></p></div>
    <div class="tile" data-tile><span>Gamma</span></div>
  </section>
  <form method="post"><select name="client" id="sel">
    <option value="1" selected>One</option>
    <option value="2" disabled>Two</option>
  </select></form>
</div>
<script id="data" type="application/json">[1, 2]</script>
</body>
</html>)");

// Each match named by its id, else its own text; joined for readable failures.
std::string names(const QList<HtmlElement> &elements)
{
    QStringList result;
    // An element with an id is shown by that id even if it has text, so the select appears as
    // "sel" and the spans as their words.
    for (const HtmlElement &element : elements)
        result.append(element.id().isEmpty() ? element.text().trimmed() : element.id());
    return result.join(u'|').toStdString();
}

struct SelectorCase
{
    const char *selector;
    const char *expected;
};

class SelectorMatchTest : public ::testing::TestWithParam<SelectorCase>
{
};

TEST_P(SelectorMatchTest, matchesInDocumentOrder)
{
    const HtmlDocument document = HtmlDocument::parse(kPage);
    EXPECT_EQ(names(document.querySelectorAll(QString::fromUtf8(GetParam().selector))),
              GetParam().expected);
}

// Ids match by case, so #MAIN finds nothing, while tag and attribute names do not, so
// OPTION[SELECTED] finds One. The child selector .tile > span skips Beta, whose parent is a
// paragraph. A data-tile without a value equals the empty string, which selects Gamma. Cases are
// named by index because test names may not contain the characters of a selector.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SelectorMatchTest,
    ::testing::Values(
        SelectorCase {"span", "Alpha|Beta|Gamma"}, SelectorCase {"#main", "main"},
        SelectorCase {"#MAIN", ""}, SelectorCase {".wide", "main"},
        SelectorCase {".tile.hidden span", "Beta"},
        SelectorCase {"div[data-tile]", "Alpha|Beta|Gamma"}, SelectorCase {"[data-tile=b]", "Beta"},
        SelectorCase {"[data-tile='a']", "Alpha"}, SelectorCase {"[data-tile=\"\"]", "Gamma"},
        SelectorCase {".tile > span", "Alpha|Gamma"},
        SelectorCase {".tile span", "Alpha|Beta|Gamma"},
        SelectorCase {"section>.tile>p>span", "Beta"}, SelectorCase {"body > span", ""},
        SelectorCase {"#main .tiles  .tile[data-tile=a] span", "Alpha"},
        SelectorCase {"OPTION[SELECTED]", "One"},
        SelectorCase {"option[disabled], #data", "Two|data"},
        SelectorCase {"form > #sel > *", "One|Two"}, SelectorCase {"script#data", "data"},
        SelectorCase {"html[lang=en] > body > div", "main"}),
    [](const ::testing::TestParamInfo<SelectorCase> &info) { return std::to_string(info.index); });

// Some of these are broken, such as an unclosed bracket or a combinator with nothing beside it.
// Others, like div:hover and a ~ b, are valid CSS outside the supported grammar, and they must
// throw too instead of quietly matching nothing.
TEST(CssSelectorTest, refusesWhatItCannotRead)
{
    for (const char *text : {"", "div >", "> div", "[data-tile", "a,", "div:hover", "a ~ b",
                             "[x=\"open]", "#", "a..b"}) {
        EXPECT_THROW(CssSelector(QString::fromUtf8(text)), std::invalid_argument) << text;
    }
}

TEST(HtmlDocumentTest, readsElementsTextAndAttributes)
{
    const HtmlDocument document = HtmlDocument::parse(kPage);
    const HtmlElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), u"html");
    // The attribute name is found whatever its case, but the value comes back untrimmed.
    EXPECT_EQ(root.attribute(u"DATA-SUPERUSER"), QStringLiteral(" TRUE"));
    // The root element's parent is a null element, which tests as false, so a walk up the tree can
    // stop there.
    EXPECT_FALSE(root.parent());

    const HtmlElement select = document.getElementById(u"sel");
    EXPECT_EQ(select.tagName(), u"select");
    EXPECT_EQ(select.parent().tagName(), u"form");
    EXPECT_EQ(select.children().size(), 2);
    EXPECT_EQ(document.getElementById(u"main").classes(),
              QStringList({QStringLiteral("panel"), QStringLiteral("wide")}));
    EXPECT_EQ(document.querySelector(u"#data").text(), u"[1, 2]");
    EXPECT_FALSE(document.getElementById(u"missing"));
    // A lookup that finds nothing gives a null element, and asking that for an attribute gives no
    // value.
    EXPECT_FALSE(document.querySelector(u"#missing").attribute(u"id"));
}

TEST(HtmlDocumentTest, repairsMarkupAsABrowserWould)
{
    // The second <p> closes the first, the widget's end tag closes the second, and the list is
    // still open when the input ends. The entity is decoded and the text inside <b> joins its
    // parent's, giving "two & three".
    const HtmlDocument document = HtmlDocument::parse(QStringLiteral(
        "<My-Widget data-X=1><p>one<p>two &amp; <b>three</b></My-Widget><ul><li>item"));
    const HtmlElement widget = document.querySelector(u"my-widget");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget.attribute(u"data-x"), QStringLiteral("1"));
    EXPECT_EQ(names(document.querySelectorAll(u"my-widget > p")), "one|two & three");
    EXPECT_EQ(document.querySelector(u"ul > li").text(), u"item");
}

TEST(HtmlDocumentTest, elementsKeepTheirDocumentAlive)
{
    // Declared outside the block so that it outlives the document it is taken from.
    HtmlElement span;
    {
        const HtmlDocument document = HtmlDocument::parse(QStringLiteral("<span id=x>kept</span>"));
        span = document.querySelector(u"span");
    }
    EXPECT_EQ(span.text(), u"kept");
    // The markup has no body. The parser adds one, and the parent link still works after the
    // document object is gone.
    EXPECT_TRUE(span.matches(u"body > #x"));
}

struct NestingCase
{
    const char *name;
    QString html;
    // Whether the page nests deeper than 100 elements.
    bool tooDeep;
};

class HtmlNestingTest : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P(HtmlNestingTest, estimatesTheDepthFromTheTags)
{
    EXPECT_EQ(htmlNestsDeeperThan(GetParam().html, 100), GetParam().tooDeep);
}

QString times(const char *markup, int count)
{
    return QString::fromUtf8(markup).repeated(count);
}

// A slash does not close an HTML div, so 101 of them nest, whereas inside svg it closes the path.
// Void elements add no depth, and a new list item, row, cell, paragraph or option ends the one
// before it. Tags in scripts, comments and quoted values do not count. Forty nested tables open
// three tags each, 120 in all, and so pass the limit of 100.
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlNestingTest,
    ::testing::Values(
        NestingCase {"nestedDivs", times("<div>", 101), true},
        NestingCase {"closedDivs", times("<div><span>x</span></div>", 500), false},
        NestingCase {"exactlyTheLimit", times("<div>", 100) + times("</div>", 100), false},
        NestingCase {"selfClosingDivsStillNest", times("<DIV class='a' />", 101), true},
        NestingCase {"voidElements", times("<br><img src=x><input>", 200), false},
        NestingCase {"listItemsWithoutEndTags", "<ul>" + times("<li>item", 500), false},
        NestingCase {"tableWithoutEndTags", "<table>" + times("<tr><td>1<td>2", 500), false},
        NestingCase {"paragraphsAndOptions",
                     times("<p>one", 200) + "<select>" + times("<option>x", 200), false},
        NestingCase {"svgSelfClosing", "<svg>" + times("<path d=\"M0 0\"/>", 500) + "</svg>",
                     false},
        NestingCase {"tagsInScriptsAndComments",
                     "<script>" + times("<div>", 500) + "</SCRIPT><!--" + times("<div>", 500)
                         + "-->",
                     false},
        NestingCase {"quotedAngleBrackets", times("<div title='>'></div>", 500), false},
        NestingCase {"nestedTables", times("<table><tr><td>", 40), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HtmlDocumentTest, refusesPagesBeyondItsLimits)
{
    // Fifty-one divs are only 255 characters, so that page is refused for depth alone, while 1001
    // letters have no tags and are refused for length alone.
    const HtmlLimits limits {.maxLength = 1000, .maxDepth = 50};
    EXPECT_TRUE(HtmlDocument::parseWithin(times("<div>", 50), limits));
    EXPECT_FALSE(HtmlDocument::parseWithin(times("<div>", 51), limits));
    EXPECT_FALSE(HtmlDocument::parseWithin(times("x", 1001), limits));
    // Hostile depth is refused quickly however deep it goes.
    EXPECT_FALSE(HtmlDocument::parseWithin(times("<div>", 1'000'000)));

    const auto parsed = HtmlDocument::parseInBackground(QStringLiteral("<p id=a>in</p>"));
    // Blocks until the background parse has finished. The optional is empty for a refused page,
    // hence the check before it is used.
    const std::optional<HtmlDocument> document = parsed.result();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getElementById(u"a").text(), u"in");
}

} // namespace
