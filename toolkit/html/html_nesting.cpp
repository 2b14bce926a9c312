#include "toolkit/html/html_nesting.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

bool isOneOf(const QString &name, std::initializer_list<QLatin1String> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](QLatin1String candidate) { return name == candidate; });
}

bool isVoidElement(const QString &name)
{
    return isOneOf(name,
                   {QLatin1String("area"), QLatin1String("base"), QLatin1String("basefont"),
                    QLatin1String("bgsound"), QLatin1String("br"), QLatin1String("col"),
                    QLatin1String("embed"), QLatin1String("frame"), QLatin1String("hr"),
                    QLatin1String("image"), QLatin1String("img"), QLatin1String("input"),
                    QLatin1String("keygen"), QLatin1String("link"), QLatin1String("meta"),
                    QLatin1String("param"), QLatin1String("source"), QLatin1String("track"),
                    QLatin1String("wbr")});
}

// Elements whose content is text up to their own end tag.
bool isRawTextElement(const QString &name)
{
    return isOneOf(name,
                   {QLatin1String("script"), QLatin1String("style"), QLatin1String("textarea"),
                    QLatin1String("title"), QLatin1String("xmp"), QLatin1String("iframe"),
                    QLatin1String("noembed"), QLatin1String("noframes"),
                    QLatin1String("noscript")});
}

bool closesParagraph(const QString &name)
{
    return isOneOf(
        name, {QLatin1String("address"),    QLatin1String("article"), QLatin1String("aside"),
               QLatin1String("blockquote"), QLatin1String("details"), QLatin1String("dialog"),
               QLatin1String("div"),        QLatin1String("dl"),      QLatin1String("fieldset"),
               QLatin1String("figcaption"), QLatin1String("figure"),  QLatin1String("footer"),
               QLatin1String("form"),       QLatin1String("h1"),      QLatin1String("h2"),
               QLatin1String("h3"),         QLatin1String("h4"),      QLatin1String("h5"),
               QLatin1String("h6"),         QLatin1String("header"),  QLatin1String("hgroup"),
               QLatin1String("main"),       QLatin1String("menu"),    QLatin1String("nav"),
               QLatin1String("ol"),         QLatin1String("pre"),     QLatin1String("section"),
               QLatin1String("table"),      QLatin1String("ul")});
}

// Whether a start tag `name` ends an open element `open` whose end tag the
// page left out.
bool startTagEnds(const QString &name, const QString &open)
{
    if (open == u"p")
        return name == u"p" || name == u"li" || name == u"dt" || name == u"dd"
            || closesParagraph(name);
    if (name == u"li")
        return open == u"li";
    if (name == u"dt" || name == u"dd")
        return open == u"dt" || open == u"dd";
    if (name == u"option")
        return open == u"option";
    if (name == u"optgroup")
        return open == u"option" || open == u"optgroup";
    if (name == u"td" || name == u"th")
        return open == u"td" || open == u"th";
    if (name == u"tr")
        return open == u"td" || open == u"th" || open == u"tr";
    if (name == u"thead" || name == u"tbody" || name == u"tfoot")
        return isOneOf(open,
                       {QLatin1String("td"), QLatin1String("th"), QLatin1String("tr"),
                        QLatin1String("thead"), QLatin1String("tbody"), QLatin1String("tfoot")});
    if (isOneOf(
            name,
            {QLatin1String("rb"), QLatin1String("rt"), QLatin1String("rtc"), QLatin1String("rp")}))
        return isOneOf(
            open,
            {QLatin1String("rb"), QLatin1String("rt"), QLatin1String("rtc"), QLatin1String("rp")});
    return false;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool endsTagName(QChar c)
{
    return c == u'>' || c == u'/' || c.isSpace();
}

class NestingScan
{
public:
    NestingScan(QStringView html, int depth)
        : m_html(html)
        , m_depth(depth)
    { }

    bool exceeded()
    {
        while (m_at < m_html.size()) {
            const qsizetype open = m_html.indexOf(u'<', m_at);
            if (open < 0)
                return false;
            m_at = open + 1;
            if (tail().startsWith(u"!--"))
                skipPast(u"-->");
            else if (tail().startsWith(u'!') || tail().startsWith(u'?'))
                skipPast(u">");
            else if (tail().startsWith(u'/'))
                endTag();
            else if (m_at < m_html.size() && isAsciiLetter(m_html.at(m_at)) && startTag())
                return true;
        }
        return false;
    }

private:
    QStringView tail() const { return m_html.sliced(m_at); }

    void skipPast(QStringView marker)
    {
        const qsizetype found = m_html.indexOf(marker, m_at);
        m_at = found < 0 ? m_html.size() : found + marker.size();
    }

    QString tagName()
    {
        const qsizetype start = m_at;
        while (m_at < m_html.size() && !endsTagName(m_html.at(m_at)))
            ++m_at;
        return m_html.sliced(start, m_at - start).toString().toLower();
    }

    // Skips the attributes up to the tag's end; whether the tag closes itself.
    bool skipAttributes()
    {
        bool selfClosing = false;
        while (m_at < m_html.size()) {
            const QChar c = m_html.at(m_at++);
            if (c == u'>')
                return selfClosing;
            selfClosing = c == u'/';
            if (c != u'=')
                continue;
            while (m_at < m_html.size() && m_html.at(m_at).isSpace())
                ++m_at;
            if (m_at < m_html.size() && (m_html.at(m_at) == u'"' || m_html.at(m_at) == u'\'')) {
                const QChar quote = m_html.at(m_at);
                const qsizetype close = m_html.indexOf(quote, m_at + 1);
                m_at = close < 0 ? m_html.size() : close + 1;
            }
        }
        return selfClosing;
    }

    void endTag()
    {
        ++m_at;
        const QString name = tagName();
        skipAttributes();
        const auto open = std::find(m_open.rbegin(), m_open.rend(), name);
        if (open == m_open.rend())
            return;
        m_open.erase(std::next(open).base(), m_open.end());
        m_foreign = std::count_if(m_open.cbegin(), m_open.cend(), isForeignRoot);
    }

    // Whether the nesting now exceeds the limit.
    bool startTag()
    {
        const QString name = tagName();
        const bool selfClosing = skipAttributes();
        if (isVoidElement(name) || (selfClosing && m_foreign > 0))
            return false;
        while (!m_open.empty() && startTagEnds(name, m_open.back()))
            m_open.pop_back();
        m_open.push_back(name);
        m_foreign += isForeignRoot(name) ? 1 : 0;
        if (qsizetype(m_open.size()) > m_depth)
            return true;
        if (isRawTextElement(name)) {
            const QString end = QStringLiteral("</") + name;
            const qsizetype found = m_html.indexOf(end, m_at, Qt::CaseInsensitive);
            m_at = found < 0 ? m_html.size() : found;
        } else if (name == u"plaintext") {
            m_at = m_html.size();
        }
        return false;
    }

    static bool isForeignRoot(const QString &name) { return name == u"svg" || name == u"math"; }

    const QStringView m_html;
    const int m_depth;
    qsizetype m_at = 0;
    std::vector<QString> m_open;
    qsizetype m_foreign = 0;
};

} // namespace

bool htmlNestsDeeperThan(QStringView html, int depth)
{
    return NestingScan(html, depth).exceeded();
}
