/*
 * Decides whether an address found in a navigation catalogue may be opened, giving back the
 * resolved address or nothing. The raw text is checked first, because parsing could repair or hide
 * what is wrong with it. The address is then resolved against the origin, put to the saved-tab
 * rule, and searched for words that name an acting step, first in its path and then in its query.
 * Text that cannot be decoded counts as acting, so doubt leads to refusal.
 */
#include "app/navigation/navigation_page_uri.h"

#include "app/saved_tabs/records/saveable_tab_url.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxDecodes = 4;

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool hasUnsafeCharacter(const QString &text)
{
    // Covers the backslash, the space, the control characters below it and DEL. Characters beyond
    // ASCII pass.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\\' || c.unicode() <= 0x20 || c.unicode() == 0x7F;
    });
}

// QUrl would quietly repair a "%" without two hexadecimal digits after it.
bool hasMalformedEscape(const QString &text)
{
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
        // The first test catches an escape cut off by the end: in "%4" the sign is at 0 and 0 + 2
        // reaches the size of 2.
        if (i + 2 >= text.size() || !isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
            return true;
    }
    return false;
}

// Lower-cased, then decoded and lower-cased again until a pass changes
// nothing, at most four times, so that an escaped escape cannot hide a word.
std::optional<QString> unescapedLowerCase(const QString &text)
{
    // For example "%2564elete" becomes "%64elete", then "delete", and the third pass changes
    // nothing and stops the loop.
    QString result = text.toLower();
    for (int round = 0; round < kMaxDecodes; ++round) {
        const std::optional<QString> decoded = percentDecodedText(result);
        if (!decoded)
            return std::nullopt;
        const QString next = decoded->toLower();
        if (next == result)
            break;
        result = next;
    }
    return result;
}

// Platform administration pages whose paths look like steps that act; they
// are checked as if they were a plain page.
bool isAllowedAdministrationPath(const QString &path)
{
    return path == "/api/docs/"_L1 || path == "/kiosk/screens/"_L1 || path == "/safety/actions/"_L1;
}

bool pathActs(const QString &encodedPath)
{
    // Words must fill a path segment, apart from the last group, which also allows a tail after
    // "-" or "_": "/app/delete-user/" matches and "/app/deleted/" does not. The path is decoded
    // before matching, so an escaped slash also bounds a segment.
    static const QRegularExpression acting(
        u"(^|/)(?:actions?|sessions?|exchange|locked|nav[_-]?layout|"
        "(?:set|change|toggle)[_-]?(?:layout|navigation)|"
        "(?:delete|remove|save|update|unlock|lock)(?:[-_][^/]*)?)(/|$)"_s);
    const std::optional<QString> path = unescapedLowerCase(encodedPath);
    return !path || acting.match(*path).hasMatch();
}

bool queryActs(const QString &encodedQuery)
{
    static const QSet<QString> acting {
        u"action"_s,           u"method"_s, u"command"_s, u"operation"_s, u"navlayout"_s,
        u"navigationlayout"_s, u"layout"_s, u"locked"_s,  u"logout"_s,    u"login"_s,
        u"delete"_s,           u"remove"_s,
    };
    for (const QString &pair : encodedQuery.split(u'&', Qt::SkipEmptyParts)) {
        // Without a "=", indexOf() gives -1 and left(-1) returns the whole pair, so a bare
        // "logout" is tested as a name too. Values are not looked at.
        QString name = pair.left(pair.indexOf(u'='));
        name.replace(u'+', u' ');
        const std::optional<QString> decoded = percentDecodedText(name);
        if (!decoded)
            return true;
        const std::optional<QString> plain = unescapedLowerCase(*decoded);
        if (!plain)
            return true;
        // Dropping all but letters and digits makes spellings equal: "Nav_Layout" and "nav-layout"
        // both become "navlayout".
        QString letters;
        for (const QChar c : *plain) {
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                letters.append(c);
        }
        if (acting.contains(letters))
            return true;
    }
    return false;
}

} // namespace

std::optional<QUrl> navigationPageUri(const QString &text, const QUrl &origin)
{
    if (text.isEmpty() || text.size() > kMaxNavigationPageAddress)
        return std::nullopt;
    // A leading "//" would resolve to another host under the origin's scheme.
    if (hasUnsafeCharacter(text) || hasMalformedEscape(text) || text.startsWith("//"_L1))
        return std::nullopt;
    const QUrl reference(text, QUrl::StrictMode);
    if (!reference.isValid() || reference.hasFragment())
        return std::nullopt;
    const QUrl resolved = origin.resolved(reference);
    // The probe replaces only the path, so an excepted page must still pass the origin and query
    // checks. The exception needs the exact path: "/safety/actions/5" does not get it and is
    // refused for its "actions" segment.
    QUrl probe = resolved;
    if (isAllowedAdministrationPath(resolved.path(QUrl::FullyEncoded)))
        probe.setPath(u"/navigation-page"_s);
    if (!isSaveableTabUrl(probe, origin))
        return std::nullopt;
    if (pathActs(probe.path(QUrl::FullyEncoded)))
        return std::nullopt;
    if (resolved.hasQuery() && queryActs(resolved.query(QUrl::FullyEncoded)))
        return std::nullopt;
    return resolved;
}

std::optional<QUrl> navigationPageUri(const QUrl &url, const QUrl &origin)
{
    // Going back through the encoded text puts a parsed address through the raw-text checks as
    // well. An empty QUrl gives empty text and so no page.
    return navigationPageUri(url.toString(QUrl::FullyEncoded), origin);
}
