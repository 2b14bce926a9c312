/*
 * Loads the account page and posts changes to it, keeping the newest page as the basis for later
 * checks. The work sits in free coroutines that take the shared state by value, so each holds it
 * through its waits; the class methods only forward to them. A change first gets the current page,
 * checks the input against it, then takes a ticket and posts. The answers to loads and changes go
 * through accept(), which parses the page, renews the transport's CSRF token and decides by ticket
 * which page is kept. The training link stays outside this path and leaves the stored page alone.
 */
#include "app/native_account/native_account_api.h"

#include "app/native_account/native_account_background_read.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "app/native_account/training_link_reply.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>

struct NativeAccountApi::State
{
    std::shared_ptr<NativeAccountTransport> transport;
    QUrl trainingSite;
    std::optional<NativeAccountData> data;
    // Tickets in the order requests started, and the one whose answer
    // `data` holds: an answer only replaces a page of an earlier request.
    quint64 started = 0;
    // Zero means no page yet. Tickets begin at 1, so the first accepted answer is always stored.
    quint64 stored = 0;
};

namespace {

using State = NativeAccountApi::State;

const QString kProfilePath = QStringLiteral("/profile/");

[[noreturn]] void refuse(const char *message)
{
    throw NativeAccountException(QString::fromUtf8(message));
}

// The page is read on a worker (it may run to megabytes); the transport
// checked the session around the exchange, and a closed transport fails
// every later call.
QCoro::Task<NativeAccountData> accept(std::shared_ptr<State> state, NativeAccountResponse response,
                                      quint64 ticket, bool mutation)
{
    // A request that ended on another page, for example through a redirect, is refused here. Only
    // the path is compared, so "/profile/?tab=security" passes.
    if (response.uri.path() != kProfilePath)
        refuse("The account page could not be opened.");
    if (!response.document)
        refuse("The account page could not be read. Reopen My account.");
    // The page is moved into the reader and the user id is copied now, so the worker never touches
    // the transport or the shared state.
    std::function<NativeAccountData()> read = [page = std::move(*response.document), mutation,
                                               ownId = state->transport->account().websiteUserId] {
        // After a change, error alerts on the page mean it was rejected. Throwing before the parse
        // leaves the stored page and the token as they were. A plain load does not look at the
        // alerts.
        if (mutation) {
            if (const QStringList alerts = nativeAccountErrorAlerts(page); !alerts.isEmpty())
                throw NativeAccountException(alerts.join(u'\n'));
        }
        return parseNativeAccountDocument(page, ownId);
    };
    const NativeAccountData data = co_await readNativeAccountPageInBackground(std::move(read));
    // Reached only when the page was read without an exception. The ticket test below decides
    // about the stored data alone, not about the token.
    state->transport->setCsrfToken(data.csrfToken);
    state->transport->markOwnProfileVerified();
    // Example: a load takes ticket 1 and a save ticket 2. If the save answers first, stored
    // becomes 2; the load then finds 1 > 2 false and returns the save's page.
    if (ticket > state->stored) {
        state->stored = ticket;
        state->data = data;
        co_return data;
    }
    // A request started later has already answered: its page stands.
    const NativeAccountData newer = *state->data;
    co_return newer;
}

QCoro::Task<NativeAccountData> loadPage(std::shared_ptr<State> state)
{
    // Taken before the wait, so tickets follow the order in which requests start, not the order in
    // which they finish.
    const quint64 ticket = ++state->started;
    NativeAccountResponse response = co_await state->transport->getHtml(kProfilePath);
    const NativeAccountData data = co_await accept(state, std::move(response), ticket, false);
    co_return data;
}

// Serves the stored page without asking the platform whether it has changed since; only when there
// is none does it send a request.
QCoro::Task<NativeAccountData> currentData(std::shared_ptr<State> state)
{
    if (state->data) {
        const NativeAccountData data = *state->data;
        co_return data;
    }
    const NativeAccountData loaded = co_await loadPage(state);
    co_return loaded;
}

QCoro::Task<NativeAccountData> postProfileForm(std::shared_ptr<State> state, QString path,
                                               NativeAccountFields fields)
{
    // Each post takes its own ticket, later than that of any load made to check the input, so its
    // answer replaces that page.
    const quint64 ticket = ++state->started;
    NativeAccountResponse response
        = co_await state->transport->postForm(std::move(path), std::move(fields));
    const NativeAccountData data = co_await accept(state, std::move(response), ticket, true);
    co_return data;
}

// Throws at the first rule that fails, before anything is posted. Lengths are measured on the text
// as typed, although the form later sends names, email and phone trimmed.
void checkProfile(const NativeAccountData &current, const NativeAccountProfile &profile)
{
    if (!current.profile.editable)
        refuse("This profile cannot be changed.");
    const auto nameIsValid
        = [](const QString &name) { return name.size() <= 150 && !name.trimmed().isEmpty(); };
    if (!nameIsValid(profile.firstName) || !nameIsValid(profile.lastName))
        refuse("Enter your first and last name (up to 150 characters each).");
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (profile.email.size() > 254 || !address.match(profile.email.trimmed()).hasMatch())
        refuse("Enter a valid email address.");
    // An empty phone number is accepted. The timezone must be exactly one of those the page
    // listed.
    if (profile.phoneNumber.size() > 100 || !current.timezones.contains(profile.timezone))
        refuse("Check your phone number and timezone.");
}

QCoro::Task<NativeAccountData> saveProfile(std::shared_ptr<State> state,
                                           NativeAccountProfile profile)
{
    const NativeAccountData current = co_await currentData(state);
    checkProfile(current, profile);
    // One trimmed number fills both phone fields of the form, so they cannot differ.
    const QString phone = profile.phoneNumber.trimmed();
    NativeAccountFields fields = {
        {QStringLiteral("update_profile"), QStringLiteral("1")},
        {QStringLiteral("first_name"), profile.firstName.trimmed()},
        {QStringLiteral("last_name"), profile.lastName.trimmed()},
        {QStringLiteral("email"), profile.email.trimmed()},
        {QStringLiteral("phone_number"), phone},
        {QStringLiteral("website_user_phone_number"), phone},
        {QStringLiteral("timezone"), profile.timezone},
    };
    const NativeAccountData saved
        = co_await postProfileForm(state, kProfilePath, std::move(fields));
    co_return saved;
}

QCoro::Task<NativeAccountData> changePassword(std::shared_ptr<State> state, QString password,
                                              QString repeated)
{
    const NativeAccountData current = co_await currentData(state);
    // A single connected provider is enough to block a password.
    const bool linked = std::any_of(current.providers.cbegin(), current.providers.cend(),
                                    [](const NativeAccountProvider &p) { return p.connected; });
    if (!current.profile.editable || linked)
        refuse("Disconnect your linked sign-in provider before setting a password.");
    // Passwords are not trimmed, so spaces count. Both limits are inclusive: 8 and 4096 characters
    // pass, 7 and 4097 do not.
    if (password.size() < 8 || password.size() > 4096 || password != repeated)
        refuse("Passwords must match and contain at least eight characters.");
    NativeAccountFields fields = {
        {QStringLiteral("change_password"), QStringLiteral("1")},
        {QStringLiteral("new_password"), password},
        {QStringLiteral("confirm_password"), repeated},
    };
    const NativeAccountData changed
        = co_await postProfileForm(state, kProfilePath, std::move(fields));
    co_return changed;
}

bool deviceActionIsOffered(const NativeAccountData &current, const QString &id,
                           const QString &action)
{
    // One to ten digits without a leading zero: "12" passes, "0" and "012" do not.
    static const QRegularExpression deviceId(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!deviceId.match(id).hasMatch())
        return false;
    const auto device
        = std::find_if(current.devices.cbegin(), current.devices.cend(),
                       [&](const NativeAccountDevice &d) { return d.id == id && !d.readOnly; });
    if (device == current.devices.cend())
        return false;
    // A device offers the alert action its entry names, so "enable" is refused while the entry
    // says "disable". Removal depends on its own flag instead.
    return device->alertAction == action || (action == u"remove" && device->canRemove);
}

QCoro::Task<NativeAccountData> deviceAction(std::shared_ptr<State> state, QString id,
                                            QString action)
{
    const NativeAccountData current = co_await currentData(state);
    if (!deviceActionIsOffered(current, id, action))
        refuse("That device action is no longer available. Refresh My account.");
    NativeAccountFields fields = {
        {QStringLiteral("device_alert_action"), action},
        {QStringLiteral("device_id"), id},
    };
    const NativeAccountData changed
        = co_await postProfileForm(state, kProfilePath, std::move(fields));
    co_return changed;
}

QCoro::Task<NativeAccountData> disconnectProvider(std::shared_ptr<State> state, QString key)
{
    const NativeAccountData current = co_await currentData(state);
    // The key becomes part of the request path below, so it must first equal one that the page
    // listed as able to be disconnected.
    const bool offered = std::any_of(
        current.providers.cbegin(), current.providers.cend(),
        [&](const NativeAccountProvider &p) { return p.key == key && p.canDisconnect; });
    if (!offered)
        refuse("That connected sign-in is no longer available.");
    NativeAccountFields fields
        = {{QStringLiteral("next"), QStringLiteral("/profile/?tab=security")}};
    const NativeAccountData changed = co_await postProfileForm(
        state, QStringLiteral("/disconnect-%1/").arg(key), std::move(fields));
    co_return changed;
}

QCoro::Task<void> deleteAccount(std::shared_ptr<State> state, bool acknowledged,
                                QString confirmation)
{
    const NativeAccountData current = co_await currentData(state);
    const NativeAccountDeletion &deletion = current.deletion;
    // The typed word is compared trimmed and in upper case, so " delete " would match a confirm
    // word DELETE. A pending label on the page additionally demands the acknowledgement.
    if (!deletion.available || confirmation.trimmed().toUpper() != deletion.confirmWord
        || (deletion.pendingLabel && !acknowledged))
        refuse("Complete the account deletion confirmations first.");
    // The confirmation is sent as typed; trimming and upper case serve the comparison only.
    NativeAccountFields fields = {{QStringLiteral("confirm"), confirmation}};
    if (acknowledged)
        fields.insert(QStringLiteral("acknowledge_pending"), QStringLiteral("1"));
    const quint64 ticket = ++state->started;
    NativeAccountResponse response = co_await state->transport->postForm(
        QStringLiteral("/account/delete/"), std::move(fields));
    // The transport stops at the redirect to the deleted-account page: that
    // page belongs to a session that is gone, so its answer could only
    // mislead.
    if (response.uri.path() == u"/account-deleted/")
        co_return;
    // Any other answer means the account still stands. accept() is called for its exceptions,
    // which carry the page's own error alerts to the user; if it finds none, the general refusal
    // below is thrown, so this path never ends as a success.
    co_await accept(state, std::move(response), ticket, true);
    refuse("Account deletion was not completed. Review the confirmation and try again.");
}

QCoro::Task<std::optional<QUrl>> trainingLink(std::shared_ptr<State> state)
{
    NativeAccountFields query;
    query.insert(QStringLiteral("next"), QStringLiteral("/training/"));
    NativeAccountResponse response;
    try {
        response = co_await state->transport->getHtml(QStringLiteral("/training-link/"),
                                                      std::move(query));
    } catch (const NativeAccountException &error) {
        // An expired session must reach the caller, since the user has to sign in again. Other
        // account exceptions only mean that there is no link to offer.
        if (error.sessionExpired())
            throw;
        co_return std::nullopt;
    }
    // The configured site goes to the parser along with the body, so the link can be judged
    // against it.
    const std::optional<QUrl> url
        = parseTrainingLinkUrl(response.body.toUtf8(), state->trainingSite);
    co_return url;
}

} // namespace

NativeAccountApi::NativeAccountApi(std::shared_ptr<NativeAccountTransport> transport,
                                   QUrl trainingSite)
    : m_state(std::make_shared<State>())
{
    m_state->transport = std::move(transport);
    m_state->trainingSite = std::move(trainingSite);
}

NativeAccountApi::~NativeAccountApi() = default;

std::shared_ptr<NativeAccountTransport> NativeAccountApi::transport() const
{
    return m_state->transport;
}

std::optional<NativeAccountData> NativeAccountApi::data() const
{
    return m_state->data;
}

QCoro::Task<NativeAccountData> NativeAccountApi::load()
{
    // Not a coroutine itself: it passes a copy of the state pointer on and returns the task, so
    // nothing refers to this object once the call has begun.
    return loadPage(m_state);
}

void NativeAccountApi::close()
{
    // The transport is closed but not released, so calls in flight and holders of transport() keep
    // a valid object.
    m_state->transport->close();
}

QCoro::Task<NativeAccountData> NativeAccountApi::saveProfile(NativeAccountProfile profile)
{
    // The leading `::` selects the free coroutine above; without it the name would find this
    // method itself.
    return ::saveProfile(m_state, std::move(profile));
}

QCoro::Task<NativeAccountData> NativeAccountApi::changePassword(QString newPassword,
                                                                QString repeated)
{
    return ::changePassword(m_state, std::move(newPassword), std::move(repeated));
}

QCoro::Task<NativeAccountData> NativeAccountApi::deviceAction(QString deviceId, QString action)
{
    return ::deviceAction(m_state, std::move(deviceId), std::move(action));
}

QCoro::Task<NativeAccountData> NativeAccountApi::disconnectProvider(QString key)
{
    return ::disconnectProvider(m_state, std::move(key));
}

QCoro::Task<void> NativeAccountApi::deleteAccount(bool acknowledged, QString confirmation)
{
    return ::deleteAccount(m_state, acknowledged, std::move(confirmation));
}

QCoro::Task<std::optional<QUrl>> NativeAccountApi::trainingLink()
{
    return ::trainingLink(m_state);
}
