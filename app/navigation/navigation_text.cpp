/*
 * Cleans up label text by JavaScript's idea of white space, working on single UTF-16 units, and
 * decides which addresses count as platform pages. The splitting, trimming and label functions all
 * rest on isJsSpace(), so a change there shifts every one of them.
 */
#include "app/navigation/navigation_text.h"

#include "app/webview/saveable_tab_url.h"

namespace navigation_text {

// QChar::isSpace() would not do: it accepts U+0085, which JavaScript does not, and misses U+FEFF.
bool isJsSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

QString jsTrim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isJsSpace(text[begin]))
        ++begin;
    // The bound on begin stops the scan for text that is all white space, which gives an empty
    // string.
    while (end > begin && isJsSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QStringList jsSplit(QStringView text)
{
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        if (!isJsSpace(c)) {
            part.append(c);
            continue;
        }
        if (!part.isEmpty())
            parts.append(part);
        part.clear();
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts;
}

QString cut(const QString &text, qsizetype length)
{
    return text.left(length);
}

QString textOf(const QString &text)
{
    // Cutting comes last, so a long run of white space uses up one unit of the 180.
    return cut(jsSplit(text).join(u' '), 180);
}

std::optional<QUrl> platformPageUri(const QUrl &url, const QUrl &origin)
{
    // Three administration pages whose path shapes the saved-tab rule refuses.
    QUrl probe = url;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path == u"/api/docs/" || path == u"/kiosk/screens/" || path == u"/safety/actions/")
        probe.setPath(QStringLiteral("/navigation-page"));
    if (!isSaveableTabUrl(probe, origin))
        return std::nullopt;
    // The probe serves the check alone; the caller gets the address unchanged.
    return url;
}

} // namespace navigation_text
