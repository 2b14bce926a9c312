#pragma once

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
    // The concatenated text of every descendant text node, as written.
    QString text() const;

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

// A page parsed as a browser would parse it (HTML5, with gumbo): malformed
// markup is repaired, never refused.
class HtmlDocument
{
public:
    static HtmlDocument parse(const QString &html);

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
