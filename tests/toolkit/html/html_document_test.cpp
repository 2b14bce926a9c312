#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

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
    EXPECT_EQ(root.attribute(u"DATA-SUPERUSER"), QStringLiteral(" TRUE"));
    EXPECT_FALSE(root.parent());

    const HtmlElement select = document.getElementById(u"sel");
    EXPECT_EQ(select.tagName(), u"select");
    EXPECT_EQ(select.parent().tagName(), u"form");
    EXPECT_EQ(select.children().size(), 2);
    EXPECT_EQ(document.getElementById(u"main").classes(),
              QStringList({QStringLiteral("panel"), QStringLiteral("wide")}));
    EXPECT_EQ(document.querySelector(u"#data").text(), u"[1, 2]");
    EXPECT_FALSE(document.getElementById(u"missing"));
    EXPECT_FALSE(document.querySelector(u"#missing").attribute(u"id"));
}

TEST(HtmlDocumentTest, repairsMarkupAsABrowserWould)
{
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
    HtmlElement span;
    {
        const HtmlDocument document = HtmlDocument::parse(QStringLiteral("<span id=x>kept</span>"));
        span = document.querySelector(u"span");
    }
    EXPECT_EQ(span.text(), u"kept");
    EXPECT_TRUE(span.matches(u"body > #x"));
}

} // namespace
