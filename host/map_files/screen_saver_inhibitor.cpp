/*
 * Holds and gives up a screen saver inhibition through D-Bus calls to the session bus. set()
 * queues behind the set() before it, releases the cookie held and then, if asked, requests a new
 * one. The queue is a chain of latches: each call waits for its predecessor's and completes its
 * own on leaving. m_cookie has a value just while an inhibition is held.
 */
#include "host/map_files/screen_saver_inhibitor.h"

#include <qcoro/qcorodbuspendingcall.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// Bounds how long one silent call can hold up the queue: a set(true) that must release first waits
// at most 5 s for each of its two calls, 10 s together.
constexpr int kCallTimeoutMs = 5000;

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Corvessen") : name;
}

// A missing bus comes back as an error reply, not an exception, so inhibit() needs one check for
// both cases and release() can ignore the result.
QCoro::Task<QDBusMessage> call(QDBusMessage message)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return message.createErrorReply(QDBusError::Disconnected,
                                           QStringLiteral("No session bus"));
    co_return co_await bus.asyncCall(message, kCallTimeoutMs);
}

} // namespace

const QString ScreenSaverInhibitor::kDefaultService = QStringLiteral("org.freedesktop.ScreenSaver");

ScreenSaverInhibitor::ScreenSaverInhibitor(QString service, QString reason, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_reason(reason.isEmpty() ? QStringLiteral("Keep the live map visible") : std::move(reason))
{ }

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // A destructor cannot wait, so the message is sent and its reply dropped. Without a cookie
    // there is nothing to release.
    if (!m_cookie)
        return;
    QDBusMessage message
        = QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("UnInhibit"));
    message << *m_cookie;
    QDBusConnection::sessionBus().asyncCall(message, kCallTimeoutMs);
}

QCoro::Task<void> ScreenSaverInhibitor::set(bool on)
{
    QPointer self(this);
    // Taking the last latch and leaving our own happens before the first wait, which fixes the
    // order. After set(true), set(false), set(true) in a row, the second waits for the first and
    // the third for the second, and one inhibition is held at the end.
    const std::shared_ptr<Latch<>> previous = m_lastCall;
    // Must be declared before turn, whose deleter completes this latch instead of deleting it:
    // locals go in reverse order, so the latch is still alive then, also when an exception leaves
    // the function.
    const auto mine = Latch<>::create();
    m_lastCall = mine;
    // However this call ends, the next one may go.
    const std::unique_ptr<Latch<>, void (*)(Latch<> *)> turn(
        mine.get(), [](Latch<> *latch) { latch->complete(); });

    if (previous)
        co_await Latch<>::wait(previous);
    if (!self)
        throw ScreenSaverUnavailable(QStringLiteral("The display can no longer be kept awake."));
    // Releasing first keeps the count at one: a repeated set(true) swaps the old cookie for a new
    // one.
    co_await release();
    if (!self || !on)
        co_return;
    co_await inhibit();
}

QCoro::Task<void> ScreenSaverInhibitor::release()
{
    // The cookie is taken out before the wait, so isInhibiting() turns false at once and the
    // destructor cannot release the same cookie again.
    const auto cookie = std::exchange(m_cookie, std::nullopt);
    if (!cookie)
        co_return;
    QDBusMessage message
        = QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("UnInhibit"));
    message << *cookie;
    // The claim is given up either way: a service that no longer answers no
    // longer holds it for us either.
    co_await call(message);
}

QCoro::Task<void> ScreenSaverInhibitor::inhibit()
{
    QPointer self(this);
    QDBusMessage message
        = QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("Inhibit"));
    message << applicationName() << m_reason;
    const QDBusMessage reply = co_await call(message);
    // Success needs a normal reply whose first value is an unsigned integer, the cookie. An error
    // reply, an empty one or another type throws, and m_cookie stays empty.
    const QVariantList values = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || values.isEmpty()
        || values.first().typeId() != QMetaType::UInt)
        throw ScreenSaverUnavailable(reply.errorMessage().isEmpty()
                                         ? QStringLiteral("The screen saver did not answer.")
                                         : reply.errorMessage());
    const quint32 cookie = values.first().toUInt();
    if (!self) {
        QDBusMessage undo = QDBusMessage::createMethodCall(m_service, kPath, kInterface,
                                                           QStringLiteral("UnInhibit"));
        undo << cookie;
        QDBusConnection::sessionBus().asyncCall(undo, kCallTimeoutMs);
        co_return;
    }
    m_cookie = cookie;
}
