/*
 * Holds the demo platform's accounts, one-time tokens and sessions in memory and works out which
 * account a request belongs to. A token is exchanged once for an account id, and a session made
 * for an id is found again through the "sessionid" cookie. Tokens and sessions store ids, not
 * pointers, so each account lookup takes deletions into account. The loaded accounts are not
 * edited: deletions and new passwords are recorded beside them, which lets reset() undo both.
 * Expiry runs on the steady clock, so changing the system time does not affect it.
 */
#include "tools/demo_platform/demo_state.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

QList<DemoAccount> loadAccounts()
{
    QFile file(QStringLiteral(":/demo_platform/accounts.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("demo platform: the account fixtures are missing");
    // Only a missing file is fatal. Malformed JSON or a missing "accounts" key gives an empty
    // list, and a missing field becomes zero, empty or false.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll())["accounts"].toArray();
    QList<DemoAccount> accounts;
    for (const QJsonValue &entry : entries) {
        DemoAccount account;
        account.websiteUserId = entry["website_user_id"].toInteger();
        account.name = entry["name"].toString();
        account.email = entry["email"].toString();
        account.password = entry["password"].toString();
        account.isSuperuser = entry["is_superuser"].toBool();
        accounts.append(account);
    }
    return accounts;
}

QString randomText(int length, QLatin1StringView alphabet)
{
    QString text;
    text.reserve(length);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        text.append(QChar(alphabet[random->bounded(int(alphabet.size()))]));
    return text;
}

QString randomUrlSafeToken()
{
    // fillRange() counts 32-bit words, so the size must stay a multiple of 4 for the whole buffer
    // to be filled: 32 bytes are 8 words. In Base64 they take 44 characters, the last a "=", and
    // dropping it leaves 43.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QList<DemoState *> &liveStates()
{
    // Holds plain pointers, which the constructor adds and the destructor removes. Being local to
    // the function, the list is built on first use, whenever the first state is created.
    static QList<DemoState *> states;
    return states;
}

const QLatin1StringView kSessionAlphabet("abcdefghijklmnopqrstuvwxyz0123456789");
const QLatin1StringView
    kCsrfAlphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    // Digests have one length, so neither the lengths nor the position of
    // the first difference show in the time taken.
    const QByteArray left = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray right = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    // Gathers the differing bits of all 32 digest bytes without leaving the loop early; zero at
    // the end means equal.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

DemoState::DemoState()
    : m_accounts(loadAccounts())
{
    liveStates().append(this);
}

DemoState::~DemoState()
{
    // Held replies wake while the state is still whole, and return at once.
    m_delays.cancelAll();
    liveStates().removeAll(this);
}

DemoState *DemoState::owning(const DemoAccount &account)
{
    for (DemoState *state : liveStates()) {
        for (const DemoAccount &candidate : state->m_accounts) {
            // Compares addresses, not contents: two states load the same fixtures, so equal fields
            // would not tell them apart.
            if (&candidate == &account)
                return state;
        }
    }
    return nullptr;
}

const DemoAccount *DemoState::account(qint64 websiteUserId) const
{
    if (m_deletedAccounts.contains(websiteUserId))
        return nullptr;
    for (const DemoAccount &candidate : m_accounts) {
        if (candidate.websiteUserId == websiteUserId)
            return &candidate;
    }
    return nullptr;
}

const DemoAccount *DemoState::accountByEmail(const QString &email) const
{
    for (const DemoAccount &candidate : m_accounts) {
        // Case and surrounding spaces do not matter. The first match settles the answer: if that
        // account is deleted, no later entry is tried.
        if (candidate.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return m_deletedAccounts.contains(candidate.websiteUserId) ? nullptr : &candidate;
    }
    return nullptr;
}

const DemoAccount *DemoState::authenticate(const QString &email, const QString &password) const
{
    // Null for a deleted account too, which then fails like an unknown one. Below, a password from
    // setPassword() takes precedence over the fixture's.
    const DemoAccount *candidate = accountByEmail(email);
    // An unknown e-mail still costs one comparison, like a known one.
    const QByteArray expected = candidate
        ? m_passwords.value(candidate->websiteUserId, candidate->password).toUtf8()
        : QByteArray("-");
    const bool matches = constantTimeEquals(expected, password.toUtf8());
    // A match alone is not enough: with an unknown e-mail, the password "-" equals the
    // placeholder.
    return candidate && matches ? candidate : nullptr;
}

QString DemoState::issueSignInToken(qint64 websiteUserId)
{
    const QString token = randomUrlSafeToken();
    // The lifetime is read now, so changing the knob later leaves tokens already issued as they
    // are.
    m_tokens.insert(token,
                    {websiteUserId, std::chrono::steady_clock::now() + knobs.signInTokenLifetime});
    return token;
}

std::optional<qint64> DemoState::redeemSignInToken(const QString &token)
{
    const auto found = m_tokens.constFind(token);
    if (found == m_tokens.cend())
        return std::nullopt;
    // Copied first because erase() invalidates the iterator. Erasing before the expiry check
    // spends an expired token as well.
    const PendingToken pending = *found;
    m_tokens.erase(found);
    if (std::chrono::steady_clock::now() >= pending.expires)
        return std::nullopt;
    return pending.websiteUserId;
}

DemoState::Session DemoState::createSession(qint64 websiteUserId)
{
    Session session {randomText(32, kSessionAlphabet), randomText(32, kCsrfAlphabet),
                     websiteUserId};
    // The expiry is fixed here; looking the session up later does not extend it.
    m_sessions.insert(session.key, {session, std::chrono::steady_clock::now() + kSessionLifetime});
    return session;
}

std::optional<DemoState::Session> DemoState::session(const QString &sessionKey) const
{
    // An expired session counts as absent but stays stored, since this lookup is const.
    const auto found = m_sessions.constFind(sessionKey);
    if (found == m_sessions.cend() || std::chrono::steady_clock::now() >= found->expires)
        return std::nullopt;
    return found->session;
}

const DemoAccount *DemoState::sessionAccount(const QString &sessionKey) const
{
    const auto found = session(sessionKey);
    return found ? account(found->websiteUserId) : nullptr;
}

const DemoAccount *DemoState::sessionAccount(const DemoRequest &request) const
{
    const auto key = request.cookie(QStringLiteral("sessionid"));
    return key ? sessionAccount(*key) : nullptr;
}

QList<QPair<DemoState::Session, std::chrono::seconds>> DemoState::liveSessions() const
{
    const auto now = std::chrono::steady_clock::now();
    QList<QPair<Session, std::chrono::seconds>> live;
    for (const StoredSession &stored : m_sessions) {
        // The cast rounds down to whole seconds, so a session with 0.4 seconds left is listed with
        // 0, which restoreSession() turns away.
        if (stored.expires > now)
            live.append({stored.session,
                         std::chrono::duration_cast<std::chrono::seconds>(stored.expires - now)});
    }
    return live;
}

void DemoState::restoreSession(const Session &session, std::chrono::seconds left)
{
    if (m_accounts.isEmpty() || !account(session.websiteUserId) || left.count() <= 0)
        return;
    // Takes the time left rather than an end point, because steady clock readings cannot be
    // carried over a reboot. A stored session with the same key is replaced.
    m_sessions.insert(session.key, {session, std::chrono::steady_clock::now() + left});
}

void DemoState::endSession(const QString &sessionKey)
{
    m_sessions.remove(sessionKey);
}

bool DemoState::csrfMatches(const DemoRequest &request)
{
    const QByteArray header = request.header("x-csrftoken");
    const auto cookie = request.cookie(QStringLiteral("csrftoken"));
    // The header must not be empty, so an empty header and an empty cookie do not count as a
    // match.
    return !header.isEmpty() && cookie && constantTimeEquals(header, cookie->toLatin1());
}

void DemoState::deleteAccount(qint64 websiteUserId)
{
    // The account stays in accounts(); this id only hides it from the lookups. A token still
    // pending can be redeemed, but its id then finds no account.
    m_deletedAccounts.insert(websiteUserId);
    m_sessions.removeIf([websiteUserId](const auto &entry) {
        return entry.value().session.websiteUserId == websiteUserId;
    });
}

void DemoState::setPassword(qint64 websiteUserId, const QString &password)
{
    // Sessions already open stay open.
    m_passwords.insert(websiteUserId, password);
}

void DemoState::reset()
{
    m_tokens.clear();
    m_sessions.clear();
    m_deletedAccounts.clear();
    m_passwords.clear();
    // Destroys the feature objects, so references obtained from feature<T>() must be fetched again
    // afterwards.
    m_features.clear();
    knobs = DemoKnobs();
}
