#include "toolkit/html/html_document.h"

#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_nesting.h"

#include <gumbo.h>

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <vector>

namespace detail {

// Owns gumbo's tree; every handle into it shares this owner.
struct HtmlTree
{
    explicit HtmlTree(const QByteArray &utf8)
        : source(utf8)
        , output(gumbo_parse_with_options(&kGumboDefaultOptions, source.constData(),
                                          size_t(source.size())))
    { }
    ~HtmlTree() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
    HtmlTree(const HtmlTree &) = delete;
    HtmlTree &operator=(const HtmlTree &) = delete;

    // Gumbo's nodes point into the source buffer.
    const QByteArray source;
    GumboOutput *const output;
};

} // namespace detail

namespace {

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

const GumboVector &childNodes(const GumboNode *node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// Visits the descendants of `node` in document order, depth first, with a
// stack of its own: a hostile page may nest deeper than the call stack allows.
// Stops when `visit` returns false; `visit` returns whether to look inside.
void walkNodes(const GumboNode *node, const std::function<bool(const GumboNode *, bool &)> &visit)
{
    struct Level
    {
        const GumboVector *children;
        unsigned int next;
    };
    std::vector<Level> levels {{&childNodes(node), 0}};
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.children->length) {
            levels.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(level.children->data[level.next++]);
        bool descend = false;
        if (!visit(child, descend))
            return;
        if (descend)
            levels.push_back({&childNodes(child), 0});
    }
}

// Visits the element descendants of `node` in document order; stops when
// `visit` returns false.
void walkElements(const GumboNode *node, const std::function<bool(const GumboNode *)> &visit)
{
    walkNodes(node, [&](const GumboNode *child, bool &descend) {
        descend = isElement(child);
        return !descend || visit(child);
    });
}

void appendText(const GumboNode *node, QByteArray &text)
{
    walkNodes(node, [&](const GumboNode *child, bool &descend) {
        descend = isElement(child);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE
            || child->type == GUMBO_NODE_CDATA)
            text.append(child->v.text.text);
        return true;
    });
}

const GumboAttribute *findAttribute(const GumboNode *node, QStringView name)
{
    // Names are short and ASCII in practice: spelled out on the stack, as
    // this runs for every element a selector looks at.
    char ascii[64];
    if (name.size() < qsizetype(sizeof ascii)) {
        qsizetype length = 0;
        for (; length < name.size() && name[length].unicode() < 0x80; ++length)
            ascii[length] = char(name[length].toLower().unicode());
        if (length == name.size()) {
            ascii[length] = '\0';
            return gumbo_get_attribute(&node->v.element.attributes, ascii);
        }
    }
    const QByteArray wanted = name.toString().toLower().toUtf8();
    return gumbo_get_attribute(&node->v.element.attributes, wanted.constData());
}

} // namespace

HtmlElement::HtmlElement(std::shared_ptr<const detail::HtmlTree> tree, const GumboNode *node)
    : m_tree(std::move(tree))
    , m_node(node)
{ }

QString HtmlElement::tagName() const
{
    if (isNull())
        return {};
    const GumboElement &element = m_node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

std::optional<QString> HtmlElement::attribute(QStringView name) const
{
    if (isNull())
        return std::nullopt;
    const GumboAttribute *found = findAttribute(m_node, name);
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found->value);
}

bool HtmlElement::hasAttribute(QStringView name) const
{
    return !isNull() && findAttribute(m_node, name) != nullptr;
}

QList<QPair<QString, QString>> HtmlElement::attributes() const
{
    QList<QPair<QString, QString>> result;
    if (isNull())
        return result;
    const GumboVector &attributes = m_node->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[i]);
        result.append({QString::fromUtf8(attribute->name), QString::fromUtf8(attribute->value)});
    }
    return result;
}

QString HtmlElement::id() const
{
    return attribute(u"id").value_or(QString());
}

QStringList HtmlElement::classes() const
{
    const auto value = attribute(u"class");
    if (!value)
        return {};
    // Class lists are separated by ASCII whitespace only.
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n\\f\\r]+"));
    return value->split(separators, Qt::SkipEmptyParts);
}

HtmlElement HtmlElement::parent() const
{
    if (isNull() || !m_node->parent || !isElement(m_node->parent))
        return {};
    return HtmlElement(m_tree, m_node->parent);
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> result;
    if (isNull())
        return result;
    const GumboVector &children = m_node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (isElement(child))
            result.append(HtmlElement(m_tree, child));
    }
    return result;
}

QList<HtmlChild> HtmlElement::childNodes() const
{
    QList<HtmlChild> result;
    if (isNull())
        return result;
    const GumboVector &children = m_node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (isElement(child))
            result.append({HtmlElement(m_tree, child), {}});
        else if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE
                 || child->type == GUMBO_NODE_CDATA)
            result.append({{}, QString::fromUtf8(child->v.text.text)});
    }
    return result;
}

QString HtmlElement::text() const
{
    if (isNull())
        return {};
    QByteArray text;
    appendText(m_node, text);
    return QString::fromUtf8(text);
}

QString HtmlElement::textWithout(const CssSelector &excluded) const
{
    if (isNull())
        return {};
    QByteArray text;
    walkNodes(m_node, [&](const GumboNode *child, bool &descend) {
        if (isElement(child)) {
            descend = !excluded.matches(HtmlElement(m_tree, child));
            return true;
        }
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE
            || child->type == GUMBO_NODE_CDATA)
            text.append(child->v.text.text);
        return true;
    });
    return QString::fromUtf8(text);
}

QString HtmlElement::renderedText() const
{
    if (isNull())
        return {};
    QByteArray text;
    walkNodes(m_node, [&](const GumboNode *child, bool &descend) {
        if (isElement(child)) {
            const GumboTag tag = child->v.element.tag;
            if (tag == GUMBO_TAG_BR)
                text.append('\n');
            descend = tag != GUMBO_TAG_SCRIPT && tag != GUMBO_TAG_STYLE && tag != GUMBO_TAG_BR;
            return true;
        }
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE
            || child->type == GUMBO_NODE_CDATA)
            text.append(child->v.text.text);
        return true;
    });
    return QString::fromUtf8(text);
}

HtmlElement HtmlElement::querySelector(const CssSelector &selector) const
{
    HtmlElement found;
    if (isNull())
        return found;
    walkElements(m_node, [&](const GumboNode *node) {
        HtmlElement candidate(m_tree, node);
        if (!selector.matches(candidate))
            return true;
        found = candidate;
        return false;
    });
    return found;
}

QList<HtmlElement> HtmlElement::querySelectorAll(const CssSelector &selector) const
{
    QList<HtmlElement> found;
    if (isNull())
        return found;
    walkElements(m_node, [&](const GumboNode *node) {
        HtmlElement candidate(m_tree, node);
        if (selector.matches(candidate))
            found.append(candidate);
        return true;
    });
    return found;
}

HtmlElement HtmlElement::querySelector(QStringView selector) const
{
    return querySelector(CssSelector(selector));
}

QList<HtmlElement> HtmlElement::querySelectorAll(QStringView selector) const
{
    return querySelectorAll(CssSelector(selector));
}

bool HtmlElement::matches(QStringView selector) const
{
    return !isNull() && CssSelector(selector).matches(*this);
}

HtmlDocument::HtmlDocument(std::shared_ptr<const detail::HtmlTree> tree)
    : m_tree(std::move(tree))
{ }

HtmlDocument HtmlDocument::parse(const QString &html)
{
    return HtmlDocument(std::make_shared<const detail::HtmlTree>(html.toUtf8()));
}

std::optional<HtmlDocument> HtmlDocument::parseWithin(const QString &html, HtmlLimits limits)
{
    if (html.size() > limits.maxLength || htmlNestsDeeperThan(html, limits.maxDepth))
        return std::nullopt;
    return parse(html);
}

QFuture<std::optional<HtmlDocument>> HtmlDocument::parseInBackground(QString html,
                                                                     HtmlLimits limits)
{
    return QtConcurrent::run(
        [html = std::move(html), limits] { return parseWithin(html, limits); });
}

HtmlElement HtmlDocument::documentElement() const
{
    return HtmlElement(m_tree, m_tree->output->root);
}

HtmlElement HtmlDocument::getElementById(QStringView id) const
{
    HtmlElement found;
    walkElements(m_tree->output->document, [&](const GumboNode *node) {
        HtmlElement candidate(m_tree, node);
        if (candidate.attribute(u"id") != id.toString())
            return true;
        found = candidate;
        return false;
    });
    return found;
}

QList<HtmlElement> HtmlDocument::elements() const
{
    QList<HtmlElement> found;
    walkElements(m_tree->output->document, [&](const GumboNode *node) {
        found.append(HtmlElement(m_tree, node));
        return true;
    });
    return found;
}

HtmlElement HtmlDocument::querySelector(QStringView selector) const
{
    const CssSelector compiled(selector);
    const HtmlElement root = documentElement();
    return compiled.matches(root) ? root : root.querySelector(compiled);
}

QList<HtmlElement> HtmlDocument::querySelectorAll(QStringView selector) const
{
    const CssSelector compiled(selector);
    const HtmlElement root = documentElement();
    QList<HtmlElement> found = root.querySelectorAll(compiled);
    if (compiled.matches(root))
        found.prepend(root);
    return found;
}
