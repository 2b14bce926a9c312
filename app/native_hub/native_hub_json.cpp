/*
 * Turns loosely typed JSON values into checked Qt values and throws through fail() at the first
 * broken rule. The optional readers settle null or missing first and then hand over to the strict
 * ones, so a present but malformed value still throws. Paths pass three stages: the text limits,
 * the shape of the decoded URL, then the query rule of the page they name. No state is kept
 * between calls, so the readers can run in any order, and that order decides which message a reply
 * with several bad fields gives.
 */
#include "app/native_hub/native_hub_json.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_json.h"

#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace NativeHubJson {

namespace {

const QString kText = u"Invalid native response text."_s;
const QString kIdentifier = u"Invalid native response identifier."_s;
const QString kNotificationPath = u"Invalid native notification path."_s;
const QString kActionPath = u"Invalid native action path."_s;

// The largest signed 32-bit value; count() relies on this bound for its cast to int.
constexpr qint64 kMaxIdentifier = 2147483647;

// Inbox bodies run to 8,000 characters a hundred times a page: the scan
// has no early exit, so that the compiler runs it a vector at a time.
bool hasControl(QStringView text, bool multiLine)
{
    // Looks for U+0000 alone, so the other control characters pass here, not just line breaks and
    // tabs.
    if (multiLine)
        return text.contains(QChar(0));
    bool any = false;
    for (const QChar c : text)
        any |= c.unicode() < 0x20;
    return any;
}

// The limit counts UTF-16 units, so a character outside the basic plane uses two. Empty text
// passes.
QString checkedText(const QJsonValue &value, qsizetype maximum, bool multiLine)
{
    if (!value.isString())
        fail(kText);
    QString result = value.toString();
    if (result.size() > maximum || hasControl(result, multiLine))
        fail(kText);
    return result;
}

// The id a known page's query must carry, under the identifier rule too.
void requireQuery(const QString &raw, const QRegularExpression &form, const QString &message)
{
    // The id is the last group of each form: group 1 of the reminder and editor forms, group 2
    // after the scope in the hierarchy form. The forms bound only the digits, so 9999999999
    // matches and is then refused by isIdentifier().
    const QRegularExpressionMatch match = form.match(raw);
    if (!match.hasMatch() || !isIdentifier(match.captured(match.lastCapturedIndex())))
        fail(message);
}

// The decoded path picks the page, while the stricter rules test the raw text, so a
// percent-encoded spelling of those pages is refused: "/notifications/?edit=%37" decodes to edit=7
// but does not match the editor form.
void checkKnownPath(const QString &raw, const QUrl &decoded)
{
    static const QStringList exact {u"/messaging/inbox/"_s, u"/service-schedule/"_s,
                                    u"/inductions/"_s, u"/issues/"_s};
    static const QStringList openQuery {u"/map/"_s,
                                        u"/pre_start/"_s,
                                        u"/pre-start/"_s,
                                        u"/asset_control_2/"_s,
                                        u"/asset-control-2/"_s,
                                        u"/asset-details/"_s,
                                        u"/apps/"_s,
                                        u"/profile/"_s};
    static const QStringList queryKeys {u"asset_id"_s, u"client_id"_s, u"id"_s, u"view"_s};
    static const QRegularExpression reminder(
        u"^/service-reminders/\\?reminder_id=([1-9][0-9]{0,9})$"_s);
    static const QRegularExpression editor(u"^/notifications/\\?edit=([1-9][0-9]{0,9})$"_s);
    static const QRegularExpression hierarchy(
        u"^/(?:asset-control-2|asset_control_2)/\\?scope=(client|customer|site)&id=([1-9][0-9]{0,9})$"_s);
    const QString part = decoded.path();
    const QUrlQuery query(decoded);
    // These pages take no query: "/issues/?id=4" has the path "/issues/", but the raw text differs
    // from it and fails.
    if (exact.contains(part)) {
        if (raw != part)
            fail(kNotificationPath);
        return;
    }
    if (part == u"/service-reminders/"_s)
        return requireQuery(raw, reminder, u"Invalid native service reminder path."_s);
    if (part == u"/notifications/"_s)
        return requireQuery(raw, editor, u"Invalid native notification editor path."_s);
    // Without a scope, both spellings fall through to the open pages below. There "scope" is not a
    // permitted key, so it works on these two pages alone and only in the full hierarchy form.
    if ((part == u"/asset-control-2/"_s || part == u"/asset_control_2/"_s)
        && query.hasQueryItem(u"scope"_s))
        return requireQuery(raw, hierarchy, u"Invalid native hierarchy path."_s);
    if (!openQuery.contains(part))
        fail(kActionPath);
    // Only the keys are checked, not their values; a path without a query passes.
    for (const auto &item : query.queryItems()) {
        if (!queryKeys.contains(item.first))
            fail(kActionPath);
    }
}

} // namespace

void fail(const QString &message)
{
    throw LiveMapFormatException(message);
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString text(const QJsonValue &value, qsizetype maximum)
{
    return checkedText(value, maximum, false);
}

QString multiLineText(const QJsonValue &value, qsizetype maximum)
{
    return checkedText(value, maximum, true);
}

std::optional<QString> optionalText(const QJsonValue &value, qsizetype maximum)
{
    if (isAbsent(value))
        return std::nullopt;
    return text(value, maximum);
}

// Only null or missing becomes empty; a number or an overlong string still throws.
QString textOrEmpty(const QJsonValue &value, qsizetype maximum)
{
    return optionalText(value, maximum).value_or(QString());
}

bool isIdentifier(QStringView text)
{
    // Refusing a leading zero gives each id a single spelling, so the records can compare ids as
    // text. The ten-digit limit also keeps the conversion below from overflowing.
    if (text.isEmpty() || text.size() > 10 || text.front() == u'0')
        return false;
    // Compares with ASCII digits, since QChar::isDigit() would also accept digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Needed on top of the length limit: 2147483648 has ten digits but is one too large.
    return text.toLongLong() <= kMaxIdentifier;
}

QString identifier(const QJsonValue &value)
{
    if (!value.isString() || !isIdentifier(value.toString()))
        fail(kIdentifier);
    return value.toString();
}

std::optional<QString> optionalIdentifier(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return identifier(value);
}

int count(const QJsonValue &value, const QString &message)
{
    // The type test must come first: toInteger() gives 0 for a value that is no integer, which
    // would pass as a valid count.
    if (!detail::isJsonInteger(value) || value.toInteger() < 0
        || value.toInteger() > kMaxIdentifier)
        fail(message);
    return int(value.toInteger());
}

bool flag(const QJsonValue &value)
{
    if (!value.isBool())
        fail(u"Invalid native response flag."_s);
    return value.toBool();
}

QJsonArray list(const QJsonValue &value, qsizetype maximum)
{
    if (!value.isArray() || value.toArray().size() > maximum)
        fail(u"Invalid native response list."_s);
    return value.toArray();
}

QJsonObject object(const QJsonValue &value)
{
    if (!value.isObject())
        fail(u"Invalid native response object."_s);
    return value.toObject();
}

bool endsWithZone(QStringView text)
{
    if (text.endsWith(u'Z'))
        return true;
    if (text.size() < 6)
        return false;
    // "+10:00" fills these six units; for "+1000" they start one character too early, so it is
    // refused. Only the shape is tested here, not the range of hours or minutes. The length test
    // above keeps last(6) within the text.
    const QStringView offset = text.last(6);
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    return (offset[0] == u'+' || offset[0] == u'-') && digit(offset[1]) && digit(offset[2])
        && offset[3] == u':' && digit(offset[4]) && digit(offset[5]);
}

QDateTime time(const QJsonValue &value)
{
    const QString raw = text(value, 50);
    // Tested before parsing so that a time without an offset, which names no single moment, gets
    // its own message.
    if (!endsWithZone(raw))
        fail(u"Native response time needs an offset."_s);
    const std::optional<QDateTime> parsed = detail::parseIsoDateTime(raw, false);
    if (!parsed)
        fail(u"Invalid native response time."_s);
    return *parsed;
}

std::optional<QDateTime> optionalTime(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return time(value);
}

QUrl decodedUrl(const QString &path)
{
    // The whole text is decoded before it is split, so an encoded "?" counts as the start of the
    // query.
    return QUrl(QUrl::fromPercentEncoding(path.toUtf8()), QUrl::StrictMode);
}

QString pathPart(const QString &path)
{
    return decodedUrl(path).path();
}

QString path(const QJsonValue &value)
{
    const QString raw = text(value, 500);
    const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    const QUrl url(decoded, QUrl::StrictMode);
    // Tests the decoded form, because "/%2Fhost" looks like a local path but decodes to "//host",
    // which names another host.
    if (!decoded.startsWith(u'/') || decoded.startsWith(u"//"_s) || decoded.contains(u'\\')
        || !url.isValid() || !url.scheme().isEmpty() || url.hasFragment()
        || !url.authority().isEmpty())
        fail(kActionPath);
    checkKnownPath(raw, url);
    // The text is returned as sent, still encoded; callers that compare pages go through
    // pathPart().
    return raw;
}

} // namespace NativeHubJson
