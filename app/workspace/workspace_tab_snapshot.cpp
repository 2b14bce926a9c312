#include "app/workspace/workspace_tab_snapshot.h"

#include "app/config.h"
#include "app/workspace/workspace_exception.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

namespace {

constexpr int kMaxTitle = 512;
constexpr int kMaxId = 128;
constexpr int kMaxAddress = 8192;
constexpr int kMaxPathDecodes = 4;

bool isWebKind(const QString &kind)
{
    return kind == QLatin1String(WorkspaceTabSnapshot::webKind);
}

// A native kind's request sits under the kind's snake_case name.
QString payloadKey(const QString &kind)
{
    QString key;
    for (const QChar c : kind) {
        if (c.isUpper())
            key += QLatin1Char('_') + c.toLower();
        else
            key += c;
    }
    return key;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

bool isCleanText(const QJsonValue &value, int maximum)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    return !text.trimmed().isEmpty() && text.size() <= maximum && !hasControlCharacter(text);
}

QString workspaceText(const QJsonValue &value, int maximum)
{
    if (!isCleanText(value, maximum))
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace text."));
    return value.toString();
}

QJsonObject workspaceObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace object."));
    return value.toObject();
}

QString savedText(const QJsonValue &value, int maximum, const QString &label)
{
    if (!isCleanText(value, maximum))
        throw WorkspaceFormatException(QStringLiteral("Invalid saved ") + label + QLatin1Char('.'));
    return value.toString();
}

std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < double(minimum) || number > double(maximum))
        return std::nullopt;
    return qint64(number);
}

QJsonObject pageToJson(const QString &id, const QString &title, const WorkspaceSavedPage &page)
{
    QJsonObject json {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), page.url.toString(QUrl::FullyEncoded)},
    };
    if (page.targetWebsiteUserId)
        json.insert(QStringLiteral("target_website_user_id"), *page.targetWebsiteUserId);
    if (page.userName)
        json.insert(QStringLiteral("user_name"), *page.userName);
    if (page.colour)
        json.insert(QStringLiteral("colour"), qint64(*page.colour));
    return json;
}

WorkspaceSavedPage pageFromJson(const QJsonObject &json, const QString &tabId, const QUrl &origin)
{
    const QString address
        = savedText(json.value(QStringLiteral("url")), kMaxAddress, QStringLiteral("page address"));
    const QJsonValue user = json.value(QStringLiteral("target_website_user_id"));
    const QJsonValue colour = json.value(QStringLiteral("colour"));
    const auto userId = wholeNumber(user, 1, std::numeric_limits<qint64>::max());
    const auto argb = wholeNumber(colour, 0, 0xFFFFFFFFLL);
    if ((!user.isUndefined() && !userId) || (!colour.isUndefined() && !argb))
        throw WorkspaceFormatException(QStringLiteral("Invalid saved tab identity."));
    const QString id
        = savedText(json.value(QStringLiteral("id")), kMaxId, QStringLiteral("tab identifier"));
    savedText(json.value(QStringLiteral("title")), kMaxTitle, QStringLiteral("tab title"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw WorkspaceFormatException(QStringLiteral("Invalid saved page address."));
    WorkspaceSavedPage page {.url = url, .targetWebsiteUserId = userId};
    const QJsonValue userName = json.value(QStringLiteral("user_name"));
    if (!userName.isUndefined())
        page.userName = savedText(userName, kMaxTitle, QStringLiteral("user name"));
    if (argb)
        page.colour = quint32(*argb);
    if (id != tabId || !isSaveableTabUrl(url, origin))
        throw WorkspaceFormatException(QStringLiteral("Unsafe workspace page address."));
    return page;
}

// Path segments of pages that sign in or out, carry a secret, or change the
// account: replaying one could act a second time.
bool isSensitiveSegment(const QString &segment)
{
    static const std::array<QLatin1String, 18> words {
        QLatin1String("login"),   QLatin1String("logout"),     QLatin1String("signin"),
        QLatin1String("signout"), QLatin1String("signup"),     QLatin1String("password"),
        QLatin1String("token"),   QLatin1String("callback"),   QLatin1String("exchange"),
        QLatin1String("kiosk"),   QLatin1String("share"),      QLatin1String("oauth"),
        QLatin1String("session"), QLatin1String("switch"),     QLatin1String("impersonat"),
        QLatin1String("delete"),  QLatin1String("deactivate"), QLatin1String("enrol"),
    };
    QString word = segment;
    word.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (word == QLatin1String("api") || word.startsWith(QLatin1String("apiv")))
        return true;
    return std::any_of(words.begin(), words.end(),
                       [&](QLatin1String sensitive) { return word.contains(sensitive); });
}

bool isSafePath(const QString &encodedPath)
{
    QString path = encodedPath;
    for (int round = 0; round < kMaxPathDecodes && path.contains(QLatin1Char('%')); ++round)
        path = QUrl::fromPercentEncoding(path.toUtf8());
    path = path.toLower();
    if (path.contains(QLatin1Char('%')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(' ')) || hasControlCharacter(path))
        return false;
    if (path.startsWith(QLatin1String("/quote/trial/")))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::none_of(segments.begin(), segments.end(), [](const QString &segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..")
            || isSensitiveSegment(segment);
    });
}

bool isCredentialKey(const QString &rawKey)
{
    static const std::array<QLatin1String, 14> parts {
        QLatin1String("token"),      QLatin1String("password"),      QLatin1String("passwd"),
        QLatin1String("ticket"),     QLatin1String("session"),       QLatin1String("secret"),
        QLatin1String("signature"),  QLatin1String("authorization"), QLatin1String("csrf"),
        QLatin1String("credential"), QLatin1String("oauth"),         QLatin1String("verifier"),
        QLatin1String("apikey"),     QLatin1String("appkey"),
    };
    static const std::array<QLatin1String, 4> exact {QLatin1String("auth"), QLatin1String("code"),
                                                     QLatin1String("jwt"), QLatin1String("key")};
    const QString key = rawKey.trimmed().toLower();
    if (std::find(exact.begin(), exact.end(), key) != exact.end())
        return true;
    QString word = key;
    word.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char('.'));
    return std::any_of(parts.begin(), parts.end(),
                       [&](QLatin1String part) { return word.contains(part); });
}

bool hasCredentialKeys(const QString &query, bool lookInsideValues)
{
    const QUrlQuery items(query);
    for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded)) {
        if (isCredentialKey(key))
            return true;
        if (!lookInsideValues)
            continue;
        // A "next" or "return" address carries its own query.
        const QUrl inner(value);
        if (inner.hasQuery() && hasCredentialKeys(inner.query(QUrl::FullyEncoded), false))
            return true;
    }
    return false;
}

} // namespace

QJsonObject WorkspaceTabSnapshot::toJson() const
{
    QJsonObject json {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), kind},
    };
    if (isWebKind(kind) && page)
        json.insert(QStringLiteral("web"), pageToJson(id, title, *page));
    else if (!isWebKind(kind) && request)
        json.insert(payloadKey(kind), *request);
    return json;
}

WorkspaceTabSnapshot WorkspaceTabSnapshot::fromJson(const QJsonObject &json, const QUrl &origin)
{
    WorkspaceTabSnapshot snapshot;
    snapshot.id = workspaceText(json.value(QStringLiteral("id")), kMaxId);
    snapshot.title = workspaceText(json.value(QStringLiteral("title")), kMaxTitle);
    static const QRegularExpression kindPattern(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    snapshot.kind = workspaceText(json.value(QStringLiteral("kind")), 16);
    if (!kindPattern.match(snapshot.kind).hasMatch())
        throw WorkspaceArgumentException(QStringLiteral("kind"),
                                         QStringLiteral("Unknown workspace tab kind."));
    const QJsonValue payload = json.value(payloadKey(snapshot.kind));
    if (isWebKind(snapshot.kind)) {
        snapshot.page = pageFromJson(workspaceObject(payload), snapshot.id, origin);
        return snapshot;
    }
    // Whether a kind may go without a request is its own rule, checked when
    // the tab is restored.
    if (payload.isUndefined() || payload.isNull())
        return snapshot;
    snapshot.request = workspaceObject(payload);
    return snapshot;
}

QString WorkspaceTabSnapshot::savedTitle(const QString &title)
{
    QString text = title;
    for (QChar &c : text) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("New tab");
    if (text.size() <= kMaxTitle)
        return text;
    const bool splitsPair = text.at(kMaxTitle - 1).isHighSurrogate();
    return text.left(splitsPair ? kMaxTitle - 1 : kMaxTitle);
}

bool isSaveableTabUrl(const QUrl &url, const QUrl &origin)
{
    if (!url.isValid() || !origin.isValid())
        return false;
    for (const QUrl &address : {url, origin}) {
        if (!CorvessenConfig::isAllowedPlatformOrigin(address) || address.host().isEmpty()
            || !address.userInfo().isEmpty())
            return false;
    }
    if (url.host() != origin.host() || url.port(443) != origin.port(443))
        return false;
    if (url.toString(QUrl::FullyEncoded).size() > kMaxAddress)
        return false;
    return isSafePath(url.path(QUrl::FullyEncoded))
        && !hasCredentialKeys(url.query(QUrl::FullyEncoded), true)
        && !hasCredentialKeys(url.fragment(QUrl::FullyEncoded), false);
}
