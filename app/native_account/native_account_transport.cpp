/*
 * Carries the page reads, form posts, uploads and downloads of one signed-in account, all tied to
 * the session id pinned at construction. Each public coroutine takes its own reference to the
 * shared State, so a running exchange can outlast the transport object and notice that it was
 * closed. Pages go through exchangePage, which checks the account, sends, checks again, settles a
 * rotated session, follows redirects and then keeps the page's security token and offered media
 * links. A post therefore needs a token first, from an earlier page or from setCsrfToken. A
 * download needs markOwnProfileVerified and a URL that is either a history download or one a page
 * has offered.
 */
#include "app/native_account/native_account_transport.h"

#include "app/config/config.h"
#include "app/native_account/native_account_transport_rules.h"
#include "app/platform_request/platform_http_client.h"
#include "toolkit/html/html_document.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

using namespace std::chrono_literals;
namespace rules = native_account_rules;

// Owned jointly by the transport and its running coroutines, so any value here may have changed
// after a co_await and has to be read again.
struct NativeAccountTransport::State
{
    SavedTabsAccount account;
    QString ownId;
    NativeAccountIsCurrent isCurrent;
    SessionReader readSession;
    NativeAccountSessionRotated onSessionRotated;
    std::shared_ptr<PlatformHttpClient> client;
    // The pinned id. After construction only acceptRotation replaces it; checkCurrent refuses to
    // go on when the live session differs from it.
    QString session;
    std::optional<QString> csrfToken;
    bool closed = false;
    bool ownProfileVerified = false;
    // A count and not a flag, so that when two password changes overlap, the first to end does not
    // hide the second.
    int passwordChanges = 0;
    // Only grows while the transport lives: a link offered by an earlier page stays downloadable
    // after later pages are read.
    QList<QUrl> offeredMedia;

    void offer(const QList<QUrl> &urls)
    {
        for (const QUrl &url : urls) {
            if (!offeredMedia.contains(url))
                offeredMedia.append(url);
        }
    }
};

namespace {

using TransportState = NativeAccountTransport::State;
using Kind = PlatformRequestException::Kind;

constexpr std::chrono::milliseconds kTimeout = 30s;
// 8 MiB (8 × 1,048,576) for a page; the document limit below is 50 MiB.
constexpr qint64 kMaxPageBytes = 8'388'608;
constexpr qint64 kMaxDocumentBytes = 52'428'800;
// Counts answers, not redirects: three redirects followed by a document succeed, a fourth redirect
// fails.
constexpr int kMaxDownloadAnswers = 4;

const QString kChanged = QStringLiteral("Your account changed. Reopen My account.");
const QString kTokenMissing
    = QStringLiteral("The account security token is missing. Reopen My account.");
const QString kDocumentRefused
    = QStringLiteral("That account document is not available. Reopen its section.");
const QString kDocumentInsecure = QStringLiteral("The document could not be opened securely.");

// Counts a password change while its exchange lives.
class PasswordChange
{
public:
    // When `counted` is false the pointer stays null, and neither this constructor nor the
    // destructor touches the count.
    PasswordChange(std::shared_ptr<NativeAccountTransport::State> state, bool counted)
        : m_state(counted ? std::move(state) : nullptr)
    {
        if (m_state)
            ++m_state->passwordChanges;
    }
    // Runs when the owning coroutine frame is destroyed, so the count also drops when the exchange
    // throws.
    ~PasswordChange()
    {
        if (m_state)
            --m_state->passwordChanges;
    }
    // A copy would lower the count a second time for a single increment.
    PasswordChange(const PasswordChange &) = delete;
    PasswordChange &operator=(const PasswordChange &) = delete;

private:
    std::shared_ptr<NativeAccountTransport::State> m_state;
};

// Only the presence of the field matters, not its value; other posts to "/profile/" do not count
// as password changes.
bool changesPassword(const QUrl &url, const NativeAccountFields &fields)
{
    return url.path() == QLatin1String("/profile/")
        && fields.contains(QStringLiteral("change_password"));
}

NativeAccountException changed()
{
    return NativeAccountException(kChanged, std::nullopt, true);
}

// An absent callback counts as not current. `closed` is tested first, so the callback is not
// called once the transport is closed.
bool isCurrentNow(const TransportState &state)
{
    return !state.closed && state.isCurrent && state.isCurrent();
}

// Before and after every exchange: the account screen is still the current
// one and the web session is still the one pinned.
QCoro::Task<void> checkCurrent(std::shared_ptr<TransportState> state)
{
    if (!isCurrentNow(*state) || !state->readSession)
        throw changed();
    const SessionReader reader = state->readSession;
    const std::optional<QString> live = co_await reader();
    // Currency is tested a second time because the account may have been switched or the transport
    // closed while the session was being read.
    if (!live || *live != state->session || !isCurrentNow(*state))
        throw changed();
}

// What a failed page exchange tells the user. Closing cuts what is in
// flight: that is the account screen going, not the connection.
[[noreturn]] void throwPageFailure(const PlatformRequestException &error, bool closed)
{
    // Tested before the kind: closing disposes the client, and the failure this causes would
    // otherwise be reported as a connection problem.
    if (closed)
        throw changed();
    switch (error.kind()) {
    case Kind::TimedOut:
        throw NativeAccountException(
            QStringLiteral("My account took too long to respond. Try again."));
    case Kind::TooLarge:
        throw NativeAccountException(
            QStringLiteral("This account response is too large. Try again."));
    case Kind::Closed:
        throw changed();
    case Kind::Offline:
        break;
    }
    throw NativeAccountException(QStringLiteral("Could not connect to My account. Try again."));
}

[[noreturn]] void throwDownloadFailure(const PlatformRequestException &error, bool closed)
{
    if (closed)
        throw changed();
    switch (error.kind()) {
    case Kind::TimedOut:
        throw NativeAccountException(
            QStringLiteral("The document took too long to respond. Try again."));
    case Kind::TooLarge:
        throw NativeAccountException(
            QStringLiteral("This document is too large to open in the app."));
    case Kind::Closed:
        throw changed();
    case Kind::Offline:
        break;
    }
    throw NativeAccountException(QStringLiteral("Could not connect to the document. Try again."));
}

// One request of a page exchange. `passwordRotation` and `redirects` are carried from hop to hop,
// so a followed redirect still knows what started it and how many hops came before.
struct Exchange
{
    QByteArray method;
    QUrl url;
    NativeAccountFields fields;
    QList<NativeAccountFile> files;
    bool passwordRotation = false;
    int redirects = 0;
};

PlatformPost pageRequest(const TransportState &state, const Exchange &exchange)
{
    const bool isPost = exchange.method == "POST";
    PlatformPost request;
    request.url = exchange.url;
    request.accept = QByteArrayLiteral("text/html, application/json");
    request.headers = {
        {"Referer", state.account.origin.resolved(QUrl(QStringLiteral("/profile/"))).toEncoded()}};
    if (state.csrfToken) {
        // Django compares the token in the cookie with the one sent in the request, so both are
        // taken from the same value.
        const QByteArray token = state.csrfToken->toLatin1();
        request.cookies = {{"csrftoken", token}};
        if (isPost)
            request.headers.append({"X-CSRFToken", token});
    }
    request.maxBytes = kMaxPageBytes;
    request.timeout = kTimeout;
    request.bodyTimeout = kTimeout;
    for (auto it = exchange.fields.cbegin(); it != exchange.fields.cend(); ++it)
        request.fields.append({it.key(), it.value()});
    // Posts with files carry the token in the header alone. The dereference relies on exchangePage
    // having already refused a post without a token.
    if (isPost && exchange.files.isEmpty())
        request.fields.append({QStringLiteral("csrfmiddlewaretoken"), *state.csrfToken});
    for (const NativeAccountFile &file : exchange.files)
        request.files.append({"qualification_file", file.fileName, file.bytes});
    return request;
}

NativeAccountResponse responseOf(const PlatformReply &reply, const QUrl &url, QString body)
{
    NativeAccountResponse response;
    response.statusCode = reply.status;
    response.uri = url;
    response.body = std::move(body);
    for (const auto &[name, value] : reply.headers)
        response.headers.insert(name, value);
    return response;
}

// Accepts a session id the platform rotated in `reply`, or throws; false
// when the reply rotated nothing.
QCoro::Task<bool> acceptRotation(std::shared_ptr<TransportState> state, const PlatformReply &reply,
                                 bool allowed, std::optional<QUrl> redirect)
{
    const std::optional<QString> rotated = rules::rotatedSession(reply.header("set-cookie"));
    // A reply that merely sets the same id again is not a rotation.
    if (!rotated || *rotated == state->session)
        co_return false;
    const NativeAccountException refused(
        QStringLiteral("Reopen My account to continue with your updated sign-in."), std::nullopt,
        true);
    // A new id is accepted only on the way to "/profile/" after a password change; on any other
    // reply it ends the exchange.
    if (!allowed || !redirect || redirect->path() != QLatin1String("/profile/")
        || !state->onSessionRotated)
        throw refused;
    const NativeAccountSessionRotated accept = state->onSessionRotated;
    const QString previous = state->session;
    const bool accepted = co_await accept(previous, *rotated);
    // The callback may take a while, so the state is examined again: a close, or another exchange
    // that replaced the session meanwhile, voids this rotation.
    if (!accepted || state->closed || state->session != previous)
        throw refused;
    // Pinned before checkCurrent, which compares the live session with this field and would reject
    // the new id while the old one was still pinned.
    state->session = *rotated;
    co_await checkCurrent(state);
    co_return true;
}

// Calls itself once per redirect, and the innermost call yields the response. A token or media
// list is stored only from the final page, not from the redirects leading to it.
QCoro::Task<NativeAccountResponse> exchangePage(std::shared_ptr<TransportState> state,
                                                Exchange exchange)
{
    co_await checkCurrent(state);
    const bool isPost = exchange.method == "POST";
    if (isPost && !state->csrfToken)
        throw NativeAccountException(QStringLiteral("Reopen My account before saving changes."));
    PlatformPost request = pageRequest(*state, exchange);
    const std::shared_ptr<PlatformHttpClient> client = state->client;
    PlatformReply reply;
    try {
        if (isPost)
            reply = co_await client->post(std::move(request), state->session);
        else
            reply = co_await client->get(std::move(request), state->session);
    } catch (const PlatformRequestException &error) {
        throwPageFailure(error, state->closed);
    }
    // The reply is not used until the account and session are confirmed again, since either may
    // have changed while the request was under way.
    co_await checkCurrent(state);

    std::optional<QUrl> redirect;
    if (reply.isRedirect())
        redirect = rules::pageRedirect(state->account.origin, reply.redirectTarget(exchange.url),
                                       exchange.redirects);
    // Inherited through redirects: the GET that follows a password post has no such field itself,
    // yet a session rotated on that hop must still be acceptable.
    const bool passwordRotation
        = exchange.passwordRotation || (isPost && changesPassword(exchange.url, exchange.fields));
    // Must precede the redirect, because the next request is sent with state->session and would
    // otherwise carry the replaced id.
    co_await acceptRotation(state, reply, passwordRotation, redirect);
    if (redirect) {
        // The platform confirmed the deletion: the page behind it belongs to
        // a session that no longer exists.
        if (redirect->path() == QLatin1String("/account-deleted/"))
            co_return responseOf(reply, *redirect, QString());
        // The next hop is a GET without fields or files, so a redirected form is not posted twice.
        Exchange next {"GET", *redirect, {}, {}, passwordRotation, exchange.redirects + 1};
        NativeAccountResponse followed = co_await exchangePage(state, std::move(next));
        co_return followed;
    }

    const int status = reply.status;
    // Django words its refusal "CSRF verification failed".
    if (status == 401 || (status == 403 && reply.body.toLower().contains("csrf")))
        throw NativeAccountException(
            QStringLiteral("Your account session has expired. Reopen My account."), status, true);
    if (status < 200 || status > 299)
        rules::throwRefused(status, reply.body);

    const QString body = rules::replyText(reply.body, reply.contentType);
    // Parsing runs on a pool thread to keep a large page from blocking the caller's thread;
    // QtConcurrent::run copies the arguments, so the job does not refer to this frame.
    const QFuture<rules::AccountPageReading> reading
        = QtConcurrent::run(rules::readAccountPage, body, exchange.url, state->account.origin);
    rules::AccountPageReading page = co_await reading;
    // Parsing took time, so the account is checked once more before the token and links are
    // written to the shared state.
    co_await checkCurrent(state);
    // A page without a token leaves the earlier one in place, while a malformed token fails the
    // whole exchange.
    if (page.csrfToken) {
        if (!rules::isCsrfToken(*page.csrfToken))
            throw NativeAccountException(kTokenMissing);
        state->csrfToken = page.csrfToken;
    }
    state->offer(page.offered);
    NativeAccountResponse response = responseOf(reply, exchange.url, body);
    response.document = std::move(page.document);
    co_return response;
}

// The hop of a download redirect, checked; throws when it may not be taken.
QUrl downloadHop(const TransportState &state, const PlatformReply &reply, const QUrl &current,
                 const QUrl &first)
{
    const std::optional<QUrl> target = reply.redirectTarget(current);
    if (!target || target->scheme() != QLatin1String("https") || target->host().isEmpty()
        || !target->userInfo().isEmpty() || target->hasFragment())
        throw NativeAccountException(kDocumentInsecure);
    // On the platform's own origin a redirect may lead only to an offered link, the URL first
    // asked for or a path under "/media/". For example "/media/a.pdf" passes by its prefix, while
    // "/users-2/grants/" must have been offered.
    if (rules::isOnOrigin(*target, state.account.origin) && !state.offeredMedia.contains(*target)
        && *target != first && !target->path().startsWith(QLatin1String("/media/")))
        throw NativeAccountException(kDocumentInsecure);
    return *target;
}

QCoro::Task<NativeAccountDownload> fetchDocument(std::shared_ptr<TransportState> state, QUrl url)
{
    const QUrl &origin = state->account.origin;
    const QUrl first = url;
    // Starts true only for a URL on the platform, so a document hosted elsewhere is requested
    // without cookies from the first step.
    bool sendsCookie = rules::isOnOrigin(url, origin);
    QUrl current = url;
    const std::shared_ptr<PlatformHttpClient> client = state->client;
    // Each pass sends one request and either returns the document, throws, or continues with the
    // redirect's target.
    for (int answer = 0; answer < kMaxDownloadAnswers; ++answer) {
        co_await checkCurrent(state);
        PlatformGet request;
        request.url = current;
        request.accept = QByteArrayLiteral("*/*");
        request.sendsCookies = sendsCookie;
        request.maxBytes = kMaxDocumentBytes;
        request.timeout = kTimeout;
        request.timeoutPerStep = true;
        PlatformReply reply;
        try {
            reply = co_await client->get(std::move(request), state->session);
        } catch (const PlatformRequestException &error) {
            throwDownloadFailure(error, state->closed);
        }
        co_await checkCurrent(state);
        if (reply.isRedirect()) {
            current = downloadHop(*state, reply, current, first);
            // Once off the platform, the session never travels again.
            sendsCookie = sendsCookie && rules::isOnOrigin(current, origin);
            continue;
        }
        if (reply.status < 200 || reply.status > 299)
            throw NativeAccountException(
                QStringLiteral("The document is unavailable. Refresh its account section."),
                reply.status);
        NativeAccountDownload download;
        download.fileName
            = nativeAccountDownloadFileName(reply.header("content-disposition"), current);
        // Drops parameters: "application/pdf; charset=binary" becomes "application/pdf". An empty
        // header ends up as the generic type below.
        download.contentType = QString::fromLatin1(reply.contentType.split(';').first().trimmed());
        if (download.contentType.isEmpty())
            download.contentType = QStringLiteral("application/octet-stream");
        // This history page is itself HTML with links to media. They are offered here so that a
        // later download call accepts them, and they are resolved against the final URL, not the
        // first.
        if (rules::isOnOrigin(current, origin)
            && current.path() == QLatin1String("/asset-usage-history-answers/")
            && download.contentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0) {
            const QString html = rules::replyText(reply.body, reply.contentType);
            const QFuture<QList<QUrl>> reading = QtConcurrent::run(
                [html, current] { return offeredNativeAccountMedia(html, current); });
            const QList<QUrl> offered = co_await reading;
            co_await checkCurrent(state);
            state->offer(offered);
        }
        download.bytes = reply.body;
        download.uri = current;
        co_return download;
    }
    throw NativeAccountException(
        QStringLiteral("The document redirected too many times. Try again."));
}

} // namespace

NativeAccountTransport::NativeAccountTransport(SavedTabsAccount account, QString sessionId,
                                               NativeAccountIsCurrent isCurrent,
                                               SessionReader readSession,
                                               NativeAccountSessionRotated onSessionRotated)
    : m_state(std::make_shared<TransportState>())
{
    // Throws std::invalid_argument, not NativeAccountException: a missing session or unverified
    // account is a caller's error, not something to show the user.
    if (sessionId.isEmpty() || !account.origin.isValid()
        || !CorvessenConfig::isAllowedPlatformOrigin(account.origin)
        || !account.origin.userInfo().isEmpty() || account.origin.host().isEmpty()
        || account.websiteUserId < 1)
        throw std::invalid_argument("A verified account and session are required.");
    // Read before `account` is moved below, just as the client takes `readSession` before that is
    // moved; putting the moves first would leave both with emptied values.
    m_state->ownId = QString::number(account.websiteUserId);
    // The custom deleter stops the client's work at once but leaves its destruction to the event
    // loop, since the last reference may be dropped by a coroutine that the client itself has just
    // resumed.
    m_state->client = std::shared_ptr<PlatformHttpClient>(
        new PlatformHttpClient(account.origin, readSession), [](PlatformHttpClient *closing) {
            closing->dispose();
            closing->deleteLater();
        });
    m_state->account = std::move(account);
    m_state->session = std::move(sessionId);
    m_state->isCurrent = std::move(isCurrent);
    m_state->readSession = std::move(readSession);
    m_state->onSessionRotated = std::move(onSessionRotated);
}

// Does not wait for running exchanges; they keep the state alive and fail at their next check.
NativeAccountTransport::~NativeAccountTransport()
{
    close();
}

const SavedTabsAccount &NativeAccountTransport::account() const
{
    return m_state->account;
}

QString NativeAccountTransport::session() const
{
    return m_state->session;
}

std::optional<QString> NativeAccountTransport::csrfToken() const
{
    return m_state->csrfToken;
}

bool NativeAccountTransport::ownProfileVerified() const
{
    return m_state->ownProfileVerified;
}

QList<QUrl> NativeAccountTransport::offeredMedia() const
{
    return m_state->offeredMedia;
}

// True from the moment a password form is posted until its exchange, redirects included, has
// returned or thrown.
bool NativeAccountTransport::rotationPending() const
{
    return m_state->passwordChanges > 0;
}

QCoro::Task<NativeAccountResponse> NativeAccountTransport::getHtml(QString path,
                                                                   NativeAccountFields query)
{
    // Copied into the coroutine frame before the first suspension, so nothing after it needs
    // `this`, which may be destroyed meanwhile.
    const std::shared_ptr<TransportState> state = m_state;
    const QUrl url = rules::pageUrl(state->account.origin, state->ownId, path, query);
    Exchange exchange {"GET", url};
    NativeAccountResponse response = co_await exchangePage(state, std::move(exchange));
    co_return response;
}

QCoro::Task<NativeAccountResponse> NativeAccountTransport::postForm(QString path,
                                                                    NativeAccountFields fields)
{
    const std::shared_ptr<TransportState> state = m_state;
    // The URL and the password test both read `fields`, so they come before the move into the
    // exchange.
    const QUrl url = rules::actionUrl(state->account.origin, state->ownId, path, fields);
    // Lives in this frame, so the count stays raised through every redirect of the post.
    const PasswordChange change(state, changesPassword(url, fields));
    Exchange exchange {"POST", url, std::move(fields)};
    NativeAccountResponse response = co_await exchangePage(state, std::move(exchange));
    co_return response;
}

QCoro::Task<NativeAccountResponse> NativeAccountTransport::multipart(QString path,
                                                                     NativeAccountFields fields,
                                                                     QList<NativeAccountFile> files)
{
    const std::shared_ptr<TransportState> state = m_state;
    // Checked first, so that a refused upload throws before any request is built.
    rules::checkUpload(path, files);
    const QUrl url = rules::actionUrl(state->account.origin, state->ownId, path, fields);
    Exchange exchange {"POST", url, std::move(fields), std::move(files)};
    NativeAccountResponse response = co_await exchangePage(state, std::move(exchange));
    co_return response;
}

QCoro::Task<NativeAccountDownload> NativeAccountTransport::download(QUrl url)
{
    const std::shared_ptr<TransportState> state = m_state;
    const QUrl resolved = state->account.origin.resolved(url);
    // Offered links are matched as whole URLs after resolving against the origin, so a relative
    // "/media/a.pdf" matches its absolute form, but a different query does not.
    const bool known = rules::isHistoryDownload(resolved, state->account.origin, state->ownId)
        || state->offeredMedia.contains(resolved);
    if (!state->ownProfileVerified || !rules::isDownloadableUrl(resolved) || !known)
        throw NativeAccountException(kDocumentRefused);
    NativeAccountDownload download = co_await fetchDocument(state, resolved);
    co_return download;
}

void NativeAccountTransport::setCsrfToken(const QString &token)
{
    // Validated before storing, so a malformed token leaves the previous one in use.
    if (!rules::isCsrfToken(token))
        throw NativeAccountException(kTokenMissing);
    m_state->csrfToken = token;
}

void NativeAccountTransport::markOwnProfileVerified()
{
    m_state->ownProfileVerified = true;
}

void NativeAccountTransport::close()
{
    if (m_state->closed)
        return;
    // Set before dispose, so exchanges that fail because of it find `closed` true and report a
    // changed account. A second call returns above without disposing again.
    m_state->closed = true;
    m_state->client->dispose();
}
