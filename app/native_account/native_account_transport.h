#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/auth/session_reader.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_response.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HtmlDocument;

// True while the account screen that owns a transport is still the current
// one.
using NativeAccountIsCurrent = std::function<bool()>;
// Asked to accept a session id the platform rotated (old, new); true when the
// new one is now the web session's.
using NativeAccountSessionRotated = std::function<QCoro::Task<bool>(QString, QString)>;

// The only way the own-account screens talk to the platform. It reaches a
// fixed list of the signed-in user's own pages and actions, names no other
// user in a query or form, checks every redirect hop, and re-verifies the
// session before and after every exchange, so that nothing read for one
// account is shown once the account changed. One per opening of My account.
//
// Every call fails with NativeAccountException (see the messages in the
// source). Calls may run side by side; they share the pinned session, the
// CSRF token and the offered media. The transport may be destroyed while
// calls are in flight: they then fail as closed. Held by shared pointer.
class NativeAccountTransport
{
public:
    // Throws std::invalid_argument "A verified account and session are
    // required." for an empty session, an origin that is not an allowed
    // platform origin or carries user info, or a website user id below 1.
    NativeAccountTransport(SavedTabsAccount account, QString sessionId,
                           NativeAccountIsCurrent isCurrent, SessionReader readSession,
                           NativeAccountSessionRotated onSessionRotated);
    ~NativeAccountTransport();
    NativeAccountTransport(const NativeAccountTransport &) = delete;
    NativeAccountTransport &operator=(const NativeAccountTransport &) = delete;

    const SavedTabsAccount &account() const;
    // The pinned session id; replaced only by an accepted rotation.
    QString session() const;
    std::optional<QString> csrfToken() const;
    bool ownProfileVerified() const;
    // Document and media URLs the pages of this transport offered so far.
    QList<QUrl> offeredMedia() const;
    // A password change is on its way, or the session it rotated is being
    // accepted: the platform may already have ended the pinned session.
    bool rotationPending() const;

    // One of the own account's pages: "/profile/" (only "tab" in the query),
    // "/training-link/", "/users-2/grants/", "/users-2/qualifications/",
    // "/users-2/driver-ids/" (each with "user_id" = own id),
    // "/users-2/scope-search/", "/website-user-history/" ("website_user_id"
    // = own id). Redirects to "/profile/" (only "tab" in the query) are
    // followed, three at most; one to "/account-deleted/" ends the call.
    QCoro::Task<NativeAccountResponse> getHtml(QString path, NativeAccountFields query = {});
    // A url-encoded POST to one of the own account's action paths, with the
    // CSRF token added.
    QCoro::Task<NativeAccountResponse> postForm(QString path, NativeAccountFields fields);
    // A multipart POST to "/users-2/qualification/save/" with at most one
    // file of at most 25 MiB.
    QCoro::Task<NativeAccountResponse> multipart(QString path, NativeAccountFields fields,
                                                 QList<NativeAccountFile> files);
    // A history download or a document a page offered, at most 50 MiB; the
    // cookie goes only to the platform origin, and never again once a hop
    // left it.
    QCoro::Task<NativeAccountDownload> download(QUrl url);

    // Throws "The account security token is missing. Reopen My account."
    // unless the token is 32 or 64 ASCII letters and digits.
    void setCsrfToken(const QString &token);
    // Set once the own profile page was read and its identity verified;
    // downloads wait for it.
    void markOwnProfileVerified();
    // Final: every later call fails as closed.
    void close();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Whether `url` may be fetched as an account document or medium, judged
// against `referenceOrigin`: https, no user info or fragment, no ".." or
// backslash in a path segment, and on the reference origin only under
// "/media/" or "/static/".
bool nativeAccountMediaIsAcceptable(const QUrl &url, const QUrl &referenceOrigin);

// The photos, signature and linked documents of a pre-start answers page
// that the media rule accepts against `base`'s origin, in first-seen order
// without duplicates.
QList<QUrl> offeredNativeAccountMedia(const QString &html, const QUrl &base);
QList<QUrl> offeredNativeAccountMedia(const HtmlDocument &page, const QUrl &base);

// The file name of a downloaded document: Content-Disposition's filename*
// (UTF-8, percent-encoded), else its filename, else the URL's last path
// segment; without any path, without control characters, trimmed.
// "account-document" when that leaves nothing, more than 255 characters,
// ".", ".." or a name starting with ".".
QString nativeAccountDownloadFileName(const QByteArray &contentDisposition, const QUrl &url);
