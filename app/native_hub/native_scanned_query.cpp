/*
 * Turns the text of a scanned code into a search query, or none. Control characters refuse the
 * text first; then a pre-start link gives its single id and a text of "CPS" and digits gives that
 * code, both through stickerQuery(). What is left is searched as trimmed text if its length fits.
 */
#include "app/native_hub/native_scanned_query.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code <= 0x1F || (code >= 0x7F && code <= 0x9F))
            return true;
    }
    return false;
}

QString withoutSpace(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

std::optional<QString> stickerQuery(const QString &value)
{
    static const QRegularExpression form(u"^(?:CPS)?[0-9]+$"_s);
    if (hasControl(value))
        return std::nullopt;
    // " cps 00 123" becomes "CPS123": spaces go, letters are raised, and the prefix and leading
    // zeros are dropped before the nine-digit limit counts.
    QString code = withoutSpace(value).toUpper();
    if (!form.match(code).hasMatch())
        return std::nullopt;
    if (code.startsWith(u"CPS"_s))
        code.remove(0, 3);
    while (code.startsWith(u'0'))
        code.remove(0, 1);
    // Nothing is left of a code that is all zeros, so "CPS000" gives no query.
    if (code.isEmpty() || code.size() > 9)
        return std::nullopt;
    return u"CPS"_s + code;
}

bool isPrestartLink(const QUrl &url)
{
    static const QStringList paths {u"/pre-start"_s, u"/pre-start/"_s, u"/pre-start-perform"_s,
                                    u"/pre-start-perform/"_s};
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
        && !url.host().isEmpty() && paths.contains(url.path());
}

} // namespace

std::optional<QString> scannedSearchQuery(const QString &text)
{
    static const QRegularExpression sticker(u"^CPS[0-9]+$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    if (hasControl(text))
        return std::nullopt;
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (isPrestartLink(url)) {
        const QString raw = url.query(QUrl::FullyEncoded);
        const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
        // Escapes that are not valid UTF-8 decode to the replacement character, so such a link is
        // refused.
        if (raw.contains(u'%') && decoded.contains(QChar::ReplacementCharacter))
            return std::nullopt;
        const QStringList ids
            = QUrlQuery(url).allQueryItemValues(u"pre_start_id"_s, QUrl::FullyDecoded);
        // A single id decides alone: if it is no sticker code there is no query, while a link
        // without the parameter goes on below as text.
        if (ids.size() == 1)
            return stickerQuery(ids.first());
        if (ids.size() > 1)
            return std::nullopt;
    }
    const QString compact = withoutSpace(trimmed);
    if (sticker.match(compact).hasMatch())
        return stickerQuery(compact);
    if (trimmed.size() >= 2 && trimmed.size() <= 120)
        return trimmed;
    return std::nullopt;
}
