#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

struct GumboInternalNode;

namespace detail {
struct HtmlTree;
} // namespace detail

class CssSelector;
struct HtmlChild;

// One element of a parsed page. A handle: it keeps its document alive, is
// cheap to copy, and compares equal to another handle of the same element.
// A default-constructed handle is null (isNull()), as is the result of a
// query that found nothing.
class HtmlElement
{
public:
    HtmlElement() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !isNull(); }

    // Lower case ("div", "select"), also for elements HTML does not know.
    QString tagName() const;
    // Attribute names are lower case, as the parser stores them.
    std::optional<QString> attribute(QStringView name) const;
    bool hasAttribute(QStringView name) const;
    QList<QPair<QString, QString>> attributes() const;
    QString id() const;
    QStringList classes() const;

    // The parent element; null for the root element.
    HtmlElement parent() const;
    // The child elements, in document order.
    QList<HtmlElement> children() const;
    // The child elements and text nodes (white space included), in document
    // order; comments are left out.
    QList<HtmlChild> childNodes() const;
    // The concatenated text of every descendant text node, as written.
    QString text() const;
    // text() of a copy from which every descendant matching `excluded` was
    // removed with what it holds.
    QString textWithout(const CssSelector &excluded) const;
    // The text a reader sees: every "br" a line feed, "script" and "style"
    // left out; white space as written.
    QString renderedText() const;

    // Descendants matching `selector` (see CssSelector), in document order.
    // Throws std::invalid_argument for a selector it cannot read.
    HtmlElement querySelector(QStringView selector) const;
    QList<HtmlElement> querySelectorAll(QStringView selector) const;
    HtmlElement querySelector(const CssSelector &selector) const;
    QList<HtmlElement> querySelectorAll(const CssSelector &selector) const;
    bool matches(QStringView selector) const;

    friend bool operator==(const HtmlElement &a, const HtmlElement &b)
    {
        return a.m_node == b.m_node;
    }

private:
    friend class HtmlDocument;
    friend class CssSelector;

    HtmlElement(std::shared_ptr<const detail::HtmlTree> tree, const GumboInternalNode *node);

    std::shared_ptr<const detail::HtmlTree> m_tree;
    const GumboInternalNode *m_node = nullptr;
};

// A child node as childNodes() gives it: an element, or (with a null
// element) the text of a text node.
struct HtmlChild
{
    HtmlElement element;
    QString text;
};

// What a page from outside may be: gumbo's parse time grows much faster than
// a page's nesting (10,000 nested elements take seconds, 40,000 minutes), so
// deeper or longer pages are refused before they are parsed.
struct HtmlLimits
{
    // In UTF-16 code units.
    qsizetype maxLength = 8 * 1024 * 1024;
    // Browsers stop nesting at about this depth, so no working page needs more.
    int maxDepth = 512;
};

// A page parsed as a browser would parse it (HTML5, with gumbo): malformed
// markup is repaired, never refused.
class HtmlDocument
{
public:
    static HtmlDocument parse(const QString &html);
    // parse(), or nullopt for a page beyond `limits`.
    static std::optional<HtmlDocument> parseWithin(const QString &html, HtmlLimits limits = {});
    // parseWithin() on a worker thread, for pages from the network: a page
    // near the limits still takes a while to parse.
    static QFuture<std::optional<HtmlDocument>> parseInBackground(QString html,
                                                                  HtmlLimits limits = {});

    // The root element (<html>), which the parser always provides.
    HtmlElement documentElement() const;
    HtmlElement getElementById(QStringView id) const;
    // Every element in document order, the root included.
    QList<HtmlElement> elements() const;
    // Elements matching `selector` anywhere in the page, in document order.
    HtmlElement querySelector(QStringView selector) const;
    QList<HtmlElement> querySelectorAll(QStringView selector) const;

private:
    explicit HtmlDocument(std::shared_ptr<const detail::HtmlTree> tree);

    std::shared_ptr<const detail::HtmlTree> m_tree;
};
