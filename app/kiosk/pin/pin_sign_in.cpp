/*
 * Checks PINs against the hashes in the vault. Each check first settles the vault at the current
 * time, moving its stored dates by whatever the wall clock jumped, then refuses if the screen is
 * stopped or cooling down, and only then hashes. A wrong PIN is recorded in the vault, and the
 * recorded attempts decide which refusal the user gets. Identifying by PIN alone also looks at the
 * vault again after hashing and after recording the success, because a sync may replace the
 * operators at each suspension. The work runs in static coroutines that hold the shared state, not
 * the object.
 */
#include "app/kiosk/pin/pin_sign_in.h"

#include "app/kiosk/pin/django_password.h"
#include "app/kiosk/pin/pin_hash_pool.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>
#include <vector>

// What running checks need, owned jointly by the object and every coroutine in flight, so
// destroying the object leaves them working.
struct PinSignIn::Shared
{
    std::shared_ptr<PinVault> vault;
    PinCheck check;
    std::shared_ptr<KioskClock> clock;
    std::optional<QDateTime> previousWall;
    std::optional<std::chrono::milliseconds> previousElapsed;

    // How far the wall clock jumped against the stopwatch since the last
    // check: zero for less than a second, or before the first check.
    std::chrono::milliseconds clockMoved(const QDateTime &now)
    {
        const std::chrono::milliseconds elapsed = clock->elapsed();
        // Both baselines are replaced on every call, so each jump is reported once. The caller
        // must hand the result to the vault and not ask again for the same moment.
        const std::optional<QDateTime> wallBefore = std::exchange(previousWall, now);
        const std::optional<std::chrono::milliseconds> elapsedBefore
            = std::exchange(previousElapsed, elapsed);
        if (!wallBefore || !elapsedBefore)
            return std::chrono::milliseconds(0);
        // If the wall clock went from 10:00 to 10:10 while the stopwatch counted 60 s, the drift
        // is 600 s - 60 s = 540 s. A clock set back gives a negative drift.
        const std::chrono::milliseconds drift
            = std::chrono::milliseconds(wallBefore->msecsTo(now)) - (elapsed - *elapsedBefore);
        return std::chrono::abs(drift) >= kClockJump ? drift : std::chrono::milliseconds(0);
    }
};

namespace {

// Gives the refusal for a stopped or cooling screen, or none when a PIN may be tried. It reads
// nothing but the attempts.
std::optional<PinOutcome> blocked(const PinVaultContents &contents, const QDateTime &now)
{
    const PinLockout lockout = contents.attempts.lockout(now);
    if (std::holds_alternative<PinStopped>(lockout))
        return PinScreenStopped {};
    if (const auto *cooling = std::get_if<PinCoolingDown>(&lockout))
        return PinTooManyRecently {cooling->until};
    return std::nullopt;
}

QList<PinEntry> entriesFor(const PinVaultContents &contents, qint64 assetId)
{
    QList<PinEntry> found;
    for (const PinEntry &entry : contents.entries) {
        if (entry.signsInFor(assetId))
            found.append(entry);
    }
    return found;
}

// The same operators with the same PINs, lengths and locks, in any order.
bool sameEntries(const QList<PinEntry> &a, const QList<PinEntry> &b)
{
    if (a.size() != b.size())
        return false;
    // Each entry of `b` may be paired once. Without this, A, A against A, B would pass, as both
    // copies of A would find the same partner.
    std::vector<bool> paired(size_t(b.size()), false);
    for (const PinEntry &entry : a) {
        bool found = false;
        for (qsizetype i = 0; i < b.size() && !found; ++i) {
            if (!paired[size_t(i)] && entry.sameAs(b[i]) && entry.pinLength == b[i].pinLength
                && entry.lockedUntil == b[i].lockedUntil) {
                paired[size_t(i)] = true;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

bool lockedAt(const PinEntry &entry, const QDateTime &now)
{
    // The lock ends at its own instant: locked until 10:00 means open at 10:00.
    return entry.lockedUntil && *entry.lockedUntil > now;
}

PinAccepted accepted(const PinEntry &entry)
{
    return PinAccepted {KioskOperator {entry.websiteUserId, entry.displayName()}};
}

} // namespace

PinSignIn::PinSignIn(std::shared_ptr<PinVault> vault, PinCheck check,
                     std::shared_ptr<KioskClock> clock)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->vault = std::move(vault);
    m_shared->check = std::move(check);
    m_shared->clock = std::move(clock);
}

PinSignIn &PinSignIn::current()
{
    // Never deleted, so it outlives static destruction. Its vault looks up the keychain on this
    // first call, so the engine must be running by then.
    static PinSignIn *signIn = new PinSignIn(std::make_shared<PinVault>());
    return *signIn;
}

PinSignIn::PinCheck PinSignIn::checkOnPool()
{
    return checkPinInBackground;
}

QCoro::Task<PinOutcome> PinSignIn::verify(PinEntry entry, QString pin)
{
    // Passes the shared state by value into a static coroutine, which therefore never touches
    // `this` after a suspension.
    return verifyWith(m_shared, std::move(entry), std::move(pin));
}

QCoro::Task<PinOutcome> PinSignIn::identify(qint64 assetId, QString pin)
{
    return identifyWith(m_shared, assetId, std::move(pin));
}

QCoro::Task<PinLockout> PinSignIn::lockout()
{
    return lockoutWith(m_shared);
}

QCoro::Task<QList<PinEntry>> PinSignIn::operatorsFor(qint64 assetId)
{
    return operatorsWith(m_shared, assetId);
}

QDateTime PinSignIn::now() const
{
    return m_shared->clock->now();
}

namespace {

// The vault settled at `now`, or none when it cannot be used.
QCoro::Task<std::optional<PinVaultContents>> settled(std::shared_ptr<PinVault> vault, QDateTime now,
                                                     std::chrono::milliseconds shift)
{
    try {
        const PinVaultContents contents = co_await vault->settle(now, shift);
        co_return contents;
    } catch (...) {
        // Every failure becomes none, which the PIN checks answer with a stopped screen: without
        // the attempts there is no telling whether a PIN may be tried.
        co_return std::nullopt;
    }
}

// One wrong PIN: a refusal that says what the screen takes now.
QCoro::Task<PinOutcome> recordFailure(std::shared_ptr<PinVault> vault, QDateTime now,
                                      std::chrono::milliseconds shift)
{
    std::optional<PinAttempts> attempts;
    try {
        attempts = co_await vault->recordFailure(now, shift);
    } catch (...) {
        // A wrong PIN that could not be recorded stops the screen; otherwise guesses would go
        // uncounted while the keychain fails.
        co_return PinScreenStopped {};
    }
    PinVaultContents recorded;
    recorded.attempts = *attempts;
    if (const std::optional<PinOutcome> refusal = blocked(recorded, now))
        co_return *refusal;
    co_return PinNotRecognised {};
}

} // namespace

QCoro::Task<PinOutcome> PinSignIn::verifyWith(std::shared_ptr<Shared> shared, PinEntry entry,
                                              QString pin)
{
    // Wipes this coroutine's copy on every way out, early refusals and exceptions included.
    const auto wipe = qScopeGuard([&pin] { wipeSecret(pin); });
    const QDateTime now = shared->clock->now();
    const std::optional<PinVaultContents> contents
        = co_await settled(shared->vault, now, shared->clockMoved(now));
    if (!contents)
        co_return PinScreenStopped {};
    if (const std::optional<PinOutcome> refusal = blocked(*contents, now))
        co_return *refusal;

    std::optional<PinEntry> stored;
    for (const PinEntry &candidate : contents->entries) {
        // The caller's entry may come from an older list, so it serves only to find the stored
        // one, whose hash and lock are used from here on.
        if (candidate.sameAs(entry))
            stored = candidate;
    }
    if (!stored)
        co_return PinEntryGone {};
    // Tested before hashing, so a PIN typed for a locked operator is not counted as a wrong one.
    if (lockedAt(*stored, now))
        co_return PinLocked {};

    const bool matches = co_await shared->check(stored->pinHash, pin);
    if (!matches) {
        // Hashing took time, so the failure gets a fresh time and the clock movement since the
        // check began.
        const QDateTime failedAt = shared->clock->now();
        co_return co_await recordFailure(shared->vault, failedAt, shared->clockMoved(failedAt));
    }
    try {
        // A matching PIN is accepted even when the success cannot be recorded.
        co_await shared->vault->recordSuccess();
    } catch (...) { }
    co_return accepted(*stored);
}

QCoro::Task<PinOutcome> PinSignIn::identifyWith(std::shared_ptr<Shared> shared, qint64 assetId,
                                                QString pin)
{
    const auto wipe = qScopeGuard([&pin] { wipeSecret(pin); });
    const QDateTime now = shared->clock->now();
    const std::optional<PinVaultContents> contents
        = co_await settled(shared->vault, now, shared->clockMoved(now));
    if (!contents)
        co_return PinScreenStopped {};
    if (const std::optional<PinOutcome> refusal = blocked(*contents, now))
        co_return *refusal;
    const QList<PinEntry> candidates = entriesFor(*contents, assetId);
    if (candidates.isEmpty())
        co_return PinEntryGone {};

    // Every candidate of the PIN's length is hashed, all at once on the
    // pool, and every one is waited for: how long a check takes tells
    // nothing of who matched.
    std::vector<PinEntry> tested;
    std::vector<QCoro::Task<bool>> checks;
    for (const PinEntry &candidate : candidates) {
        if (candidate.pinLength != pin.size())
            continue;
        tested.push_back(candidate);
        // A QCoro task starts when it is called, so this loop sets all the hashes going and the
        // awaits below only collect them. `tested` and `checks` share their indexes.
        checks.push_back(shared->check(candidate.pinHash, pin));
    }
    std::vector<PinEntry> matches;
    bool failed = false;
    for (size_t i = 0; i < checks.size(); ++i) {
        try {
            if (co_await checks[i])
                matches.push_back(tested[i]);
        } catch (...) {
            // Noted rather than returned, so the remaining checks are still awaited. One failed
            // check voids the whole result, even beside a match, and no wrong PIN is recorded.
            failed = true;
        }
    }
    if (failed)
        co_return PinCheckUnavailable {};

    // Another check may have stopped the screen, or a sync replaced the operators, during the
    // hashing. This comes before any failure is recorded, so a PIN tested against outdated
    // operators does not count as wrong.
    const QDateTime now2 = shared->clock->now();
    const std::optional<PinVaultContents> contents2
        = co_await settled(shared->vault, now2, shared->clockMoved(now2));
    if (!contents2)
        co_return PinScreenStopped {};
    if (const std::optional<PinOutcome> refusal = blocked(*contents2, now2))
        co_return *refusal;
    const QList<PinEntry> candidates2 = entriesFor(*contents2, assetId);
    if (contents2->snapshot != contents->snapshot || !sameEntries(candidates, candidates2))
        co_return PinEntryGone {};

    // Also reached when no candidate has the PIN's length: 4 digits where all have 6 count as a
    // wrong PIN without any hashing.
    if (matches.empty()) {
        const QDateTime failedAt = shared->clock->now();
        co_return co_await recordFailure(shared->vault, failedAt, shared->clockMoved(failedAt));
    }
    if (matches.size() > 1)
        co_return PinCheckUnavailable {QString::fromUtf8(kAmbiguousPin)};

    // sameEntries() has just paired every candidate with one in `candidates2`, so the search finds
    // one.
    const auto chosen = std::find_if(candidates2.cbegin(), candidates2.cend(),
                                     [&](const PinEntry &e) { return e.sameAs(matches.front()); });
    // The lock can only be tested now, since the operator is unknown until a hash matches.
    if (lockedAt(*chosen, now2))
        co_return PinLocked {};

    try {
        co_await shared->vault->recordSuccess();
    } catch (...) { }
    std::optional<PinVaultContents> contents3;
    try {
        // Recording the success waited for a vault turn, in which a sync could slip ahead. A plain
        // read is enough, as only the snapshot and entries are compared.
        contents3 = co_await shared->vault->read();
    } catch (...) {
        co_return PinScreenStopped {};
    }
    if (contents3->snapshot != contents2->snapshot
        || !sameEntries(candidates2, entriesFor(*contents3, assetId)))
        co_return PinEntryGone {};
    co_return accepted(*chosen);
}

QCoro::Task<PinLockout> PinSignIn::lockoutWith(std::shared_ptr<Shared> shared)
{
    const QDateTime now = shared->clock->now();
    const std::optional<PinVaultContents> contents
        = co_await settled(shared->vault, now, shared->clockMoved(now));
    // An unusable vault is reported as a stop, in line with what a check would answer.
    if (!contents)
        co_return PinStopped {};
    co_return contents->attempts.lockout(now);
}

QCoro::Task<QList<PinEntry>> PinSignIn::operatorsWith(std::shared_ptr<Shared> shared,
                                                      qint64 assetId)
{
    std::optional<PinVaultContents> contents;
    try {
        // Reads without settling, so listing operators neither writes to the vault nor uses up a
        // clock jump meant for the next check.
        contents = co_await shared->vault->read();
    } catch (...) {
        co_return QList<PinEntry>();
    }
    QList<PinEntry> entries = entriesFor(*contents, assetId);
    sortByDisplayName(entries);
    co_return entries;
}
