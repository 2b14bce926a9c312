/*
 * Turns an HTML account page into plain text blocks separated by blank lines. The entry point
 * picks a root element, and collectBlocks walks down from it, adding a block for each text node,
 * control, table row or text-bearing element it meets. Inside a table cell or such an element
 * appendShownText takes over and gathers everything into one string. Both walks skip what
 * removed() matches and read form controls through controlValue.
 */
#include "app/native_account/screens/native_account_readable_document.h"

#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"

#include <QSet>
#include <QStringList>

namespace {

const QSet<QString> &blockNames()
{
    static const QSet<QString> names {
        QStringLiteral("h1"), QStringLiteral("h2"),    QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"),    QStringLiteral("h6"),
        QStringLiteral("p"),  QStringLiteral("li"),    QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("label"), QStringLiteral("legend"),
    };
    return names;
}

const CssSelector &removed()
{
    static const CssSelector selector(
        u"script, style, nav, header, footer, button, .navbar, .cv-sb, .breadcrumb");
    return selector;
}

QString collapsed(const QString &text)
{
    return text.simplified();
}

// What a form control shows in place of itself; none for one that shows
// nothing (a hidden or password input).
std::optional<QString> controlValue(const HtmlElement &control)
{
    const QString tag = control.tagName();
    if (tag == u"select") {
        // With no option marked as selected the first one counts, as in a browser; a select
        // without options gives an empty string.
        HtmlElement option = control.querySelector(u"option[selected]");
        if (!option)
            option = control.querySelector(u"option");
        return option ? option.text() : QString();
    }
    if (tag == u"textarea")
        return control.text();
    // An input without a type ends at its value attribute, like a text input.
    const QString type = control.attribute(u"type").value_or(QString()).toLower();
    if (type == u"hidden" || type == u"password")
        return std::nullopt;
    if (type == u"radio" || type == u"checkbox")
        return control.hasAttribute(u"checked") ? QStringLiteral("Yes") : QStringLiteral("No");
    return control.attribute(u"value").value_or(QString());
}

bool isControl(const QString &tag)
{
    return tag == u"input" || tag == u"select" || tag == u"textarea";
}

// The text `element` shows, with removed elements left out and controls
// read as their values.
void appendShownText(const HtmlElement &element, QString &text)
{
    for (const HtmlChild &child : element.childNodes()) {
        if (!child.element) {
            text += child.text;
            continue;
        }
        if (removed().matches(child.element))
            continue;
        if (isControl(child.element.tagName())) {
            // A label holding "Active " and a ticked check box becomes "Active Yes"; a hidden
            // input adds nothing.
            text += controlValue(child.element).value_or(QString());
            continue;
        }
        appendShownText(child.element, text);
    }
}

QString shownText(const HtmlElement &element)
{
    QString text;
    appendShownText(element, text);
    // Collapsed only once the whole text is gathered: done node by node, "Hello " and "world"
    // would lose the space between them and read "Helloworld".
    return collapsed(text);
}

void collectBlocks(const HtmlElement &element, QStringList &blocks)
{
    for (const HtmlChild &child : element.childNodes()) {
        if (!child.element) {
            // Text outside the known block elements is a block by itself, so a div with a link
            // between two texts gives three blocks.
            blocks << collapsed(child.text);
            continue;
        }
        const HtmlElement &node = child.element;
        if (removed().matches(node))
            continue;
        const QString tag = node.tagName();
        if (isControl(tag)) {
            // A control becomes a span of its value: a block of its own.
            if (std::optional<QString> value = controlValue(node))
                blocks << collapsed(*value);
            continue;
        }
        // Empty cells are skipped along with their separator: "Name", "" and "Yes" give "Name ·
        // Yes". A row without text adds an empty block, which is dropped at the end.
        if (tag == u"tr") {
            QStringList cells;
            for (const HtmlElement &cell : node.children()) {
                const QString name = cell.tagName();
                if (name != u"td" && name != u"th")
                    continue;
                const QString text = shownText(cell);
                if (!text.isEmpty())
                    cells << text;
            }
            blocks << cells.join(QStringLiteral(" · "));
            continue;
        }
        if (blockNames().contains(tag)) {
            // Does not descend further: a paragraph inside a list item stays part of the item's
            // block.
            blocks << shownText(node);
            continue;
        }
        collectBlocks(node, blocks);
    }
}

bool insideRemoved(HtmlElement element)
{
    for (; element; element = element.parent()) {
        if (removed().matches(element))
            return true;
    }
    return false;
}

// Passes over a match that lies within a removed part of the page, and gives a null element when
// no match is left.
HtmlElement firstShown(const HtmlDocument &page, QStringView selector)
{
    for (const HtmlElement &candidate : page.querySelectorAll(selector)) {
        if (!insideRemoved(candidate))
            return candidate;
    }
    return {};
}

} // namespace

QString nativeAccountReadableDocument(const HtmlDocument &page)
{
    HtmlElement root = firstShown(page, u"main");
    if (!root)
        root = firstShown(page, u".page-content");
    if (!root)
        root = page.querySelector(u"body");
    if (!root)
        return {};
    QStringList blocks;
    collectBlocks(root, blocks);
    // QString() compares equal to an empty string, so this drops the blocks that came from mere
    // whitespace between tags.
    blocks.removeAll(QString());
    return blocks.join(QStringLiteral("\n\n"));
}

QString nativeAccountReadableDocument(const QString &html)
{
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(html);
    return page ? nativeAccountReadableDocument(*page) : QString();
}
