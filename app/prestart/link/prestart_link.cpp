/*
 * Parses a web address into a PrestartLink in three stages: the address itself, the decoding of
 * its query, and then the rules of the known keys. The first rule that fails ends the parse with
 * none, so a caller gets a complete link or nothing. An unknown key changes nothing in the result,
 * but one that cannot be decoded still refuses the link.
 */
#include "app/prestart/link/prestart_link.h"

#include "app/config/config.h"
#include "toolkit/foundation/form_component.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList kPaths {QStringLiteral("/pre-start"), QStringLiteral("/pre-start/"),
                          QStringLiteral("/pre-start-perform"),
                          QStringLiteral("/pre-start-perform/")};
const QStringList kSingleKeys {QStringLiteral("pre_start_id"),
                               QStringLiteral("asset_id"),
                               QStringLiteral("pre_start_template_id"),
                               QStringLiteral("taking_over"),
                               QStringLiteral("no_login"),
                               QStringLiteral("action")};
constexpr qint64 kMaxId = 2147483647;

// Every value of every key, in order; none when any item cannot be decoded.
std::optional<QHash<QString, QStringList>> decodeQuery(const QUrl &uri)
{
    QHash<QString, QStringList> values;
    // Split while still encoded, so that an escaped "&" or "=" stays inside its value: "a=1%262"
    // is one item here, not two.
    const QString query = uri.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return values;
    for (const QString &item : query.split(QLatin1Char('&'))) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const auto key = decodeFormComponent(equals < 0 ? item : item.left(equals));
        // An item without "=" counts as a key with an empty value: "asset_id" reads the same as
        // "asset_id=".
        const auto value = decodeFormComponent(equals < 0 ? QString() : item.mid(equals + 1));
        if (!key || !value)
            return std::nullopt;
        values[*key].append(*value);
    }
    return values;
}

// 1 to 10 digits with a value from 1 to 2147483647.
std::optional<qint64> validId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // Ten digits fit a qint64, so the conversion cannot overflow before the range test: 2147483648
    // passes the pattern and is refused by the next line.
    const qint64 value = text.toLongLong();
    if (value < 1 || value > kMaxId)
        return std::nullopt;
    return value;
}

bool addressQualifies(const QUrl &uri, const QString &expectedHost, int expectedPort)
{
    if (!uri.isValid() || !CorvessenConfig::isAllowedPlatformOrigin(uri))
        return false;
    if (uri.host().toLower() != expectedHost.toLower() || !uri.userInfo().isEmpty())
        return false;
    // An https address that names no port counts as 443, so it matches an expectedPort of 443 and
    // fails against 8443.
    if (uri.scheme() == QLatin1String("https") && uri.port(443) != expectedPort)
        return false;
    return kPaths.contains(uri.path());
}

} // namespace

std::optional<PrestartLink> PrestartLink::fromUri(const QUrl &uri, const QString &expectedHost,
                                                  int expectedPort)
{
    if (!addressQualifies(uri, expectedHost, expectedPort))
        return std::nullopt;
    const auto query = decodeQuery(uri);
    if (!query)
        return std::nullopt;
    // A repeated key is refused even when its values agree, as in "asset_id=5&asset_id=5". After
    // this loop first() below is the sole value.
    for (const QString &key : kSingleKeys) {
        if (query->value(key).size() > 1)
            return std::nullopt;
    }
    // None when the key is absent, an empty string when it is there without a value.
    const auto single = [&](const QString &key) -> std::optional<QString> {
        const QStringList values = query->value(key);
        return values.isEmpty() ? std::nullopt : std::optional(values.first());
    };

    if (single(QStringLiteral("no_login")).value_or(QString()).trimmed().toLower()
        == QLatin1String("true"))
        return std::nullopt;
    const QString action = single(QStringLiteral("action")).value_or(QString());
    if (!action.isEmpty() && action != QLatin1String("take_over"))
        return std::nullopt;

    PrestartLink link;
    // An empty id counts as not given, but any other text must be a valid id: "asset_id=" leaves
    // the slot empty, while "asset_id=0" refuses the whole link.
    for (const auto &[key, slot] :
         {std::pair {QStringLiteral("asset_id"), &link.assetId},
          std::pair {QStringLiteral("pre_start_template_id"), &link.templateId}}) {
        const QString text = single(key).value_or(QString());
        if (text.isEmpty())
            continue;
        *slot = validId(text);
        if (!*slot)
            return std::nullopt;
    }

    if (const auto given = single(QStringLiteral("pre_start_id"))) {
        // Upper case and without blanks before the pattern is tried: "cps 12 3" becomes "CPS123".
        QString serial = given->toUpper();
        serial.remove(QRegularExpression(QStringLiteral("\\s")));
        static const QRegularExpression form(QStringLiteral("^(CPS)?[0-9]+$"));
        // A blank code names no sticker: the asset id may still.
        if (!serial.isEmpty() && !form.match(serial).hasMatch())
            return std::nullopt;
        if (!serial.isEmpty())
            link.prestartId = serial;
    }
    // A template id alone does not say what to open.
    if (!link.prestartId && !link.assetId)
        return std::nullopt;
    // Either spelling asks for the takeover. A "taking_over" other than "1", such as "true",
    // leaves it off and does not refuse the link.
    link.takeOver = action == QLatin1String("take_over")
        || single(QStringLiteral("taking_over")) == QStringLiteral("1");
    return link;
}
