#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

// One choice of a platform drop-down list: a client of the client selector,
// or a theme row of the theme picker.
struct ProfileClientOption
{
    // May be empty; unique within one message.
    QString value;
    QString label;
    bool selected = false;

    bool operator==(const ProfileClientOption &) const = default;
};

// The theme and client choices a platform page offers in its account menu,
// as its profile-preferences page script read them. Built only by
// fromMessage(), which checks every field.
class ProfilePreferences
{
public:
    static constexpr qsizetype kMaxMessageText = 2'500'000;
    static constexpr qsizetype kMaxDocumentId = 200;
    static constexpr qsizetype kMaxStamp = 2'400'000;
    static constexpr qsizetype kMaxUrl = 8192;
    static constexpr qsizetype kMaxThemes = 3;
    static constexpr qsizetype kMaxClients = 5000;
    static constexpr qsizetype kMaxClientText = 200;

    // The reading script's answer, as the object itself (a variant map, as a
    // page evaluation gives it) or as its JSON text, checked against the
    // platform origin `expectedOrigin`. Throws
    // ProfilePreferencesFormatException; the null or false a page gives when
    // it cannot be read is "Profile preferences are unavailable.".
    static ProfilePreferences fromMessage(const QVariant &message, const QUrl &expectedOrigin);

    // The shared text rule: a text of at most `maximum` characters, not
    // blank unless `allowEmpty`, without control characters; otherwise
    // "Invalid profile preference text.".
    static QString _text(const QVariant &value, qsizetype maximum, bool allowEmpty = false);

    const QString &documentId() const { return m_documentId; }
    const QString &stamp() const { return m_stamp; }
    const std::optional<QString> &theme() const { return m_theme; }
    const QStringList &themes() const { return m_themes; }
    const QList<ProfileClientOption> &clients() const { return m_clients; }

    bool hasClients() const { return !m_clients.isEmpty(); }
    // The label of the first selected client, or none.
    std::optional<QString> selectedClientLabel() const;
    // The label of the client offered under `value`, or none.
    std::optional<QString> clientLabel(const QString &value) const;
    // The same choices with `theme` as the selected one, when it is offered:
    // a page loaded before the last theme change still selects the old one.
    ProfilePreferences withSelectedTheme(const QString &theme) const;

private:
    ProfilePreferences() = default;

    QString m_documentId;
    QString m_stamp;
    std::optional<QString> m_theme;
    QStringList m_themes;
    QList<ProfileClientOption> m_clients;
};
