#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class DemoState;
class Router;
struct DemoAccount;

// A device the app registered for alerts, as the profile's devices tab
// lists it.
struct DemoAccountDevice
{
    qint64 id = 0;
    QString name;
    QString platform;
    bool alertsOn = true;
    // Managed by the organisation: the card offers no actions.
    bool managed = false;
};

struct DemoAccountGrant
{
    qint64 id = 0;
    QString level;
    QString objectId;
    QString role;
    // "yyyy-MM-ddTHH:mm" in the account's time zone; empty for no end.
    QString until;
};

struct DemoAccountDocument
{
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

struct DemoAccountQualification
{
    qint64 id = 0;
    QString qualificationId;
    // "yyyy-MM-dd".
    QString expiryDate;
    QString notes;
    std::optional<DemoAccountDocument> document;
};

struct DemoAccountDriverId
{
    qint64 id = 0;
    QString dataType;
    QString storedCode;
    QString data;
    QString data2;
};

// One user's own account as "/profile/" and its sections show it.
struct DemoAccountUser
{
    QString firstName;
    QString lastName;
    QString email;
    QString phoneNumber;
    QString timezone;
    // Linked sign-in providers ("google", "microsoft", "apple").
    QSet<QString> providers;
    QList<DemoAccountDevice> devices;
    QList<DemoAccountGrant> grants;
    QList<DemoAccountQualification> qualifications;
    QList<DemoAccountDriverId> driverIds;
    // The sections offer their edit forms: the user administers scopes.
    bool editsSections = true;
    // Pre-start checks not yet synced: deleting asks to acknowledge them.
    bool pendingWork = true;
    // Shown once on the next profile page, as the platform's messages are:
    // (alert class, text).
    QList<QPair<QString, QString>> flashes;
};

// Where a document or media request is sent instead of being answered.
enum class DemoDocumentRedirect {
    none,
    // To the same file under "/static/".
    toStatic,
    // To the same file on "localhost", another origin of the same server.
    toLocalhost,
    // Through four redirects on "/media/" before the file.
    fourDeep,
};

enum class DemoDocumentOversize {
    none,
    // Content-Length above 50 MiB.
    declared,
    // No Content-Length, and more than 50 MiB streamed.
    streamed,
};

// The signed-in user's own account pages: "/profile/" with its tabs and
// forms, the "/users-2/" sections with their change paths and scope search,
// the history frame with its download, pre-start answers with their media,
// qualification documents, "/connect-*/", "/disconnect-*/" and
// "/account/delete/". Reached as DemoState::feature<DemoAccountPages>().
struct DemoAccountPages
{
    static inline const QString kProfilePath = QStringLiteral("/profile/");
    static inline const QString kHistoryPath = QStringLiteral("/website-user-history/");
    static inline const QString kAnswersPath = QStringLiteral("/asset-usage-history-answers/");
    static inline const QString kQualificationMediaPath
        = QStringLiteral("/media/account/qualifications/");
    static inline const QString kQualificationSavePath
        = QStringLiteral("/users-2/qualification/save/");
    static constexpr qint64 kMaxUploadBytes = 26'214'400;
    // The upload's request: the file, its fields and the part heads.
    static constexpr qint64 kMaxUploadRequestBytes = kMaxUploadBytes + 1024 * 1024;

    QHash<qint64, DemoAccountUser> users;
    qint64 nextRowId = 900;

    // --- Switches for tests ---
    // The profile's history frame names this user instead of the signed-in
    // one.
    std::optional<qint64> frameUserId;
    // The profile's section addresses ("hx-get") name this user.
    std::optional<qint64> fragmentAddressUserId;
    // The sections' own root ("data-user-id") names this user.
    std::optional<qint64> sectionUserId;
    // The profile page has no #username field.
    bool withoutUsername = false;
    // The time zone is not marked selected; the page's script sets it.
    bool timezoneSetByScript = false;
    // A profile save answers with a new "sessionid" as well.
    bool rotateOnProfileSave = false;
    // A profile save redirects here (off the platform, or another query)
    // instead of to "/profile/".
    std::optional<QString> profileSaveLocation;
    // A profile save reaches its page through this many redirects in all
    // (each to another "/profile/?tab=hop<n>").
    int profileRedirects = 1;
    // "/account-deleted/" sends the browser to the login page.
    bool accountDeletedRedirectsToLogin = false;
    DemoDocumentRedirect documentRedirect = DemoDocumentRedirect::none;
    DemoDocumentOversize documentOversize = DemoDocumentOversize::none;
    // Account pages and sections are padded to at least this many bytes.
    qint64 pagePadding = 0;
    // Every change path answers this status and JSON "error" code.
    std::optional<QPair<int, QString>> changeRefusal;

    // --- What happened ---
    int profileSaves = 0;
    int passwordChanges = 0;
    // Names and sizes of the qualification files uploaded.
    QList<QPair<QString, qint64>> uploads;

    // The user's account, made from the fixtures on first use.
    DemoAccountUser &user(const DemoAccount &account);
};

// The whole "/profile/" page of the signed-in `account`, answered for a GET.
DemoResponse accountProfilePage(DemoState &state, const DemoAccount &account,
                                const DemoRequest &request);

// POST "/profile/", "/connect-*/", "/disconnect-*/", "/account/delete/",
// the "/users-2/" sections and change paths, "/website-user-history/",
// "/asset-usage-history-answers/" and the account media under "/media/".
void registerAccountRoutes(Router &router, DemoState &state);
// The sections and their changes (account_section_routes.cpp).
void registerAccountSectionRoutes(Router &router, DemoState &state);
// The history, pre-start answers and documents (account_document_routes.cpp).
void registerAccountDocumentRoutes(Router &router, DemoState &state);
