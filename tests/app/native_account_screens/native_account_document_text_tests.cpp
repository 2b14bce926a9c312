// An account page read as plain text: what is kept, what goes, and how
// tables and form controls read.
#include "app/native_account/screens/native_account_readable_document.h"

#include <gtest/gtest.h>

#include <QString>

using namespace Qt::StringLiterals;

namespace {

// One page and the exact text expected from it; `name` ends up in the test's name, so it must be
// unique and free of spaces and punctuation.
struct Case
{
    const char *name;
    QString html;
    QString text;
};

class ReadableDocument : public ::testing::TestWithParam<Case>
{
};

TEST_P(ReadableDocument, readsAsItsBlocks)
{
    // Compared as a whole, blank lines included. QString treats null and empty as equal, so
    // "nothingToRead" accepts either.
    EXPECT_EQ(nativeAccountReadableDocument(GetParam().html), GetParam().text);
}

// Blocks are parted by one blank line and table cells by " · ". An empty cell leaves no separator
// behind: the header row with cells Date, Asset and an empty one reads "Date · Asset". Hidden and
// password inputs vanish with their values, a checkbox or radio reads Yes or No, and a select
// gives its selected option. A main inside a nav is not taken as the root, so the body is read
// instead, without the nav. Loose text and a following inline element read as two blocks.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadableDocument,
    ::testing::Values(
        Case {"historyTable",
              u"<html><body><nav>Menu</nav><header>Top</header><main><h1>  History </h1>"
              u"<table><thead><tr><th>Date</th><th>Asset</th><th></th></tr></thead>"
              u"<tbody><tr><td>1 May</td><td>Truck  7</td><td> </td></tr></tbody></table>"
              u"<button>Download</button></main><footer>Foot</footer></body></html>"_s,
              u"History\n\nDate · Asset\n\n1 May · Truck 7"_s},
        Case {"formControls",
              u"<main><form><label>Name <input value=\"Ann\"></label>"
              u"<input type=\"hidden\" value=\"secret-id\"><input type=PASSWORD value=\"pw\">"
              u"<p>Done <input type=\"checkbox\" checked> Safe <input type=\"radio\"></p>"
              u"<select><option>First</option><option selected>Second</option></select>"
              u"<textarea>Some notes</textarea></form></main>"_s,
              u"Name Ann\n\nDone Yes Safe No\n\nSecond\n\nSome notes"_s},
        Case {"rootFallsBackToPageContent",
              u"<body><p>Outside</p><div class=\"page-content\"><p>Inside</p></div></body>"_s,
              u"Inside"_s},
        Case {"mainInsideNavigationIsNoRoot",
              u"<body><nav><main>Links</main></nav><p>Body text</p><script>x()</script></body>"_s,
              u"Body text"_s},
        Case {
            "navigationClassesAndBreadcrumbsGo",
            u"<main><div class=\"navbar\">N</div><ol class=\"breadcrumb\"><li>Home</li></ol>"
            u"<div class=\"cv-sb\">S</div><style>p{}</style>Loose <b>text</b><!-- note --></main>"_s,
            u"Loose\n\ntext"_s},
        Case {"nothingToRead", u"<html><head><title>T</title></head><body> </body></html>"_s,
              QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
