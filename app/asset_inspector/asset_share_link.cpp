/*
 * Turns server replies about public links into checked values, and writes the request for a new
 * one. readShareLinks confirms the reply, then hands each list element to
 * AssetShareLink::fromJson, which checks the token, the address against that token and the given
 * origin, the dates and the other fields. A bad field throws LiveMapFormatException, so one bad
 * element fails the whole list. In the other direction AssetShareDraft checks the user's input and
 * throws LiveMapArgumentException; toJson does not call validate, so that is a separate step
 * before it.
 */
#include "app/asset_inspector/asset_share_link.h"

#include "app/platform_data/live_map_exception.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kLongestLabel = 120;

[[noreturn]] void invalid(const QString &message)
{
    throw LiveMapFormatException(message);
}

[[noreturn]] void invalidDetails()
{
    invalid(u"Invalid share link details."_s);
}

qsizetype codePoints(const QString &text)
{
    // QString::size counts UTF-16 units, so an emoji outside the basic plane would count as 2;
    // here it counts as 1.
    return text.toUcs4().size();
}

int portOf(const QUrl &url)
{
    // An https address that spells out port 443 must equal one that leaves it out.
    return url.port(url.scheme() == u"http" ? 80 : 443);
}

bool isInteger(const QJsonValue &value)
{
    // toInteger falls back to 0 for a number with a fraction, so 2.5 is compared with 0 and
    // refused, while 3.0 equals 3 and passes.
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

} // namespace

QString assetShareToken(const QJsonValue &value)
{
    // 43 characters of 6 bits hold 258 bits, 2 more than 32 bytes fill. Those 2 low bits must be
    // zero, which leaves 16 values for the last character: 0 (A), 4 (E), 8 (I) and so on up to 60
    // (8).
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$"_s);
    if (!value.isString() || !pattern.match(value.toString()).hasMatch())
        invalid(u"Invalid share link token."_s);
    return value.toString();
}

QUrl assetShareUrl(const QJsonValue &value, const QUrl &origin, const QString &token)
{
    assetShareToken(token);
    QUrl expected = origin;
    expected.setPath(u"/share/"_s + token + u'/');
    expected.setQuery(QString());
    expected.setFragment(QString());
    const QUrl url(value.toString(), QUrl::StrictMode);
    // Even an empty query or fragment, a bare "?" or "#", counts as present and is refused.
    const bool matches = value.isString() && url.isValid() && !url.scheme().isEmpty()
        && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && url.scheme() == origin.scheme()
        && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && portOf(url) == portOf(origin) && url.path() == expected.path();
    if (!matches)
        invalid(u"Invalid share link URL."_s);
    return url;
}

AssetShareLink AssetShareLink::fromJson(const QJsonObject &json, const QUrl &origin)
{
    AssetShareLink link;
    link.token = assetShareToken(json.value(u"token"));
    // Needs the token read just before, because the path must contain that same token.
    link.url = assetShareUrl(json.value(u"url"), origin, link.token);
    link.windowStart = detail::shareDate(json.value(u"window_start"));
    link.windowEnd = detail::shareDate(json.value(u"window_end"));
    const QJsonValue label = json.value(u"label");
    const QJsonValue revoked = json.value(u"revoked");
    const QJsonValue isValid = json.value(u"is_valid");
    const QJsonValue views = json.value(u"view_count");
    // An absent key reads as undefined and fails its type check. Both flags false is accepted: the
    // link has run out without being revoked.
    if (!label.isString() || codePoints(label.toString()) > kLongestLabel || !revoked.isBool()
        || !isValid.isBool() || (revoked.toBool() && isValid.toBool()) || !isInteger(views)
        || views.toInteger() < 0 || link.windowEnd <= link.windowStart)
        invalidDetails();
    link.label = label.toString();
    link.revoked = revoked.toBool();
    link.isValid = isValid.toBool();
    link.viewCount = views.toInteger();
    link.expiresAt = detail::shareDate(json.value(u"expires_at"));
    return link;
}

AssetShareLink AssetShareLink::revokedCopy() const
{
    AssetShareLink copy = *this;
    copy.revoked = true;
    copy.isValid = false;
    return copy;
}

AssetShareCreated AssetShareCreated::fromJson(const QJsonObject &json, const QUrl &origin)
{
    AssetShareCreated created;
    created.token = assetShareToken(json.value(u"token"));
    created.url = assetShareUrl(json.value(u"url"), origin, created.token);
    return created;
}

AssetShareDraft::AssetShareDraft(QDateTime windowStart, QDateTime windowEnd, int expiryDays,
                                 QString label)
    : windowStart(windowStart.toUTC())
    , windowEnd(windowEnd.toUTC())
    , expiryDays(expiryDays)
    , label(std::move(label))
{ }

void AssetShareDraft::validate(const QDateTime &now) const
{
    // Equal ends are refused too. Together with the next check this puts the start in the past as
    // well.
    if (!(windowEnd > windowStart))
        throw LiveMapArgumentException(u"The end of the window must be after the start."_s);
    if (windowEnd > now)
        throw LiveMapArgumentException(u"Choose a historical window ending now or earlier."_s);
    if (expiryDays < 1 || expiryDays > 365)
        throw LiveMapArgumentException(u"Choose a link lifetime from 1 to 365 days."_s);
    const QList<uint> points = label.toUcs4();
    const bool oneLine = std::none_of(points.cbegin(), points.cend(),
                                      [](uint point) { return point < 32 || point == 127; });
    if (points.size() > kLongestLabel || !oneLine)
        throw LiveMapArgumentException(u"Use a label of up to 120 characters on one line."_s);
}

QJsonObject AssetShareDraft::toJson(const QString &assetId) const
{
    return {{u"asset_id"_s, assetId},
            {u"window_start"_s, detail::shareDateText(windowStart)},
            {u"window_end"_s, detail::shareDateText(windowEnd)},
            {u"expiry_days"_s, expiryDays},
            {u"label"_s, label}};
}

namespace detail {

QDateTime shareDate(const QJsonValue &value)
{
    static const QRegularExpression pattern(
        uR"(^\d{4}-\d{2}-\d{2}T(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d(?:\.\d{1,6})?(?:Z|[+-](?:[01]\d|2[0-3]):[0-5]\d)$)"_s);
    const QString text = value.toString();
    if (!value.isString() || !pattern.match(text).hasMatch())
        invalid(u"Invalid share link date."_s);
    const QDate day(text.first(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // Qt keeps milliseconds: the fraction is read apart, to three digits.
    const qsizetype dot = text.indexOf(u'.');
    // The first 19 characters are the date and time, so searching from there keeps the date's
    // hyphens from being taken for a negative offset.
    qsizetype zone = text.indexOf(u'Z', 19);
    if (zone < 0)
        zone = std::max(text.indexOf(u'+', 19), text.indexOf(u'-', 19));
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1, zone - dot - 1);
    QDateTime parsed = QDateTime::fromString(text.first(19) + text.mid(zone), Qt::ISODate);
    if (!day.isValid() || !parsed.isValid())
        invalid(u"Invalid share link date."_s);
    // Digits past the third are cut, not rounded. For "10:20:30.1239+10:00" the fraction "1239"
    // gives 123 ms; ".5" is padded to "500", and no fraction gives "000".
    parsed = parsed.addMSecs(fraction.leftJustified(3, u'0').first(3).toLongLong());
    return parsed.toUTC();
}

QString shareDateText(const QDateTime &instant)
{
    // The "Z" is added as plain text, so the conversion to UTC has to come first.
    return instant.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

void requireShareOk(const QJsonObject &reply)
{
    const QJsonValue ok = reply.value(u"ok");
    if (!ok.isBool() || !ok.toBool())
        invalid(u"Unconfirmed share link response."_s);
}

QList<AssetShareLink> readShareLinks(const QJsonObject &reply, const QUrl &origin)
{
    requireShareOk(reply);
    const QJsonValue links = reply.value(u"links");
    if (!links.isArray())
        invalid(u"Invalid share links list."_s);
    QList<AssetShareLink> result;
    QSet<QString> tokens;
    for (const QJsonValue &element : links.toArray()) {
        if (!element.isObject())
            invalidDetails();
        AssetShareLink link = AssetShareLink::fromJson(element.toObject(), origin);
        if (tokens.contains(link.token))
            invalid(u"Duplicate share link."_s);
        // Must come before the move below, which may leave link.token empty.
        tokens.insert(link.token);
        result.append(std::move(link));
    }
    return result;
}

} // namespace detail
