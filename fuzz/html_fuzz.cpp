// Pages and selectors: the first line is a selector, the rest a page. A page
// always parses; a selector reads or is refused; every element a query finds
// matches the query; a page too deep for one limit is too deep for a lower one.

#include "fuzz/fuzz_input.h"
#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"
#include "toolkit/html/html_nesting.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString selectorText = input.takeTextLine();
    const QString html = input.restText();
    FUZZ_CHECK(!htmlNestsDeeperThan(html, 64) || htmlNestsDeeperThan(html, 32));
    const HtmlDocument document = HtmlDocument::parse(html);

    const QList<HtmlElement> elements = document.elements();
    FUZZ_CHECK(!elements.isEmpty() && elements.first() == document.documentElement());
    document.documentElement().text();
    for (const HtmlElement &element : elements) {
        element.attributes();
        element.classes();
        FUZZ_CHECK(element.parent() || element == document.documentElement());
    }

    try {
        const CssSelector selector(selectorText);
        const QList<HtmlElement> found = document.documentElement().querySelectorAll(selector);
        for (const HtmlElement &element : found)
            FUZZ_CHECK(selector.matches(element));
        FUZZ_CHECK(document.documentElement().querySelector(selector)
                   == (found.isEmpty() ? HtmlElement() : found.first()));
    } catch (const std::invalid_argument &) { }
    return 0;
}
