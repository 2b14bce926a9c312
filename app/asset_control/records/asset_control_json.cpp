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
    QString text = value.toString();
    if (text.size() > max || assetControlHasControl(text))
        fail("Invalid asset control response text.");
    return text;
}

QString optionalText(const QJsonValue &value, qsizetype max)
{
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
    if (absent(value))
        return false;
    if (!value.isBool())
        fail("Invalid asset permission.");
    return value.toBool();
}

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

QString assetControlId(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!pattern.match(value).hasMatch() || value.toLongLong() > 2147483647LL)
        AssetControlJson::fail("Invalid asset control identifier.");
    return value;
}

namespace {

bool cursorShaped(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_:.-]+$"));
    return !value.isEmpty() && value.size() <= 2048 && pattern.match(value).hasMatch();
}

} // namespace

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
    const QString key = value.startsWith(u'-') ? value.mid(1) : value;
    if (!keys.contains(key))
        AssetControlJson::fail("Invalid asset sort.");
    return value;
}

QString assetControlCategoryFilter(const QString &value)
{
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
