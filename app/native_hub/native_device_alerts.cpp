/*
 * Answers the host channel's calls and keeps the bound account's alert state. Binding or clearing
 * an account raises a generation counter, and the coroutines that work on the object's state
 * compare their own copy with it after an await, so a late answer for an earlier binding is
 * dropped. Host status is reduced to known texts before it becomes the enrolment, and a
 * notification must parse and match the bound account before a signal goes out. Overlapping
 * refreshes meet at one shared latch.
 */
#include "app/native_hub/native_device_alerts.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "toolkit/engine/method_channel.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kMismatch = u"Notification account does not match its verified API."_s;
const QString kSignInFirst = u"Sign in to your own account before testing push notifications."_s;
const QString kFinishSetup = u"Open Device alerts to finish setup before testing."_s;

QCoro::Task<QVariant> noAnswer()
{
    // The channel needs a reply task for every call, so known and unknown methods alike get an
    // invalid QVariant.
    co_return QVariant();
}

// A host without the channel, or one that fails, answers nothing.
QCoro::Task<QVariant> hostAnswer(QCoro::Task<QVariant> call)
{
    // Callers need no error path: syncStatus turns away an invalid QVariant by its type, and
    // bindHost tests isValid().
    try {
        QVariant answer = co_await std::move(call);
        co_return answer;
    } catch (const std::exception &) {
        co_return QVariant();
    }
}

bool hasControlCharacter(const QString &text)
{
    // Covers U+0000 to U+001F and U+007F: a tab (0x09) counts, a space (0x20) does not.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

// The first `limit` code points of `text`.
QString leadingCodePoints(const QString &text, qsizetype limit)
{
    // A high surrogate with a unit after it moves the end by two, so the cut never splits a pair.
    // With limit 2, a text of one letter, one emoji and one letter moves end from 0 to 1 to 3 and
    // keeps the first letter and the whole emoji.
    qsizetype end = 0;
    for (qsizetype points = 0; end < text.size() && points < limit; ++points)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

// The device as the host describes it: texts without control characters,
// cut to their lengths, and a payload version the app knows.
QMap<QString, QString> deviceMetadata(const QVariantMap &status)
{
    static const std::pair<QString, qsizetype> kTexts[] = {
        {u"platform"_s, 120},          {u"provider"_s, 120},    {u"environment"_s, 120},
        {u"permission_status"_s, 120}, {u"device_name"_s, 120}, {u"device_model"_s, 120},
        {u"os_version"_s, 80},         {u"app_version"_s, 80},
    };
    QMap<QString, QString> metadata;
    for (const auto &[key, limit] : kTexts) {
        // A missing key gives an invalid QVariant and is skipped like a value of another type. The
        // control character test runs on the full text before the cut, so one beyond the limit
        // still drops the whole entry.
        const QVariant value = status.value(key);
        if (value.typeId() != QMetaType::QString || hasControlCharacter(value.toString()))
            continue;
        metadata.insert(key, leadingCodePoints(value.toString(), limit));
    }
    // The version must arrive as a string: the number 2 is left out, the text "2" is kept.
    const QVariant payload = status.value(u"payload_version"_s);
    if (payload.typeId() == QMetaType::QString
        && QStringList {u"1"_s, u"2"_s, u"3"_s}.contains(payload.toString()))
        metadata.insert(u"payload_version"_s, payload.toString());
    return metadata;
}

} // namespace

const QString NativeDeviceAlerts::kChannelName = u"corvessen/native_notifications"_s;

NativeDeviceAlerts::NativeDeviceAlerts(UiEngine *engine, Clock clock, QObject *parent)
    : QObject(parent)
    , m_channel(std::make_unique<MethodChannel>(kChannelName, MethodChannel::Side::Library, engine))
    , m_clock(std::move(clock))
{
    // The guarded pointer lets a call that comes once the object is gone be answered without
    // touching it.
    m_channel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        if (self)
            self->handle(call);
        return noAnswer();
    });
}

NativeDeviceAlerts::~NativeDeviceAlerts()
{
    // Completing the latch releases callers that wait on a shared refresh; they return without
    // touching members.
    ++m_generation;
    if (m_refresh)
        m_refresh->complete();
}

bool NativeDeviceAlerts::current(int generation) const
{
    // The account test is what lets syncStatus dereference m_account once this has returned true.
    return generation == m_generation && m_account.has_value();
}

bool NativeDeviceAlerts::matches(const std::optional<NativeNotificationTarget> &target) const
{
    // With no account bound this is false, so payloads that arrive before a bind or after a clear
    // emit nothing.
    return target && m_account && target->websiteUserId == m_account->websiteUserId()
        && target->origin.toString() == m_account->originText();
}

QCoro::Task<> NativeDeviceAlerts::bindAccount(AccountScope account, NativeHubApi hub)
{
    // A client that is gone gives a null platform and counts as a mismatch. The throw comes before
    // any member changes, so a refused bind leaves the earlier binding whole.
    const LiveMapApi *platform = hub.platform();
    const bool sameOrigin = platform
        && AccountScope::make(platform->origin(), account.websiteUserId(), account.origin());
    if (hub.websiteUserId() != QString::number(account.websiteUserId()) || !sameOrigin)
        throw LiveMapStateException(kMismatch);
    // The client is compared by address, so the same account with a new client is bound afresh.
    if (m_account && m_account->accountNamespace() == account.accountNamespace() && m_hub
        && m_hub->platform() == platform)
        co_return;
    // All state is reset before the first await. Dropping the latch makes the later refresh start
    // its own read instead of joining one for the old account, and busy is cleared here because
    // the old refresh leaves without doing so.
    ++m_generation;
    const int generation = m_generation;
    m_account = account;
    m_hub = std::move(hub);
    if (m_refresh)
        m_refresh->complete();
    m_refresh.reset();
    m_enrollment.setValue(std::nullopt);
    m_busy.setValue(false);
    m_opened.clear();
    QPointer<NativeDeviceAlerts> self(this);
    // The host is told first, so its status is read with the new account already announced.
    co_await bindHost(std::move(account), generation);
    if (!self || !current(generation))
        co_return;
    co_await refreshEnrollment();
}

QCoro::Task<> NativeDeviceAlerts::bindHost(AccountScope account, int generation)
{
    QPointer<NativeDeviceAlerts> self(this);
    const QVariantMap binding {{u"websiteUserId"_s, account.websiteUserId()},
                               {u"origin"_s, account.originText()}};
    // The answer is not used, but waiting for it keeps the order: the account is sent before the
    // initial notification is asked for. A failure does not stop the binding.
    co_await hostAnswer(m_channel->invokeMethod(u"setAccount"_s, binding));
    if (!self || !current(generation))
        co_return;
    // A notification that opened the app before the account was bound.
    const QVariant initial
        = co_await hostAnswer(m_channel->invokeMethod(u"getInitialNotification"_s));
    // This takes the same way as a live opening, so a notification reported by both within the
    // window is emitted once.
    if (self && current(generation) && initial.isValid())
        acceptOpened(initial);
}

void NativeDeviceAlerts::clearAccount()
{
    ++m_generation;
    m_account.reset();
    m_hub.reset();
    m_opened.clear();
    if (m_refresh)
        m_refresh->complete();
    m_refresh.reset();
    m_enrollment.setValue(std::nullopt);
    m_busy.setValue(false);
    // Nothing waits for this task. It starts at once, and hostAnswer swallows a host failure, so
    // dropping the handle loses nothing.
    [[maybe_unused]] QCoro::Task<QVariant> cleared
        = hostAnswer(m_channel->invokeMethod(u"clearAccount"_s));
}

QCoro::Task<> NativeDeviceAlerts::refreshEnrollment()
{
    if (!m_account)
        co_return;
    // The local copy keeps the latch alive while waiting, even when the member is reset by a new
    // binding.
    if (const std::shared_ptr<Latch<>> running = m_refresh) {
        co_await Latch<>::wait(running);
        co_return;
    }
    QPointer<NativeDeviceAlerts> self(this);
    const int generation = m_generation;
    const std::shared_ptr<Latch<>> refresh = Latch<>::create();
    m_refresh = refresh;
    m_busy.setValue(true);
    co_await readEnrollment(generation);
    // Completed through the local pointer and before the checks, so waiters are released even if
    // the object is gone or bound anew. The latch may already have been completed by a reset.
    refresh->complete();
    // After a rebind, busy and the latch belong to a newer refresh and must not be cleared here.
    if (!self || generation != m_generation || m_refresh != refresh)
        co_return;
    m_refresh.reset();
    m_busy.setValue(false);
}

QCoro::Task<> NativeDeviceAlerts::readEnrollment(int generation)
{
    QPointer<NativeDeviceAlerts> self(this);
    const QVariant status = co_await hostAnswer(m_channel->invokeMethod(u"status"_s));
    if (self && current(generation))
        syncStatus(status);
}

// Only a host with a push service has an enrolment to show. This host has
// none (it describes itself as a "linux" computer), and nothing is
// registered with the platform: an enrolment carries no record of the
// platform's.
void NativeDeviceAlerts::syncStatus(const QVariant &status)
{
    static const QStringList kPushPlatforms {u"ios"_s, u"android"_s, u"macos"_s, u"windows"_s};
    // An answer that is no map, or an unsuitable host below, leaves the enrolment value as it was.
    if (status.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap host = status.toMap();
    QMap<QString, QString> metadata = deviceMetadata(host);
    if (!kPushPlatforms.contains(metadata.value(u"platform"_s))
        || !metadata.contains(u"permission_status"_s))
        return;
    // Only a real boolean true counts; the text "true" gives false.
    const QVariant available = host.value(u"available"_s);
    m_enrollment.setValue(
        DeviceAlertEnrollment(m_account->accountNamespace(), std::move(metadata),
                              available.typeId() == QMetaType::Bool && available.toBool(), false));
}

QCoro::Task<QString> NativeDeviceAlerts::testPush()
{
    if (!m_account || !m_hub)
        co_return kSignInFirst;
    // The account is compared too, so an enrolment is used only for the account it was read for.
    const std::optional<DeviceAlertEnrollment> &enrollment = m_enrollment.value();
    if (!enrollment || enrollment->accountNamespace() != m_account->accountNamespace())
        co_return kFinishSetup;
    // A test goes to a registration the platform holds, which this build
    // never makes: without the platform's record there is always a reason.
    const QString reason = enrollment->testPushUnavailableReason().value_or(kFinishSetup);
    co_return reason;
}

void NativeDeviceAlerts::handle(const MethodCall &call)
{
    // Openings are filtered for repeats in acceptOpened, while each matching inbox change is
    // passed on. Other methods are ignored.
    if (call.method == u"notificationOpened") {
        acceptOpened(call.arguments);
    } else if (call.method == u"inboxChanged") {
        const std::optional<NativeNotificationTarget> target
            = NativeNotificationTarget::parse(call.arguments);
        if (matches(target))
            Q_EMIT inboxChanged(*target);
    }
}

void NativeDeviceAlerts::acceptOpened(const QVariant &payload)
{
    const std::optional<NativeNotificationTarget> target = NativeNotificationTarget::parse(payload);
    if (!matches(target))
        return;
    // Old entries go first, so the search below sees only openings within the window. Opened at 0
    // ms, a repeat at 400 ms is dropped and does not renew the entry; one at 1000 ms is emitted
    // again.
    const auto now = m_clock();
    m_opened.removeIf([&](const auto &entry) { return now - entry.second >= kOpenedWindow; });
    const QString key = target->deliveryKey();
    if (std::any_of(m_opened.cbegin(), m_opened.cend(),
                    [&](const auto &entry) { return entry.first == key; }))
        return;
    // Entries are appended in time order, so the first is the oldest and makes room for the 65th.
    if (m_opened.size() >= kOpenedMemory)
        m_opened.removeFirst();
    // Recorded before the signal, so a repeat that arrives while a slot runs is already known.
    m_opened.append({key, now});
    Q_EMIT opened(*target);
}
