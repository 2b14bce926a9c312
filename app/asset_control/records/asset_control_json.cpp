/*
 * Holds the checks that asset-control readers apply to single JSON values and to request
 * parameters: a check gives back the value it was handed or ends in fail(), which throws the
 * format error. The optional forms test for absence and then call the strict form, so a present
 * value of the wrong type is refused rather than taken as missing. For ids and objects the
 * namespace functions pass on to the free functions, which hold the rule itself. zonedTime() and
 * assetControlHasControl() answer through their result and do not throw.
 */
#include "app/asset_control/records/asset_control_json.h"

#include "app/asset_control/records/asset_control_exception.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace AssetControlJson {

void fail(const char *message)
{
    throw AssetControlFormatException(QString::fromLatin1(message));
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QJsonObject object(const QJsonValue &value)
{
    return assetControlObject(value);
}

QJsonArray list(const QJsonValue &value, qsizetype max)
{
    if (!value.isArray() || value.toArray().size() > max)
        fail("Invalid asset control response list.");
    return value.toArray();
}

QString text(const QJsonValue &value, qsizetype max)
{
    if (!value.isString())
        fail("Invalid asset control response text.");
    return text(value.toString(), max);
}

// Unlike the history reader's own text(), this refuses tabs and line breaks as well.
QString text(const QString &value, qsizetype max)
{
    if (value.size() > max || assetControlHasControl(value))
        fail("Invalid asset control response text.");
    return value;
}

QString optionalText(const QJsonValue &value, qsizetype max)
{
    // A missing member and an empty text that was sent give the same result, so a caller can't
    // tell them apart.
    return absent(value) ? QString() : text(value, max);
}

QString id(const QJsonValue &value)
{
    if (!value.isString())
        fail("Invalid asset control identifier.");
    return assetControlId(value.toString());
}

std::optional<QString> optionalId(const QJsonValue &value)
{
    if (absent(value))
        return std::nullopt;
    return id(value);
}

qint64 count(const QJsonValue &value, const char *message)
{
    // Qt's reader keeps no trace of how a number was written, so 3.0 reads
    // as 3: what is refused is a value that is no whole count.
    if (!value.isDouble())
        fail(message);
    const double number = value.toDouble();
    // Up to this bound, the largest signed 32-bit number, a double holds whole numbers exactly, so
    // the cast loses nothing. 2.5 is refused because floor gives 2.
    if (!std::isfinite(number) || number < 0 || number > 2147483647.0
        || std::floor(number) != number)
        fail(message);
    return qint64(number);
}

std::optional<qint64> optionalCount(const QJsonValue &value)
{
    if (absent(value))
        return std::nullopt;
    return count(value);
}

bool flag(const QJsonValue &value)
{
    // A permission that the reply leaves out is withheld, not assumed. The text "true" is refused.
    if (absent(value))
        return false;
    if (!value.isBool())
        fail("Invalid asset permission.");
    return value.toBool();
}

// The shape is tested before Qt parses, since Qt would take a text without a zone as local time.
// The result is an instant: "2024-03-05T10:00:00+02:00" and "2024-03-05T08:00:00Z" give the same
// number.
std::optional<qint64> zonedTime(const QString &text, qsizetype max)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T.*(?:Z|[+-]\\d{2}:\\d{2})$"));
    if (text.isEmpty() || text.size() > max || !shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

} // namespace AssetControlJson

bool assetControlHasControl(QStringView text)
{
    for (const QChar unit : text) {
        if (unit.unicode() < 32 || unit.unicode() == 127)
            return true;
    }
    return false;
}

namespace {

// Checked by hand: a bootstrap holds tens of thousands of ids, and a
// regular expression's match costs more than the rest of a scope's reading.
bool idShaped(QStringView value)
{
    // 2147483647 has ten digits. Stopping at that length keeps the sum below far inside 64 bits:
    // 9999999999 is added up without overflow and refused by the final comparison. The test for a
    // leading zero refuses "0" itself too.
    if (value.isEmpty() || value.size() > 10 || value.front() == u'0')
        return false;
    qint64 number = 0;
    for (const QChar unit : value) {
        if (unit < u'0' || unit > u'9')
            return false;
        number = number * 10 + (unit.unicode() - u'0');
    }
    return number <= 2147483647LL;
}

// Compares with ASCII ranges, so accented letters and other scripts' digits are refused. Revisions
// share this rule with cursors, so a change here affects both.
bool cursorShaped(QStringView value)
{
    if (value.isEmpty() || value.size() > 2048)
        return false;
    for (const QChar unit : value) {
        const char16_t code = unit.unicode();
        const bool allowed = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z')
            || (code >= u'0' && code <= u'9') || code == u'_' || code == u':' || code == u'.'
            || code == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

QString assetControlId(const QString &value)
{
    if (!idShaped(value))
        AssetControlJson::fail("Invalid asset control identifier.");
    return value;
}

QString assetControlCursor(const QString &value)
{
    if (!cursorShaped(value))
        AssetControlJson::fail("Invalid asset control cursor.");
    return value;
}

QString assetControlRevision(const QString &value)
{
    if (!cursorShaped(value))
        AssetControlJson::fail("Invalid asset revision.");
    return value;
}

QString assetControlSort(const QString &value)
{
    static const QStringList keys {
        QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("client"),
        QStringLiteral("customer"),  QStringLiteral("site"), QStringLiteral("device"),
        QStringLiteral("status"),
    };
    // Takes off one minus sign at most: "-name" passes, while "--name" is looked up as "-name" and
    // refused. The caller gets the value back with its sign.
    const QString key = value.startsWith(u'-') ? value.mid(1) : value;
    if (!keys.contains(key))
        AssetControlJson::fail("Invalid asset sort.");
    return value;
}

QString assetControlCategoryFilter(const QString &value)
{
    // The two words come first because the id check below would refuse them.
    if (value == u"all" || value == u"uncategorised")
        return value;
    return assetControlId(value);
}

QJsonObject assetControlObject(const QJsonValue &value)
{
    // Qt's objects have text keys only.
    if (!value.isObject())
        AssetControlJson::fail("Invalid asset control response object.");
    return value.toObject();
}
