/*
 * Turns the answer of the page's reading script into a checked ProfilePreferences value, or throws
 * ProfilePreferencesFormatException. fromMessage() brings text and variant input to one JSON form,
 * checks the envelope, and then takes the fields in order, with the offered themes before the
 * selected one. A refusal discards the partly filled object, so callers never see half a message.
 * The const lookups at the end rely on the uniqueness rules enforced here.
 */
#include "app/profile/profile_preferences.h"

#include "app/profile/profile_preferences_format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

namespace {

[[noreturn]] void refuse(const char *message)
{
    throw ProfilePreferencesFormatException(QString::fromLatin1(message));
}

// Tab and line breaks count as control characters and are refused; units from 0x80 up are let
// through.
bool hasControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit <= 0x1F || unit == 0x7F)
            return true;
    }
    return false;
}

// The JSON text of a message; a scalar text ("null") decodes as well.
QJsonValue decode(const QString &text)
{
    // Checked before parsing, so an oversized text costs no parse. The size counts UTF-16 units,
    // and a message that arrives as a variant map does not pass this check.
    if (text.size() > ProfilePreferences::kMaxMessageText)
        refuse("Profile preferences are too large.");
    QJsonParseError error;
    // QJsonDocument takes only an array or object at the top level, so the brackets let a bare
    // "null" parse as [null].
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError)
        throw ProfilePreferencesFormatException(error.errorString());
    const QJsonArray wrapped = document.array();
    // The brackets would also make a text such as "1,2" valid, as an array of two. An empty text
    // gives an array of none. Both are refused here.
    if (wrapped.size() != 1)
        throw ProfilePreferencesFormatException(
            QStringLiteral("garbage at the end of the document"));
    return wrapped.first();
}

QJsonValue asJson(const QVariant &message)
{
    if (message.typeId() == QMetaType::QString)
        return decode(message.toString());
    return QJsonValue::fromVariant(message);
}

// A missing key becomes an invalid variant and a number keeps its own type, so _text() refuses
// both, even where empty text is allowed.
QString textOf(const QJsonValue &value, qsizetype maximum, bool allowEmpty = false)
{
    return ProfilePreferences::_text(value.toVariant(), maximum, allowEmpty);
}

bool sameOrigin(const QUrl &url, const QUrl &origin)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return false;
    // A port left out counts as the scheme's default, so under https no port and an explicit 443
    // are equal, while 8443 differs.
    const int defaultPort = scheme == u"https" ? 443 : 80;
    const int originDefault = origin.scheme().toLower() == u"https" ? 443 : 80;
    return scheme == origin.scheme().toLower() && url.host().toLower() == origin.host().toLower()
        && url.port(defaultPort) == origin.port(originDefault);
}

QStringList themesOf(const QJsonValue &value)
{
    static const QStringList kThemes {QStringLiteral("light"), QStringLiteral("dark"),
                                      QStringLiteral("glass")};
    // An empty array passes: a page may offer no themes.
    if (!value.isArray() || value.toArray().size() > ProfilePreferences::kMaxThemes)
        refuse("Invalid theme choices.");
    QStringList themes;
    for (const QJsonValue &entry : value.toArray()) {
        const QString theme = entry.toString();
        // toString() gives an empty text for a non-string entry, so the type is tested as well.
        // Repeats are refused and the page's order is kept.
        if (!entry.isString() || !kThemes.contains(theme) || themes.contains(theme))
            refuse("Invalid theme choices.");
        themes.append(theme);
    }
    return themes;
}

QList<ProfileClientOption> clientsOf(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > ProfilePreferences::kMaxClients)
        refuse("Invalid client choices.");
    QList<ProfileClientOption> clients;
    QSet<QString> seen;
    int selected = 0;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject client = entry.toObject();
        // toObject() yields an empty object for other types, which makes it harmless to call
        // before this test.
        if (!entry.isObject() || !client.value(u"selected").isBool())
            refuse("Invalid client choice.");
        ProfileClientOption option;
        // The platform may offer a client under an empty value.
        option.value = textOf(client.value(u"value"), ProfilePreferences::kMaxClientText, true);
        // The empty value takes part too, so at most one client can have it and clientLabel() has
        // a single possible match.
        if (seen.contains(option.value))
            refuse("Duplicate client choice.");
        seen.insert(option.value);
        option.label = textOf(client.value(u"label"), ProfilePreferences::kMaxClientText);
        option.selected = client.value(u"selected").toBool();
        selected += option.selected ? 1 : 0;
        clients.append(option);
    }
    // No selected client is acceptable, but two are not, so selectedClientLabel() never has to
    // choose.
    if (selected > 1)
        refuse("Invalid selected client.");
    return clients;
}

} // namespace

QString ProfilePreferences::_text(const QVariant &value, qsizetype maximum, bool allowEmpty)
{
    if (value.typeId() != QMetaType::QString)
        refuse("Invalid profile preference text.");
    const QString text = value.toString();
    // Trimming serves only the blank test: the length is that of the untrimmed text, which is also
    // what is returned. With `allowEmpty`, a text of spaces passes as well.
    if (text.size() > maximum || (!allowEmpty && text.trimmed().isEmpty())
        || hasControlCharacter(text))
        refuse("Invalid profile preference text.");
    return text;
}

ProfilePreferences ProfilePreferences::fromMessage(const QVariant &message,
                                                   const QUrl &expectedOrigin)
{
    const QJsonValue json = asJson(message);
    const QJsonObject object = json.toObject();
    // A null or false message gives an empty object and ends here with the same error as a wrong
    // version. The version must be the number 1, not the text "1", and `ready` must be a real
    // true.
    if (!json.isObject() || !object.value(u"version").isDouble()
        || object.value(u"version").toDouble() != 1 || object.value(u"ready") != QJsonValue(true))
        refuse("Profile preferences are unavailable.");

    ProfilePreferences preferences;
    preferences.m_documentId = textOf(object.value(u"documentId"), kMaxDocumentId);
    preferences.m_stamp = textOf(object.value(u"stamp"), kMaxStamp);
    const QString address = textOf(object.value(u"url"), kMaxUrl);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !sameOrigin(url, expectedOrigin))
        refuse("Profile preferences have an invalid origin.");

    // Must come before the selected theme, which is checked against this list.
    preferences.m_themes = themesOf(object.value(u"themes"));
    const QJsonValue theme = object.value(u"theme");
    // An explicit null leaves the theme unset. A missing key is undefined rather than null in
    // QJsonValue, so it is refused, as is a theme that is not offered.
    if (theme.isString() && preferences.m_themes.contains(theme.toString()))
        preferences.m_theme = theme.toString();
    else if (!theme.isNull())
        refuse("Invalid selected theme.");

    preferences.m_clients = clientsOf(object.value(u"clients"));
    return preferences;
}

std::optional<QString> ProfilePreferences::selectedClientLabel() const
{
    for (const ProfileClientOption &client : m_clients) {
        if (client.selected)
            return client.label;
    }
    return std::nullopt;
}

ProfilePreferences ProfilePreferences::withSelectedTheme(const QString &theme) const
{
    // The document id and stamp are copied along, so the result still refers to the page state
    // that was read.
    ProfilePreferences chosen = *this;
    if (m_themes.contains(theme))
        chosen.m_theme = theme;
    return chosen;
}

std::optional<QString> ProfilePreferences::clientLabel(const QString &value) const
{
    for (const ProfileClientOption &client : m_clients) {
        if (client.value == value)
            return client.label;
    }
    return std::nullopt;
}
