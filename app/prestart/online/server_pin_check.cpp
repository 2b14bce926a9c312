/*
 * Runs a kiosk PIN check through callbacks handed to the constructor and turns the way they end
 * into a PinOutcome. verify() and identify() share one shape: copy the callback, await it, and
 * give a caught OnlinePrestartException to refused(), which picks the outcome by an ordered row of
 * tests. A missing callback or another exception ends both as PinCheckUnavailable. operatorsFor()
 * differs, as it lets its callback's exceptions through to the caller.
 */
#include "app/prestart/online/server_pin_check.h"

#include "app/prestart/online/online_prestart_api.h"

ServerPinCheck::ServerPinCheck(Operators operators, Verify verify, Identify identify, Clock now)
    : m_operators(std::move(operators))
    , m_verify(std::move(verify))
    , m_identify(std::move(identify))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{ }

QDateTime ServerPinCheck::now() const
{
    return m_now();
}

PinOutcome ServerPinCheck::refused(const OnlinePrestartException &error) const
{
    // The first match wins, so the order decides for an error that fits several tests.
    if (error.pinNotRecognised() || error.pinNeeded())
        return PinNotRecognised {};
    // The wait runs on the injected clock: refused at 10:00:00, it ends at 10:01:00.
    if (error.statusCode == 429)
        return PinTooManyRecently {now().addSecs(60)};
    if (error.screenLocked())
        return PinCheckUnavailable {error.message()};
    if (error.pinLocked())
        return PinLocked {};
    // An error without a status counts as 0 here and, unless the connection was lost, goes on to
    // the last line with its message. A 503 gives the outcome without a text.
    if (error.connectionLost || error.statusCode == 408 || error.statusCode.value_or(0) >= 500)
        return PinCheckUnavailable {};
    return PinCheckUnavailable {error.message()};
}

QCoro::Task<PinOutcome> ServerPinCheck::verify(PinEntry entry, QString pin)
{
    if (!m_verify)
        co_return PinCheckUnavailable {};
    // The local copy keeps the callable alive across the suspension. The object itself must still
    // exist after a refusal, because refused() may read its clock.
    const Verify check = m_verify;
    // Taken before the entry is moved into the callback, after which its contents can no longer be
    // relied on.
    const KioskOperator person {entry.websiteUserId, entry.displayName()};
    std::optional<OnlinePrestartException> refusal;
    try {
        co_await check(std::move(entry), std::move(pin));
        co_return PinAccepted {person};
    } catch (const OnlinePrestartException &error) {
        refusal = error;
    } catch (...) {
        co_return PinCheckUnavailable {};
    }
    co_return refused(*refusal);
}

QCoro::Task<PinOutcome> ServerPinCheck::identify(qint64 assetId, QString pin)
{
    if (!m_identify)
        co_return PinCheckUnavailable {};
    const Identify find = m_identify;
    std::optional<OnlinePrestartException> refusal;
    try {
        const KioskOperator person = co_await find(assetId, std::move(pin));
        co_return PinAccepted {person};
    } catch (const OnlinePrestartException &error) {
        refusal = error;
    } catch (...) {
        co_return PinCheckUnavailable {};
    }
    co_return refused(*refusal);
}

QCoro::Task<PinLockout> ServerPinCheck::lockout()
{
    co_return PinOpen {};
}

QCoro::Task<QList<PinEntry>> ServerPinCheck::operatorsFor(qint64 assetId)
{
    if (!m_operators)
        co_return QList<PinEntry> {};
    const Operators operators = m_operators;
    co_return co_await operators(assetId);
}
