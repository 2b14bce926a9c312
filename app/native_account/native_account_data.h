#pragma once

#include "app/native_account/native_account_section.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HtmlDocument;

// What the profile form holds.
struct NativeAccountProfile
{
    QString firstName;
    QString lastName;
    QString email;
    QString phoneNumber;
    // One of the page's time zones, or empty when none is selected.
    QString timezone;
    QString username;
    // The form may be changed (its first-name input is neither read-only
    // nor disabled).
    bool editable = false;

    // The five values a user edits; what is left out stays.
    struct Change
    {
        std::optional<QString> email;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> phoneNumber;
        std::optional<QString> timezone;
    };
    // A profile with `change` applied and the same username and editable.
    NativeAccountProfile copyWith(const Change &change) const;

    friend bool operator==(const NativeAccountProfile &, const NativeAccountProfile &) = default;
};

// A sign-in provider the account may link: "google", "microsoft" or
// "apple", labelled "Google", "Microsoft" or "Apple".
struct NativeAccountProvider
{
    QString key;
    QString label;
    bool connected = false;
    bool canConnect = false;
    bool canDisconnect = false;

    friend bool operator==(const NativeAccountProvider &, const NativeAccountProvider &) = default;
};

struct NativeAccountDetail
{
    QString label;
    QString value;

    friend bool operator==(const NativeAccountDetail &, const NativeAccountDetail &) = default;
};

struct NativeAccountDisclosure
{
    QString title;
    QString body;

    friend bool operator==(const NativeAccountDisclosure &, const NativeAccountDisclosure &)
        = default;
};

// An app device registered to the account.
struct NativeAccountDevice
{
    QString id;
    QString name;
    QString subtitle;
    QString status;
    QList<NativeAccountDetail> facts;
    // The card offers no actions.
    bool readOnly = false;
    bool canRemove = false;
    // "enable" or "disable"; none when the card offers neither.
    std::optional<QString> alertAction;
    std::optional<QString> details;

    friend bool operator==(const NativeAccountDevice &, const NativeAccountDevice &) = default;
};

// The delete-account tab.
struct NativeAccountDeletion
{
    // The delete form is on the page.
    bool available = false;
    QString confirmWord = QStringLiteral("DELETE");
    QList<NativeAccountDetail> identity;
    QList<NativeAccountDisclosure> disclosures;
    // Distinct, in first-seen order.
    QStringList warnings;
    // When present, pending work must also be acknowledged.
    std::optional<QString> pendingLabel;

    friend bool operator==(const NativeAccountDeletion &, const NativeAccountDeletion &) = default;
};

// The account's "/profile/" page as read. Values are replaced, never
// changed, when the page is read again.
struct NativeAccountData
{
    NativeAccountProfile profile;
    // The time-zone selector's values, in page order.
    QStringList timezones;
    // The page's tabs, in tab order, each once; always with profile.
    QList<NativeAccountSection> sections;
    // Google and Microsoft always, then Apple when the page shows it.
    QList<NativeAccountProvider> providers;
    QList<NativeAccountDevice> devices;
    NativeAccountDeletion deletion;
    QString csrfToken;
    // The page's dismissible alerts, as shown, duplicates kept.
    QStringList messages;

    friend bool operator==(const NativeAccountData &, const NativeAccountData &) = default;
};

// Reads the "/profile/" page of the account with website user id
// `websiteUserId`. Throws NativeAccountException: a page that frames or
// fetches another user's data (sessionExpired), one without its form
// anchors or with a malformed security token, or one whose profile form
// lacks a field.
NativeAccountData parseNativeAccountDocument(const HtmlDocument &page, qint64 websiteUserId);
// The same from the page's text, parsed here: for callers off the UI
// thread. A page beyond the parser's limits cannot be read.
NativeAccountData parseNativeAccountDocument(const QString &html, qint64 websiteUserId);

// The texts of the page's error alerts (what a refused change re-renders),
// empty when it has none.
QStringList nativeAccountErrorAlerts(const HtmlDocument &page);
