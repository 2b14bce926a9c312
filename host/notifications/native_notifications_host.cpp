/*
 * Connects the library's notification channel with the desktop: it keeps the account, shows
 * arriving payloads that match it, and reports clicks back. An account read from the settings is
 * enough to show notifications, but messages go to the library only after setAccount() has set
 * m_bound. A click before that waits in m_pendingOpen until the library asks for it. m_delivered
 * maps the ids on screen to their payloads, and payloads are matched against the current account
 * again after waits and on clicks.
 */
#include "host/notifications/native_notifications_host.h"

#include "host/notifications/freedesktop_notifications.h"
#include "toolkit/engine/method_channel.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <utility>

namespace {

const QString kNoPushService = QStringLiteral(
    "Device alerts need a push service, which Linux builds do not have. Your inbox remains "
    "available.");
// What the platform lists this computer as when the system names none.
const QString kUnnamedDevice = QStringLiteral("Linux computer");
const QString kNotSignedIn = QStringLiteral("Sign in to your own account first.");
const QString kInvalidAccount = QStringLiteral("Invalid notification account.");

constexpr int kDeviceTextLimit = 120;
constexpr int kAppVersionLimit = 60;

QString accountKey()
{
    return QString::fromLatin1(NativeNotificationsHost::kAccountKey);
}

QString deviceName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? kUnnamedDevice : name;
}

// The machine's model as its firmware names it, read like a system string:
// at most 256 bytes, up to the first zero byte.
QString deviceModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly))
        return kUnnamedDevice;
    // The kernel ends this value with a line break, which trimmed() removes below. A file that is
    // missing, unreadable or blank leads to the fallback name.
    QByteArray bytes = file.read(256);
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const QString model = QString::fromUtf8(bytes).trimmed();
    return model.isEmpty() ? kUnnamedDevice : model;
}

// A short version "2.1" with build "57" reads "2.1 (57)"; without a build it stays "2.1".
QString appVersion()
{
    QString version = BundleInformation::shortVersion();
    if (const QString build = BundleInformation::version(); !build.isEmpty())
        version += QStringLiteral(" (") + build + u')';
    return version;
}

// These keys are the ones accountFromSettings() reads back, so both must change together. They
// differ from the channel's argument, which spells the id "websiteUserId".
QVariant storedAccount(const NotificationAccount &account)
{
    return QVariantMap {
        {QStringLiteral("website_user_id"), account.websiteUserId},
        {QStringLiteral("origin"), account.origin},
    };
}

// The settings entry as an account, when it holds only texts and passes the
// rules a binding passes.
std::optional<NotificationAccount>
accountFromSettings(const QVariant &stored, const std::optional<QString> &localDevelopmentOrigin)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    // One value that is not text rejects the whole entry, even under a key that is not used below.
    for (const QVariant &value : map) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    const QVariant userId = map.value(QStringLiteral("website_user_id"));
    const QString origin = map.value(QStringLiteral("origin")).toString();
    // The stored id must already be in normalized form. An id that cannot be normalized gives
    // nullopt, which is unequal to any text and so is refused as well.
    if (normalizedIdentifier(userId) != userId.toString()
        || !isAllowedOrigin(origin, localDevelopmentOrigin))
        return std::nullopt;
    return NotificationAccount {userId.toString(), origin};
}

// The alert may be a plain text, which becomes the body, or a map with title and body. An alert of
// "New message" gives that body under the application's display name; a missing alert gives the
// same title and an empty body.
std::pair<QString, QString> alertText(const QVariantMap &userInfo)
{
    const QVariant alert
        = userInfo.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    QString title;
    QString body;
    if (alert.typeId() == QMetaType::QString) {
        body = alert.toString();
    } else {
        const QVariantMap parts = alert.toMap();
        title = parts.value(QStringLiteral("title")).toString();
        body = parts.value(QStringLiteral("body")).toString();
    }
    if (title.isEmpty())
        title = QGuiApplication::applicationDisplayName();
    return {title, body};
}

// Host-to-library calls are sent without waiting: whatever the library
// answers, or fails with, is of no interest.
QCoro::Task<> ignoreAnswer(QCoro::Task<QVariant> call)
{
    // The task made here is dropped by its caller, so a failure has to end in this catch.
    try {
        co_await std::move(call);
    } catch (...) { }
}

} // namespace

// Listed in the order openSettings() tries them; the first that can be started wins.
QList<NativeNotificationsHost::SettingsCommand> NativeNotificationsHost::defaultSettingsCommands()
{
    return {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}},
        {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_notifications")}},
        {QStringLiteral("xfce4-notifyd-config"), {}},
    };
}

NativeNotificationsHost::NativeNotificationsHost(std::optional<QString> localDevelopmentOrigin,
                                                 QObject *parent)
    : QObject(parent)
    , m_localDevelopmentOrigin(std::move(localDevelopmentOrigin))
    , m_settingsCommands(defaultSettingsCommands())
    , m_center(new FreedesktopNotifications(QDBusConnection::sessionBus(), this))
{
    connect(m_center, &FreedesktopNotifications::activated, this,
            &NativeNotificationsHost::notificationActivated);
    // Keeps m_delivered in step with the screen: once a notification is gone, its payload is
    // forgotten.
    connect(m_center, &FreedesktopNotifications::closed, this,
            [this](uint id) { m_delivered.remove(id); });
    loadStoredAccount();
}

NativeNotificationsHost::~NativeNotificationsHost() = default;

// Restores the account of an earlier run without setting m_bound, so the library still has to
// confirm it through setAccount().
void NativeNotificationsHost::loadStoredAccount()
{
    QSettings settings;
    const QVariant stored = settings.value(accountKey());
    if (!stored.isValid())
        return;
    m_account = accountFromSettings(stored, m_localDevelopmentOrigin);
    // An entry that fails the rules is deleted, so it is not read and refused again at the next
    // start.
    if (!m_account)
        settings.remove(accountKey());
}

void NativeNotificationsHost::attach(UiEngine &engine)
{
    m_channel = std::make_unique<MethodChannel>(QString::fromLatin1(kChannelName),
                                                MethodChannel::Side::Host, &engine);
    // The static handler gets a QPointer, so a call that comes after this object is gone is
    // answered with null.
    m_channel->setMethodCallHandler(
        [self = QPointer(this)](MethodCall call) { return handleCall(self, std::move(call)); });
}

QCoro::Task<QVariant> NativeNotificationsHost::handleCall(QPointer<NativeNotificationsHost> self,
                                                          MethodCall call)
{
    if (!self)
        co_return QVariant();
    const QString &method = call.method;
    if (method == u"setAccount") {
        self->setAccount(call.arguments);
        co_return QVariant();
    }
    if (method == u"clearAccount") {
        self->clearAccount();
        co_return QVariant();
    }
    if (method == u"status")
        co_return self->status();
    // Both methods get the same immediate answer, as there is nothing to refresh.
    if (method == u"register" || method == u"refreshRegistration")
        co_return self->beginRegistration();
    if (method == u"openSettings")
        co_return self->openSettings();
    if (method == u"getInitialNotification")
        co_return self->takeInitialNotification();
    throw MissingPluginException(QString::fromLatin1(kChannelName), method);
}

void NativeNotificationsHost::setAccount(const QVariant &arguments)
{
    const QVariantMap map = arguments.toMap();
    const QVariant origin = map.value(QStringLiteral("origin"));
    const std::optional<QString> userId
        = normalizedIdentifier(map.value(QStringLiteral("websiteUserId")));
    // The checks come before any change, so a refused call leaves the previous account, its
    // binding and the stored entry as they were.
    if (arguments.typeId() != QMetaType::QVariantMap || origin.typeId() != QMetaType::QString
        || !isAllowedOrigin(origin.toString(), m_localDevelopmentOrigin) || !userId)
        throw PlatformException(QStringLiteral("invalid_account"), kInvalidAccount);

    m_account = NotificationAccount {*userId, origin.toString()};
    m_bound = true;
    // The normalized id is what gets stored, the form that accountFromSettings() insists on.
    QSettings().setValue(accountKey(), storedAccount(*m_account));
    // A click kept from before the binding may belong to another account; it is dropped so that
    // this one is not handed it.
    if (m_pendingOpen && !payloadMatches(*m_pendingOpen, m_account))
        m_pendingOpen.reset();
}

void NativeNotificationsHost::clearAccount()
{
    // The old account is kept in a local to find its notifications below. Clearing m_account first
    // also makes a present() still waiting for the desktop see the change and withdraw its
    // notification.
    const std::optional<NotificationAccount> old = std::exchange(m_account, std::nullopt);
    m_pendingOpen.reset();
    m_bound = false;
    QSettings().remove(accountKey());
    // close() just sends a request. The entries leave m_delivered later, when the server reports
    // the closing, so the map does not change under this loop.
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        if (payloadMatches(it.value(), old))
            m_center->close(it.key());
    }
}

// The record names the push service the platform registers devices with.
// This host has none: it names itself a Linux computer with no provider, so
// the app publishes no enrolment, and always reports push unavailable with
// the reason.
QVariantMap NativeNotificationsHost::status() const
{
    return {
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("environment"), QStringLiteral("production")},
        {QStringLiteral("payload_version"), QStringLiteral("3")},
        {QStringLiteral("device_name"), cleanDeviceText(deviceName(), kDeviceTextLimit)},
        {QStringLiteral("device_model"), cleanDeviceText(deviceModel(), kDeviceTextLimit)},
        {QStringLiteral("os_version"),
         cleanDeviceText(QSysInfo::prettyProductName(), kDeviceTextLimit)},
        {QStringLiteral("app_version"), cleanDeviceText(appVersion(), kAppVersionLimit)},
        {QStringLiteral("available"), false},
        {QStringLiteral("permission_status"), QStringLiteral("unsupported")},
        {QStringLiteral("reason"), kNoPushService},
    };
}

// Starts from the full status record and replaces the reason, so a refusal carries the same device
// fields as a status answer.
QVariantMap NativeNotificationsHost::failureStatus(const QString &reason) const
{
    QVariantMap record = status();
    record.insert(QStringLiteral("available"), false);
    record.insert(QStringLiteral("reason"), reason);
    return record;
}

// Without a push service no registration can start: the call is answered at
// once with the reason it was refused.
QVariantMap NativeNotificationsHost::beginRegistration() const
{
    // An account loaded from the settings is not enough here: setAccount() must have been called
    // since the start or the last clearAccount().
    if (!m_bound || !m_account)
        return failureStatus(kNotSignedIn);
    return failureStatus(kNoPushService);
}

bool NativeNotificationsHost::openSettings() const
{
    // A program that is not installed has an empty path and is skipped, and one that fails to
    // start passes the turn to the next. Without gnome-control-center, for example, systemsettings
    // is tried with its notifications page. The result says that a program was started, not that
    // its page opened.
    for (const SettingsCommand &command : m_settingsCommands) {
        const QString program = QStandardPaths::findExecutable(command.program);
        if (!program.isEmpty() && QProcess::startDetached(program, command.arguments))
            return true;
    }
    return false;
}

QVariant NativeNotificationsHost::takeInitialNotification()
{
    // The pending payload is taken out whatever the answer, so it is delivered at most once. The
    // library must call setAccount() first: asked before that, this answers null and the payload
    // is used up.
    const std::optional<QVariantMap> pending = std::exchange(m_pendingOpen, std::nullopt);
    if (!pending || !m_bound || !payloadMatches(*pending, m_account))
        return QVariant();
    return *pending;
}

void NativeNotificationsHost::receiveRemoteNotification(const QVariantMap &userInfo)
{
    const std::optional<QVariantMap> payload
        = notificationPayload(userInfo, m_localDevelopmentOrigin);
    // Payloads that are malformed or meant for another account end here, with neither a message to
    // the library nor a banner.
    if (!payload || !payloadMatches(*payload, m_account))
        return;
    // The banner below does not depend on the binding, so a stored account gets its notifications
    // before the library is ready.
    if (m_bound)
        sendToLibrary(QStringLiteral("inboxChanged"), *payload);
    const auto [title, body] = alertText(userInfo);
    present(this, *payload, title, body);
}

// Payload and texts are taken by value because the caller returns at the first wait and its locals
// are gone when this resumes.
QCoro::Task<> NativeNotificationsHost::present(QPointer<NativeNotificationsHost> self,
                                               QVariantMap payload, QString title, QString body)
{
    const std::optional<uint> id = co_await self->m_center->show(title, body);
    if (!self || !id)
        co_return;
    // The account may have changed while the desktop was asked.
    if (!payloadMatches(payload, self->m_account)) {
        // The banner is already on screen for an account that is no longer current, so it is
        // withdrawn and not recorded in m_delivered.
        self->m_center->close(*id);
        co_return;
    }
    self->m_delivered.insert(*id, payload);
}

void NativeNotificationsHost::notificationActivated(uint id)
{
    const auto delivered = m_delivered.constFind(id);
    if (delivered == m_delivered.cend())
        return;
    // Copied before the signal below, as a receiver could change m_delivered and leave the
    // iterator invalid.
    const QVariantMap payload = delivered.value();
    Q_EMIT activationRequested();
    // The library has not named its account yet, so the payload waits for
    // takeInitialNotification(). A second click before that replaces the first.
    if (!m_bound) {
        m_pendingOpen = payload;
        return;
    }
    // The account may have changed since the notification was shown; a click on one that no longer
    // matches still requests activation but opens nothing.
    if (payloadMatches(payload, m_account))
        sendToLibrary(QStringLiteral("notificationOpened"), payload);
}

void NativeNotificationsHost::sendToLibrary(const QString &method,
                                            const QVariantMap &argument) const
{
    // Until attach() has made the channel, messages to the library are dropped, not queued.
    if (m_channel)
        ignoreAnswer(m_channel->invokeMethod(method, argument));
}
