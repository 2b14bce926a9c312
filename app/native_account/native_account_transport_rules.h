#pragma once

#include "app/native_account/native_account_response.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

#include "toolkit/html/html_document.h"

// The rules the own-account transport applies to every address, query, form
// and reply, free of I/O so that they can be checked on their own. Each
// throws NativeAccountException with the sentence for the user.
namespace native_account_rules {

// The account page `path` with `query`, on `origin`, for the website user
// `ownId` (decimal).
QUrl pageUrl(const QUrl &origin, const QString &ownId, const QString &path,
             const NativeAccountFields &query);
// The action `path` on `origin` when `fields` name no other user.
QUrl actionUrl(const QUrl &origin, const QString &ownId, const QString &path,
               const NativeAccountFields &fields);
// Throws unless `files` is one qualification document the platform takes.
void checkUpload(const QString &path, const QList<NativeAccountFile> &files);

// Whether a CSRF token has the platform's form: 32 or 64 letters and digits.
bool isCsrfToken(const QString &token);

// The target of a page redirect that may be followed (fewer than three
// followed so far): on `origin`, "/profile/" or "/account-deleted/", no
// query key but "tab". Throws otherwise, as the session needing a reopen.
QUrl pageRedirect(const QUrl &origin, const std::optional<QUrl> &target, int followedSoFar);

// The first "sessionid" a Set-Cookie value sets, when it has the form of a
// session id (16 to 64 letters and digits).
std::optional<QString> rotatedSession(const QByteArray &setCookie);

// The message and code of a page request the platform refused with `status`
// and `body`; throws it.
[[noreturn]] void throwRefused(int status, const QByteArray &body);

bool isOnOrigin(const QUrl &url, const QUrl &origin);

// The documents a qualifications page, or the pre-start answer pages a
// history page, offers for download, by the page's request URL.
QList<QUrl> offeredPageMedia(const HtmlDocument &page, const QUrl &requestUrl, const QUrl &origin);

// Whether `url` (resolved against `origin`) is the history download of the
// user `ownId`: exactly "website_user_id" = own id and "action" = "download".
bool isHistoryDownload(const QUrl &url, const QUrl &origin, const QString &ownId);
// Whether `url` may be requested as a download at all: https, no user info,
// no fragment and no query key twice.
bool isDownloadableUrl(const QUrl &url);

// What an account page gives the transport, read in one pass off the UI
// thread: the parsed page (none beyond the parser's limits), the value of
// its CSRF input, and the documents it offers.
struct AccountPageReading
{
    std::optional<HtmlDocument> document;
    std::optional<QString> csrfToken;
    QList<QUrl> offered;
};
AccountPageReading readAccountPage(const QString &body, const QUrl &requestUrl, const QUrl &origin);

// A 2xx body as text, by the character set its Content-Type names
// (ISO-8859-1 when it names none or one this system does not know).
QString replyText(const QByteArray &body, const QByteArray &contentType);

} // namespace native_account_rules
