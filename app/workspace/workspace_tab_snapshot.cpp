/*
 * Converts a tab to and from its stored JSON and checks it on the way in. Reading takes id, title
 * and kind first, then branches on the kind: a web tab is read from its nested page object, a
 * native tab's payload goes to the caller's check. A failed check throws, so the caller gets a
 * whole snapshot or none. Writing checks nothing, so texts must already fit the limits;
 * savedTitle() brings a title into that shape.
 */
#include "app/workspace/workspace_tab_snapshot.h"

#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/workspace/workspace_exception.h"

#include <QJsonValue>

namespace {

constexpr int kMaxTitle = 512;
constexpr int kMaxId = 128;

bool isWebKind(const QString &kind)
{
    return kind == QLatin1String(WorkspaceTabSnapshot::webKind);
}

// A native kind's request sits under the kind's snake_case name.
QString payloadKey(const QString &kind)
{
    // Only capitals change: "map" stays "map". A kind that began with a capital would get a
    // leading underscore.
    QString key;
    for (const QChar c : kind) {
        if (c.isUpper())
            key += QLatin1Char('_') + c.toLower();
        else
            key += c;
    }
    return key;
}

// Tabs and line breaks count too. savedTitle() replaces this same set, so the two ranges must stay
// equal or a saved title could be refused on reading.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

bool isCleanText(const QJsonValue &value, int maximum)
{
    if (!value.isString())
        return false;
    // Blankness is judged on a trimmed copy, but the length on the full text: surrounding spaces
    // count towards the maximum and stay in the value.
    const QString text = value.toString();
    return !text.trimmed().isEmpty() && text.size() <= maximum && !hasControlCharacter(text);
}

// The same test as workspaceText(), but the error names the field: the label "tab title" gives
// "Invalid saved tab title.".
QString savedText(const QJsonValue &value, int maximum, const QString &label)
{
    if (!isCleanText(value, maximum))
        throw WorkspaceFormatException(QStringLiteral("Invalid saved ") + label + QLatin1Char('.'));
    return value.toString();
}

// Empty for a missing value, null, a string or a fraction such as 1.5. The caller has to tell a
// missing field from a bad one.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < double(minimum) || number > double(maximum))
        return std::nullopt;
    return qint64(number);
}

// Repeats the tab's id and title inside the page object; pageFromJson() needs both and compares
// the id with the outer one.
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
    // Widened so that an opaque colour stays positive: 0xFF000000 is stored as 4278190080, within
    // the range that reading accepts.
    if (page.colour)
        json.insert(QStringLiteral("colour"), qint64(*page.colour));
    return json;
}

WorkspaceSavedPage pageFromJson(const QJsonObject &json, const QString &tabId, const QUrl &origin)
{
    const QString address = savedText(json.value(QStringLiteral("url")), kMaxSaveableTabUrl,
                                      QStringLiteral("page address"));
    const QJsonValue user = json.value(QStringLiteral("target_website_user_id"));
    const QJsonValue colour = json.value(QStringLiteral("colour"));
    const auto userId = wholeNumber(user, 1, std::numeric_limits<qint64>::max());
    const auto argb = wholeNumber(colour, 0, 0xFFFFFFFFLL);
    // A missing field is fine, a present one must be valid. An explicit null is present and
    // therefore refused.
    if ((!user.isUndefined() && !userId) || (!colour.isUndefined() && !argb))
        throw WorkspaceFormatException(QStringLiteral("Invalid saved tab identity."));
    const QString id
        = savedText(json.value(QStringLiteral("id")), kMaxId, QStringLiteral("tab identifier"));
    // Checked only, the result is dropped: the snapshot keeps the outer title.
    savedText(json.value(QStringLiteral("title")), kMaxTitle, QStringLiteral("tab title"));
    // Strict parsing rejects a malformed address instead of correcting it, so what is stored is
    // what gets judged.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw WorkspaceFormatException(QStringLiteral("Invalid saved page address."));
    WorkspaceSavedPage page {.url = url, .targetWebsiteUserId = userId};
    const QJsonValue userName = json.value(QStringLiteral("user_name"));
    if (!userName.isUndefined())
        page.userName = savedText(userName, kMaxTitle, QStringLiteral("user name"));
    if (argb)
        page.colour = quint32(*argb);
    // A page object copied under another tab's id fails here, with the same message as an address
    // that may not be saved.
    if (id != tabId || !isSaveableTabUrl(url, origin))
        throw WorkspaceFormatException(QStringLiteral("Unsafe workspace page address."));
    return page;
}

} // namespace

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

// Returned rather than thrown, so that a caller's own check can throw the very same error.
WorkspaceArgumentException unknownWorkspaceTabKind()
{
    return WorkspaceArgumentException(QStringLiteral("kind"),
                                      QStringLiteral("Unknown workspace tab kind."));
}

QJsonObject WorkspaceTabSnapshot::toJson() const
{
    QJsonObject json {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), kind},
    };
    // A tab whose kind and content do not match is written with the three common fields alone. For
    // a web tab that record cannot be read back, as its "web" object is missing.
    if (isWebKind(kind) && page)
        json.insert(QStringLiteral("web"), pageToJson(id, title, *page));
    else if (!isWebKind(kind) && request)
        json.insert(payloadKey(kind), *request);
    return json;
}

WorkspaceTabSnapshot WorkspaceTabSnapshot::fromJson(const QJsonObject &json, const QUrl &origin,
                                                    const NativeRequestCheck &nativeKinds)
{
    WorkspaceTabSnapshot snapshot;
    snapshot.id = workspaceText(json.value(QStringLiteral("id")), kMaxId);
    snapshot.title = workspaceText(json.value(QStringLiteral("title")), kMaxTitle);
    // A native kind's name must fit in 16 code units to be readable again; "assetControl" takes
    // 12.
    snapshot.kind = workspaceText(json.value(QStringLiteral("kind")), 16);
    if (isWebKind(snapshot.kind)) {
        snapshot.page
            = pageFromJson(workspaceObject(json.value(QStringLiteral("web"))), snapshot.id, origin);
        return snapshot;
    }
    if (!nativeKinds)
        throw unknownWorkspaceTabKind();
    const QJsonValue payload = json.value(payloadKey(snapshot.kind));
    // The check sees the raw value, undefined when the key is missing, and stops the read by
    // throwing. What it lets through is kept only if it is an object; otherwise the request stays
    // empty.
    nativeKinds(snapshot.kind, payload);
    if (payload.isObject())
        snapshot.request = payload.toObject();
    return snapshot;
}

QString WorkspaceTabSnapshot::savedTitle(const QString &title)
{
    QString text = title;
    for (QChar &c : text) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    // Trimmed after the replacement, so control characters at the ends vanish too: a tab, "Home"
    // and a line break become "Home".
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("New tab");
    if (text.size() <= kMaxTitle)
        return text;
    // Index 511 is the last unit kept. If it opens a surrogate pair, its partner at 512 would be
    // lost, so the cut moves to 511 units.
    const bool splitsPair = text.at(kMaxTitle - 1).isHighSurrogate();
    return text.left(splitsPair ? kMaxTitle - 1 : kMaxTitle);
}
