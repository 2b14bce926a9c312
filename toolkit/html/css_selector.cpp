/*
 * Parses CSS selector text once into lists of compounds, then tests elements against them. The
 * constructor drives SelectorReader through the text, splitting it at commas into alternatives and
 * at spaces or ">" into compounds, and throws std::invalid_argument on text it cannot read.
 * Matching runs the other way: it starts at the last compound, which has to fit the element
 * itself, and climbs through the parents to satisfy the compounds before it.
 */
#include "toolkit/html/css_selector.h"

#include "toolkit/html/html_document.h"

#include <gumbo.h>

#include <stdexcept>

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

bool isCssSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Reads the selector text left to right; every method throws on bad input.
class SelectorReader
{
public:
    explicit SelectorReader(QStringView text)
        : m_text(text)
    { }

    bool atEnd() const { return m_position >= m_text.size(); }
    // At the end this gives a null character, which equals no delimiter and is no identifier
    // character, so the parser can peek without testing atEnd() first.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_position]; }
    void advance() { ++m_position; }

    // Tells whether it skipped anything, since a space may itself be the descendant combinator.
    bool skipSpaces()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isCssSpace(peek()))
            advance();
        return m_position > start;
    }

    QString identifier()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isIdentifierChar(peek()))
            advance();
        if (m_position == start)
            fail("a name");
        return m_text.mid(start, m_position - start).toString();
    }

    // Expects to stand on the opening quote and ends just past the matching one. A backslash is
    // dropped and the character after it is kept as it stands, so an escaped quote does not end
    // the value.
    QString quoted()
    {
        const QChar quote = peek();
        advance();
        QString value;
        while (!atEnd() && peek() != quote) {
            if (peek() == u'\\') {
                advance();
                if (atEnd())
                    break;
            }
            value.append(peek());
            advance();
        }
        if (atEnd())
            fail("a closing quote");
        advance();
        return value;
    }

    [[noreturn]] void fail(const char *expected) const
    {
        throw std::invalid_argument("CSS selector \"" + m_text.toString().toStdString()
                                    + "\": expected " + expected + " at "
                                    + std::to_string(m_position));
    }

private:
    QStringView m_text;
    qsizetype m_position = 0;
};

// Matching runs for every element of a page, so it reads the parser's own
// strings where it can rather than making a QString of each.
const char *attributeValue(const GumboNode *node, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&node->v.element.attributes, name);
    return found ? found->value : nullptr;
}

bool isClassSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Compares whole words of the class attribute, so "btn" is not found in "btn-large wide".
bool hasClass(const char *classes, const QString &name)
{
    if (!classes)
        return false;
    const char *at = classes;
    while (*at) {
        while (*at && isClassSpace(*at))
            ++at;
        const char *start = at;
        while (*at && !isClassSpace(*at))
            ++at;
        // Spaces at the end of the attribute leave an empty word here, which is no class.
        if (at > start
            && QAnyStringView::equal(QUtf8StringView(start, at - start), QStringView(name)))
            return true;
    }
    return false;
}

} // namespace

CssSelector::CssSelector(QStringView text)
{
    SelectorReader reader(text);
    Complex complex;
    bool childPending = false;
    reader.skipSpaces();
    while (true) {
        Compound compound;
        // The ">" is read after the compound on its left but recorded on the one to its right,
        // because matching looks leftwards from there.
        compound.childOfPrevious = childPending;
        bool any = false;
        if (reader.peek() == u'*') {
            reader.advance();
            any = true;
        } else if (isIdentifierChar(reader.peek())) {
            compound.type = reader.identifier().toLower();
            any = true;
        }
        while (true) {
            const QChar c = reader.peek();
            if (c == u'#') {
                reader.advance();
                compound.ids.append(reader.identifier());
            } else if (c == u'.') {
                reader.advance();
                compound.classes.append(reader.identifier());
            } else if (c == u'[') {
                reader.advance();
                reader.skipSpaces();
                AttributeTest test {reader.identifier().toLower(), std::nullopt};
                reader.skipSpaces();
                // Only "=" is understood: another operator, such as "~=", falls through to the
                // test for "]" and throws.
                if (reader.peek() == u'=') {
                    reader.advance();
                    reader.skipSpaces();
                    const QChar start = reader.peek();
                    test.value
                        = (start == u'"' || start == u'\'') ? reader.quoted() : reader.identifier();
                    reader.skipSpaces();
                }
                if (reader.peek() != u']')
                    reader.fail("\"]\"");
                reader.advance();
                compound.attributes.append(test);
            } else {
                break;
            }
            any = true;
        }
        // Empty text and a comma or ">" with nothing after it end up here.
        if (!any)
            reader.fail("a selector");
        complex.append(compound);

        // Spaces count as a combinator only when neither a comma nor ">" follows, so "a > b" and
        // "a>b" parse alike. Without spaces, a character such as the "+" in "a+b" is refused.
        const bool spaced = reader.skipSpaces();
        if (reader.atEnd() || reader.peek() == u',') {
            m_selectors.append(complex);
            complex.clear();
            childPending = false;
            if (reader.atEnd())
                break;
            reader.advance();
            reader.skipSpaces();
            continue;
        }
        if (reader.peek() == u'>') {
            reader.advance();
            reader.skipSpaces();
            childPending = true;
        } else if (spaced) {
            childPending = false;
        } else {
            reader.fail("a combinator");
        }
    }
}

bool CssSelector::matches(const HtmlElement &element) const
{
    if (element.isNull())
        return false;
    for (const Complex &complex : m_selectors) {
        // The last compound describes the element itself; one matching alternative is enough.
        if (matchesFrom(complex, complex.size() - 1, element))
            return true;
    }
    return false;
}

bool CssSelector::matchesCompound(const Compound &compound, const HtmlElement &element)
{
    const GumboNode *node = element.m_node;
    if (!compound.type.isEmpty()) {
        // Gumbo has a ready name for each tag it knows; an unknown tag shares one enum value with
        // others, so its name has to come from the element.
        const GumboTag tag = node->v.element.tag;
        const bool sameType = tag != GUMBO_TAG_UNKNOWN
            ? QAnyStringView::equal(QUtf8StringView(gumbo_normalized_tagname(tag)),
                                    QStringView(compound.type))
            : element.tagName() == compound.type;
        if (!sameType)
            return false;
    }
    if (!compound.ids.isEmpty()) {
        const char *id = attributeValue(node, "id");
        // An element has a single id attribute, so "#a#b" matches nothing.
        for (const QString &wanted : compound.ids) {
            if (!id || !QAnyStringView::equal(QUtf8StringView(id), QStringView(wanted)))
                return false;
        }
    }
    if (!compound.classes.isEmpty()) {
        const char *classes = attributeValue(node, "class");
        for (const QString &name : compound.classes) {
            if (!hasClass(classes, name))
                return false;
        }
    }
    for (const AttributeTest &test : compound.attributes) {
        const auto value = element.attribute(test.name);
        // A test without a value asks only that the attribute is present; with one, the whole
        // value has to be equal.
        if (!value || (test.value && *value != *test.value))
            return false;
    }
    return true;
}

// Matches the compounds from `index` down to 0, with `element` standing for the one at `index`.
// Running out of parents first means no match.
bool CssSelector::matchesFrom(const Complex &complex, qsizetype index, const HtmlElement &element)
{
    if (element.isNull())
        return false;
    const Compound &compound = complex[index];
    if (!matchesCompound(compound, element))
        return false;
    if (index == 0)
        return true;
    if (compound.childOfPrevious)
        return matchesFrom(complex, index - 1, element.parent());
    // The nearest fitting ancestor may fail further left, so the search goes on upwards. For
    // "section > div p" and a p inside two nested divs in a section, the inner div fails because
    // its parent is a div, and the outer one succeeds.
    for (HtmlElement ancestor = element.parent(); !ancestor.isNull();
         ancestor = ancestor.parent()) {
        if (matchesFrom(complex, index - 1, ancestor))
            return true;
    }
    return false;
}
