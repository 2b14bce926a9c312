/*
 * Shows the PIN keypad as a pushed page and connects it to the platform's PIN checks.
 * askForPlatformPin wraps one operator and a submit function in a PinIdentifier and hands it to
 * askForPinAgain, which pushes the page and waits for the bool it pops. identifyPlatformPin needs
 * no page: it asks the API whose PIN it is and leaves the pass in the shared KioskSession. Widgets
 * and session may change during a co_await, so they are checked again after it.
 */
#include "app/kiosk/ui/pin_pages.h"

#include "app/kiosk/pin/kiosk_session.h"
#include "app/kiosk/pin/online_operator_store.h"
#include "app/kiosk/pin/pin_sign_in.h"
#include "app/kiosk/ui/pin_sign_in_header.h"
#include "app/kiosk/ui/pin_sign_in_panel.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/server_pin_check.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kRouteName = QStringLiteral("/prestart/pin");

// Takes the list by value, so the coroutine owns its copy and does not depend on the lambda that
// called it.
QCoro::Task<QList<PinEntry>> listOf(QList<PinEntry> entries)
{
    co_return entries;
}

class PinPage : public QWidget
{
public:
    PinPage(const CachedAsset &asset, std::shared_ptr<PinIdentifier> identifier,
            std::optional<PinEntry> entry, const QString &title)
    {
        setObjectName(QStringLiteral("pin-page"));
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A PIN check can finish after the page is gone; the callbacks then find a null pointer
        // and do nothing.
        const QPointer<PinPage> self(this);
        const auto pop = [self](bool signedIn) {
            if (!self)
                return;
            // The page has no parent yet while it is constructed, so its route is looked up at the
            // time of the pop. The search ends at the nearest route, and a route that is not
            // current is not popped.
            for (QWidget *w = self; w; w = w->parentWidget()) {
                if (auto *route = qobject_cast<Route *>(w)) {
                    if (route->isCurrent() && route->navigator())
                        route->navigator()->pop(signedIn);
                    return;
                }
            }
        };
        column->addWidget(new PinSignInHeader(
            asset, title, [pop] { pop(false); }, this));
        column->addWidget(new PinSignInPanel(
                              asset, std::move(identifier), std::move(entry),
                              [pop](const KioskOperator &) { pop(true); }, QString(), this),
                          1);
    }
};

} // namespace

QCoro::Task<bool> askForPinAgain(QWidget *context, CachedAsset asset,
                                 std::shared_ptr<PinIdentifier> identifier,
                                 std::optional<PinEntry> entry, QString title)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return false;
    auto *page = new PinPage(asset, std::move(identifier), std::move(entry), title);
    auto *host = new CVThemeHost(page);
    const QVariant result = co_await navigator->push(new Route(kRouteName, host));
    co_return result.toBool();
}

QCoro::Task<bool> askForPlatformPin(QWidget *context, SubmitPin submit, CachedAsset asset,
                                    KioskOperator kioskOperator, QString title)
{
    // The widget may be destroyed while the operator list is awaited; the guarded pointer then
    // reads null and the answer is false.
    const QPointer<QWidget> caller(context);
    const QList<PinEntry> entries = co_await OnlineOperatorStore::current().forAsset(asset.id);
    std::optional<PinEntry> entry;
    for (const PinEntry &candidate : entries) {
        if (candidate.websiteUserId == kioskOperator.websiteUserId) {
            entry = candidate;
            break;
        }
    }
    if (!entry) {
        // With length 0, PinPadLengths::of finds no exact length, so the pad takes up to 12 digits
        // and shows "Sign in".
        entry = PinEntry {};
        entry->websiteUserId = kioskOperator.websiteUserId;
        entry->fullName = kioskOperator.displayName;
        entry->pinHash = PinEntry::kCheckedByPlatform;
        // Its length is not known here.
        entry->pinLength = 0;
        entry->assetIds = {asset.id};
    }
    if (!caller)
        co_return false;
    const QList<PinEntry> only {*entry};
    // The lookup returns this one operator whatever asset id it is given, and the check passes
    // just the typed PIN on to submit.
    auto check = std::make_shared<ServerPinCheck>(
        [only](qint64) { return listOf(only); },
        [submit](PinEntry, QString pin) { return submit(std::move(pin)); }, nullptr);
    co_return co_await askForPinAgain(caller, asset, check, entry, title);
}

QCoro::Task<KioskOperator> identifyPlatformPin(std::shared_ptr<OnlinePrestartApi> api,
                                               CachedAsset asset, QString pin,
                                               std::function<bool()> stillOpen)
{
    KioskSession &session = KioskSession::current();
    // Read before the request, so that a change of session during the wait shows as a different
    // number.
    const int generation = session.generation();
    const KioskPinAuthentication authentication
        = co_await api->authenticateKioskPin(asset.id, std::move(pin));
    const std::optional<qint64> bound = session.boundAsset();
    // An empty stillOpen counts as closed, and a session bound to no asset passes. The throw comes
    // before keepPinPass, so a late answer leaves no pass behind.
    if (!stillOpen || !stillOpen() || session.generation() != generation
        || (bound && *bound != asset.id))
        throw OnlinePrestartException(QStringLiteral("The sign-in was closed."));
    const KioskOperator person {authentication.websiteUserId, authentication.fullName};
    session.keepPinPass(person, authentication.pinSession);
    co_return person;
}

QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId)
{
    const QList<PinEntry> online = co_await OnlineOperatorStore::current().forAsset(assetId);
    // The lists are not merged: a single online entry is enough to leave the screen's own
    // operators out.
    if (!online.isEmpty())
        co_return online;
    co_return co_await PinSignIn::current().operatorsFor(assetId);
}
