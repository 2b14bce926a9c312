/*
 * Prepares an online pre-start with the platform, lets the user choose a checklist, opens it and
 * shows the live status. One body widget is shown at a time, and rebuild() picks it from the
 * member flags and the controller's preparation, so code that changes either calls rebuild()
 * afterwards. The methods that wait are coroutines: after a wait they test that the screen still
 * exists and is not closing before they touch it. The controller is suspended while another page
 * covers the screen and is resumed with a new preparation on return. Leaving goes through close(),
 * whose exit value reaches the caller of openOnlinePrestartEntry().
 */
#include "app/prestart/live/online_prestart_entry_screen.h"

#include "app/desktop/app_lifecycle.h"
#include "app/desktop/macos_app_bar.h"
#include "app/kiosk/ui/kiosk_operator_watch.h"
#include "app/kiosk/ui/kiosk_prestart_identity.h"
#include "app/kiosk/ui/kiosk_signed_in_bar.h"
#include "app/kiosk/ui/pin_pages.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/history/asset_prestart_history_screens.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/live/online_prestart_presentation.h"
#include "app/prestart/live/online_prestart_status_screen.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/server_pin_check.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *plain(const QString &value, const CVTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    return label;
}

class Glyph : public QWidget
{
public:
    Glyph(QString icon, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_colour(std::move(colour))
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCVIcon(painter, rect(), m_icon, m_colour, 22);
    }

private:
    QString m_icon;
    QColor m_colour;
};

// Gives the PIN prompt a prepare call that holds the controller weakly. A controller that has gone
// is reported as an exception, the way a refused preparation is.
QCoro::Task<> prepareWith(QPointer<OnlinePrestartController> controller, bool takeOver,
                          std::optional<qint64> templateId, QString pin)
{
    if (!controller)
        throw OnlinePrestartException(QStringLiteral("This pre-start has closed."));
    co_await controller->prepare(takeOver, templateId, std::move(pin));
}

QString questionCount(const GuideBundle &guide)
{
    // A guide that carries no questions of its own is shown as "2 questions"; one with seven says
    // "7 questions".
    const qsizetype count = guide.questions.isEmpty() ? 2 : guide.questions.size();
    return QStringLiteral("%1 questions").arg(count);
}

} // namespace

OnlinePrestartEntryScreen::OnlinePrestartEntryScreen(CachedAsset asset,
                                                     OnlinePrestartController *controller,
                                                     OnlinePrestartEntryContext context,
                                                     OnlinePrestartEntryOptions options,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_controller(controller)
    , m_context(std::move(context))
    , m_options(std::move(options))
    , m_lastTakeOver(m_options.takingOver)
    , m_appActive(AppLifecycle::instance().resumed())
{
    setObjectName(QStringLiteral("online-prestart-entry"));
    // The views read their colours when they are built, so a change of palette needs a new body.
    // The status view is left in place.
    new CVPaletteRebuild(this, [this] {
        if (!showsStatus())
            rebuild();
    });
    // Made before prepare() is called below, which asks the watch about the operator before it
    // first waits.
    m_watch = new KioskOperatorWatch(m_options.kioskOperator, m_asset.id, nullptr, this);
    connect(m_watch, &KioskOperatorWatch::sessionChanged, this,
            &OnlinePrestartEntryScreen::onSession);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            &OnlinePrestartEntryScreen::onLifecycle);
    // A controller that comes with a preparation is shown without asking the platform again. The
    // queued rebuild runs after the constructor, when the screen can have its parents: rebuild()
    // finds the route and the overview by walking up from here.
    if (m_controller && m_controller->preparation()) {
        m_loading = false;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    } else {
        prepare(m_lastTakeOver);
    }
    rebuild();
}

OnlinePrestartEntryScreen::~OnlinePrestartEntryScreen()
{
    // The embedded status listens to the controller: it goes before the
    // suspension notifies (a window closed over this screen).
    delete m_body;
    // The claim is stored under this object's address, so it has to go before the address can
    // belong to something else.
    if (m_context.routeObserver)
        m_context.routeObserver->releaseStatus(this);
    if (m_controller)
        m_controller->suspend();
}

// Two independent tests: the caller's own, when it gave one, and the kiosk watch. Either can end
// the operator's access.
bool OnlinePrestartEntryScreen::operatorValid() const
{
    if (m_options.stillCurrent && !m_options.stillCurrent())
        return false;
    return m_watch->valid();
}

// True when work may go on now. While the app is inactive it answers false without closing, since
// that is a pause; an operator who has gone closes the screen with the exit the watch names.
bool OnlinePrestartEntryScreen::checkOperator()
{
    if (m_leaving || !m_appActive)
        return false;
    if (operatorValid())
        return true;
    if (m_controller)
        m_controller->suspend();
    close(m_watch->exitWhenGone());
    return false;
}

void OnlinePrestartEntryScreen::onSession()
{
    // With another page on top the screen must not close itself from below; openHistoryPage() and
    // openChecklist() look at the operator or the exit when that page returns.
    if (m_away || m_leaving)
        return;
    if (!showsStatus() && !operatorValid())
        checkOperator();
}

// Builds the PIN check that goes with a checklist request. The prepared asset is preferred to the
// one the screen was opened with, as it is what the platform last reported.
std::shared_ptr<PinIdentifier> OnlinePrestartEntryScreen::platformPins()
{
    const std::shared_ptr<OnlinePrestartApi> api = m_context.api;
    const CachedAsset asset = m_controller && m_controller->preparation()
        ? m_controller->preparation()->asset
        : m_asset;
    const QPointer<OnlinePrestartEntryScreen> self(this);
    // Turns false once the screen is closing or destroyed, so that a PIN request still under way
    // can find out that its answer is no longer wanted.
    const auto stillWanted = [self] { return self && !self->m_leaving; };
    return std::make_shared<ServerPinCheck>(
        [](qint64 assetId) { return platformPinEntries(assetId); }, nullptr,
        [api, asset, stillWanted](qint64, QString pin) {
            return identifyPlatformPin(api, asset, std::move(pin), stillWanted);
        });
}

// Decides between the live status and the other three views. Loading, an error and the choice of
// another checklist come first and hide the status even when a preparation is there. After that
// the choice view is left for one case: a preparation that can be submitted, in the checklist
// phase, with nothing recorded and no review.
bool OnlinePrestartEntryScreen::showsStatus() const
{
    if (m_loading || m_error || !m_controller || !m_controller->preparation() || m_choosingAnother)
        return false;
    const OnlinePrestartPreparation &p = *m_controller->preparation();
    return m_recorded || m_options.reviewing || !p.canSubmit
        || p.phase != OnlinePrestartPhase::checklist;
}

// Lists the cards to offer; an entry without a guide is the standard pre-start. Take an on-hire
// guide A, another guide B and full questions required: the list is A and B, without the standard
// entry. When the user is choosing another checklist it is A alone. With no guides at all the
// standard entry is the single choice.
QList<OnlinePrestartEntryScreen::Choice> OnlinePrestartEntryScreen::choices() const
{
    QList<Choice> list;
    if (!m_controller || !m_controller->preparation())
        return list;
    const OnlinePrestartPreparation &p = *m_controller->preparation();
    // True for an empty list as well, which keeps the standard entry when the platform offers no
    // guides.
    const bool allOnHire = std::all_of(p.guides.begin(), p.guides.end(), [](const GuideBundle &g) {
        return g.guide.isOnHireChecklist;
    });
    if (!m_choosingAnother && (!p.requiresFullQuestions || allOnHire))
        list.append({std::nullopt});
    for (const GuideBundle &guide : p.guides) {
        if (!m_choosingAnother || guide.guide.isOnHireChecklist)
            list.append({guide});
    }
    return list;
}

// Ends the screen once; a later call does nothing, so the first exit value stands.
void OnlinePrestartEntryScreen::close(std::optional<PrestartExit> exit)
{
    if (m_leaving)
        return;
    // Set before the pops, because they can set off signals that lead back into this class.
    m_leaving = true;
    if (m_controller)
        m_controller->suspend();
    for (QWidget *w = this; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(w)) {
            if (Navigator *navigator = route->navigator()) {
                // Pages and popups above this screen's route go first, as maybePop() acts on the
                // topmost route and would otherwise hand the exit to one of them.
                navigator->popUntil([route](const Route *r) { return r == route; });
                navigator->maybePop(prestartExitResult(exit));
            }
            return;
        }
    }
}

// Swaps the body for the view that fits the current state. The status is asked first, which is
// sound because showsStatus() is false while loading or after an error.
void OnlinePrestartEntryScreen::rebuild()
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Out of the tree now; deleted later, as a press of its own button
        // may be what rebuilds.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
        m_body = nullptr;
    }
    const bool status = showsStatus();
    if (status)
        m_body = statusView();
    else if (m_loading) {
        m_body = new QWidget(this);
        auto *centre = new QVBoxLayout(m_body);
        centre->addWidget(new CVProgressIndicator(32, 3, CV::accent(this), m_body), 0,
                          Qt::AlignCenter);
    } else if (m_error) {
        m_body = errorView();
    } else {
        m_body = choiceView();
    }
    m_layout->addWidget(m_body);
    updateOverview();
    if (!m_context.routeObserver)
        return;
    Route *route = nullptr;
    // The route is looked up afresh each time, since the screen has none until it is placed in
    // one; until then no claim is made.
    for (QWidget *w = this; w && !route; w = w->parentWidget())
        route = qobject_cast<Route *>(w);
    // The id from the preparation is the one the status view shows, so the claim has to name the
    // same one.
    const qint64 assetId = m_controller && m_controller->preparation()
        ? m_controller->preparation()->asset.id
        : m_asset.id;
    if (status && route)
        m_context.routeObserver->claimStatus(this, route, assetId);
    else
        m_context.routeObserver->releaseStatus(this);
}

// Tells the surrounding overview, if there is one, what the current preparation says about access
// to the history. Access is withheld while loading, since the old preparation may be about to
// change.
void OnlinePrestartEntryScreen::updateOverview()
{
    AssetPrestartOverview *overview = nullptr;
    for (QWidget *w = parentWidget(); w && !overview; w = w->parentWidget())
        overview = qobject_cast<AssetPrestartOverview *>(w);
    if (!overview)
        return;
    const bool prepared = m_controller && m_controller->preparation();
    overview->setHistoryAccess(!m_loading && prepared, !m_recorded,
                               prepared ? m_controller->preparation()->accountWebsiteUserId
                                        : std::nullopt);
}

// Takes ownership of the page: a path that does not push it has to delete it. On return the
// operator is checked again, and then the preparation is renewed, as it may have aged under the
// history page.
QCoro::Task<> OnlinePrestartEntryScreen::openHistoryPage(QWidget *page)
{
    if (m_opening || m_away || m_leaving) {
        delete page;
        co_return;
    }
    if (!operatorValid()) {
        delete page;
        close(PrestartExit::handedOver);
        co_return;
    }
    QPointer<OnlinePrestartEntryScreen> self(this);
    m_away = true;
    // Tells historyAccessLost() that the page on top is a history page and not the checklist.
    m_inHistory = true;
    if (m_controller)
        m_controller->suspend();
    co_await pushHistoryPage(this, AssetPrestartHistoryScreen::kRouteName, page);
    if (!self)
        co_return;
    m_away = false;
    m_inHistory = false;
    if (m_leaving)
        co_return;
    if (!operatorValid()) {
        close(PrestartExit::handedOver);
        co_return;
    }
    co_await resumePreparation();
}

void OnlinePrestartEntryScreen::historyAccessLost()
{
    // The open checklist or the live status watches its own access.
    if ((m_away || showsStatus()) && !m_inHistory && operatorValid())
        return;
    close(PrestartExit::handedOver);
}

QWidget *OnlinePrestartEntryScreen::statusView()
{
    OnlinePrestartStatusScreen::Options options;
    options.embedded = true;
    options.reviewing = m_options.reviewing;
    options.kioskOperator = m_options.kioskOperator;
    const OnlinePrestartPreparation &p = *m_controller->preparation();
    // A review or a recorded pre-start offers neither a takeover nor another checklist.
    if (!m_options.reviewing && !m_recorded) {
        options.onTakeOver = [this] { prepare(true); };
        // The offer needs at least one on-hire checklist, because choices() lists just those once
        // m_choosingAnother is set; without one the view would be empty.
        if (std::any_of(p.guides.begin(), p.guides.end(),
                        [](const GuideBundle &g) { return g.guide.isOnHireChecklist; }))
            options.onChooseChecklist = [this] {
                m_choosingAnother = true;
                rebuild();
            };
    }
    options.onOpenCurrent = [this]() { return openCurrent(); };
    // Repeats the last request with the same takeover choice, so a refresh does not turn a
    // takeover back into a plain start.
    options.onRefresh = [this]() { return prepare(m_lastTakeOver); };
    return new OnlinePrestartStatusScreen(p.asset, m_controller, options, this);
}

QWidget *OnlinePrestartEntryScreen::choiceView()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(plain(m_asset.name, CV::heading(this), list));
    column->addSpacing(16);
    column->addWidget(plain(QStringLiteral("Which pre-start?"), CV::heading(this), list));
    column->addSpacing(10);
    const OnlinePrestartPreparation *p
        = m_controller && m_controller->preparation() ? &*m_controller->preparation() : nullptr;
    for (const Choice &choice : choices()) {
        // A guide without a name is shown as "Pre-start". The standard entry has two names:
        // "Standard pre-start" when full questions are required, or when nothing is prepared, and
        // "Standard checks for this use" otherwise.
        QString title = choice.guide
            ? choice.guide->guide.name.value_or(QStringLiteral("Pre-start"))
            : !p || p->requiresFullQuestions ? QStringLiteral("Standard pre-start")
                                             : QStringLiteral("Standard checks for this use");
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new Glyph(QStringLiteral("assignment"), CV::accent(this), inner));
        auto *words = new QWidget(inner);
        auto *lines = new QVBoxLayout(words);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->addWidget(plain(title, CV::body(this), words));
        if (choice.guide)
            lines->addWidget(plain(questionCount(*choice.guide), CV::small(this), words));
        row->addWidget(words, 1);
        row->addWidget(new Glyph(QStringLiteral("chevron_right"), CV::muted(this), inner));
        auto *card = new CVCard(inner, list);
        card->setPadding(QMargins(16, 16, 16, 16));
        card->setAccessibleName(title);
        // The choice is copied into the handler, as the list it comes from is gone when the card
        // is pressed.
        card->setOnTap([this, choice] {
            if (!m_opening)
                openChecklist(choice);
        });
        column->addWidget(card);
        column->addSpacing(12);
    }
    if (m_opening) {
        auto *bar = new QProgressBar(list);
        // An empty range makes the bar show activity without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        column->addWidget(bar);
    }
    column->addStretch();
    scroll->setWidget(list);
    return scroll;
}

QWidget *OnlinePrestartEntryScreen::errorView()
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    // Needs m_error to be set; rebuild() chooses this view on that condition.
    column->addWidget(new CVBanner(*m_error, prestartToneColour(PrestartTone::amber),
                                   QStringLiteral("info"), view));
    column->addSpacing(16);
    column->addWidget(new CVButton(
        QStringLiteral("Try again"),
        [this] {
            if (!m_opening)
                prepare(m_lastTakeOver);
        },
        view));
    column->addSpacing(12);
    auto *web = new CVButton(
        QStringLiteral("Open the web pre-start"),
        [this] {
            // Closes with openOnline, which leaves it to the caller to open the web page.
            if (!m_opening)
                close(PrestartExit::openOnline);
        },
        view);
    web->setQuiet(true);
    column->addWidget(web);
    column->addStretch();
    return view;
}

// Asks the platform for a preparation and shows the outcome. It starts over from a loading state:
// the old error and the choice of another checklist are dropped, and the takeover choice is kept
// for retries and refreshes.
QCoro::Task<> OnlinePrestartEntryScreen::prepare(bool takeOver)
{
    if (!m_controller || !checkOperator())
        co_return;
    QPointer<OnlinePrestartEntryScreen> self(this);
    m_loading = true;
    m_error.reset();
    m_lastTakeOver = takeOver;
    m_choosingAnother = false;
    rebuild();
    std::optional<QString> failure;
    // Noted in the handler and acted on after it, because C++ allows no co_await inside a catch
    // block.
    bool pinNeeded = false;
    try {
        co_await m_controller->prepare(takeOver, m_options.initialTemplateId);
    } catch (const std::exception &error) {
        // The message of an OnlinePrestartException is shown to the user as it is; another
        // exception gets a general sentence.
        const auto *prestart = dynamic_cast<const OnlinePrestartException *>(&error);
        failure = prestart ? prestart->message()
                           : QStringLiteral("Could not complete the live pre-start request.");
        pinNeeded = prestart && prestart->pinNeeded();
    }
    // The screen can be deleted or closed during the wait, so this test comes before any member is
    // used.
    if (!self || m_leaving)
        co_return;
    // The PIN prompt is for kiosk use. A preparation made with the PIN clears the failure; a
    // cancelled prompt leaves the first message on the error view.
    if (failure && pinNeeded && m_options.kioskOperator) {
        const bool prepared = co_await prepareWithPin(takeOver);
        if (!self || m_leaving)
            co_return;
        if (prepared)
            failure.reset();
    }
    // The operator may have changed during the wait. If the app went inactive instead, the loading
    // state stays, and onLifecycle() starts again when the app returns.
    if (!failure && !checkOperator())
        co_return;
    m_loading = false;
    m_error = failure;
    rebuild();
}

QCoro::Task<bool> OnlinePrestartEntryScreen::prepareWithPin(bool takeOver)
{
    // Both values are copied out of the screen, so the submit call does not depend on the screen
    // still being there.
    const QPointer<OnlinePrestartController> controller = m_controller;
    const std::optional<qint64> templateId = m_options.initialTemplateId;
    // Made before the co_await: g++ 12 destroys a capturing lambda made
    // inside one twice.
    SubmitPin submit = [controller, takeOver, templateId](QString pin) {
        return prepareWith(controller, takeOver, templateId, std::move(pin));
    };
    const bool accepted
        = co_await askForPlatformPin(this, std::move(submit), m_asset, *m_options.kioskOperator,
                                     QStringLiteral("Enter your PIN"));
    if (!accepted)
        co_return false;
    // An accepted PIN is not enough: the controller must still exist and hold a preparation, which
    // is what the views read.
    co_return controller && controller->preparation();
}

// Undoes the suspension and then prepares again, since what the platform said before the pause may
// no longer hold. Loading is shown first, so that no old choice can be pressed meanwhile.
QCoro::Task<> OnlinePrestartEntryScreen::resumePreparation()
{
    if (!m_controller)
        co_return;
    QPointer<OnlinePrestartEntryScreen> self(this);
    m_loading = true;
    rebuild();
    co_await m_controller->resume();
    if (!self || m_leaving)
        co_return;
    co_await prepare(m_lastTakeOver);
}

// Takes a chosen card to an open checklist and deals with its outcome. Paths that end the screen
// inside the wait return directly; the others meet at the end, where the flags are reset and the
// screen either closes or is rebuilt.
QCoro::Task<> OnlinePrestartEntryScreen::openChecklist(Choice choice)
{
    if (m_opening || m_leaving || !m_controller || !checkOperator())
        co_return;
    QPointer<OnlinePrestartEntryScreen> self(this);
    // Shows the progress bar and makes the cards ignore further presses until the flag is reset at
    // the end.
    m_opening = true;
    rebuild();
    std::optional<PrestartExit> exit;
    bool closing = false;
    try {
        const std::optional<qint64> wanted
            = choice.guide ? std::optional(choice.guide->guide.id) : std::nullopt;
        // A preparation belongs to one template. Prepared for 7 and choosing 7 goes straight on;
        // choosing 9 or the standard entry asks for a new preparation first.
        if (wanted != m_controller->preparation()->selectedTemplateId)
            co_await m_controller->prepare(m_lastTakeOver, wanted);
        if (!self || m_leaving)
            co_return;
        // A copy, because the controller can replace its preparation during the waits below.
        const OnlinePrestartPreparation p = *m_controller->preparation();
        // If the new preparation allows no checklist, nothing is opened, and the last rebuild()
        // shows the view that fits it.
        if (p.canSubmit && p.phase == OnlinePrestartPhase::checklist) {
            std::optional<GuideBundle> guide;
            if (wanted) {
                // Looked up again by id, as the guide on the card comes from the earlier
                // preparation and may no longer be offered.
                const auto found
                    = std::find_if(p.guides.begin(), p.guides.end(),
                                   [&](const GuideBundle &g) { return g.guide.id == *wanted; });
                if (found == p.guides.end())
                    throw OnlinePrestartException(
                        QStringLiteral("This checklist is no longer offered for this asset."));
                guide = *found;
            }
            bool inducted = true;
            if (m_options.inductionCheck)
                inducted = co_await m_options.inductionCheck(p.asset);
            if (!self || m_leaving)
                co_return;
            // The induction check can take a while, so the operator is tested again just before
            // the checklist opens.
            if (!operatorValid()) {
                close(m_watch->exitWhenGone());
                co_return;
            }
            // Without an induction the screen closes with no exit value.
            if (!inducted) {
                closing = true;
            } else if (!m_context.openChecklist) {
                // No online checklist in this build: the platform's page runs it.
                exit = PrestartExit::openOnline;
                closing = true;
            } else {
                Navigator *navigator = Navigator::of(this);
                // While this is set, onSession() and onLifecycle() leave the screen alone, so they
                // do not suspend the controller that the checklist is using.
                m_away = true;
                OnlineChecklistRequest request {p.asset,
                                                guide,
                                                m_controller,
                                                p.serverTime.toString(Qt::ISODateWithMs),
                                                p.captureToken.value_or(QString()),
                                                m_lastTakeOver,
                                                !p.requiresFullQuestions,
                                                p.observers};
                request.kioskOperator = m_options.kioskOperator;
                if (m_options.kioskOperator)
                    request.pinCheck = platformPins();
                exit = co_await m_context.openChecklist(*navigator, request);
                if (!self || m_leaving)
                    co_return;
                m_away = false;
                // A recorded checklist keeps the screen open and turns it to the status view. Any
                // other result, including none, is passed on to the caller by closing.
                if (exit == PrestartExit::onlineRecorded) {
                    m_recorded = true;
                    m_choosingAnother = false;
                } else {
                    closing = true;
                }
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const auto *prestart = dynamic_cast<const OnlinePrestartException *>(&error);
        m_error = prestart ? prestart->message()
                           : QStringLiteral("Could not complete the live pre-start request.");
    }
    if (!self)
        co_return;
    // Reached after an exception too, so a failure while the checklist was opening does not leave
    // the screen locked.
    m_opening = false;
    m_away = false;
    if (closing) {
        close(exit);
        co_return;
    }
    rebuild();
}

// Opens the pre-start that blocks this one, on another asset, for review. It refuses when the
// block has another cause, when the session cannot be opened or belongs to this same asset, and
// while the controller is busy or has a command pending.
QCoro::Task<> OnlinePrestartEntryScreen::openCurrent()
{
    if (m_opening || m_away || !m_controller)
        co_return;
    const OnlinePrestartStatusInput in = OnlinePrestartStatusInput::of(*m_controller);
    const auto session = in.currentSession();
    if (in.blockCode() != u"active_other_asset" || !session || !session->canOpen
        || session->assetId == m_asset.id || m_controller->busy() || m_controller->pendingCommand())
        co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<OnlinePrestartEntryScreen> self(this);
    m_opening = true;
    m_away = true;
    m_controller->suspend();
    // Built from the session, which is all this screen knows of the other asset.
    CachedAsset other;
    other.id = session->assetId;
    other.reference = session->assetReference;
    other.name = session->assetName;
    other.offlineEligible = !session->requiresLiveConfirmation;
    // The review gets the kiosk operator and nothing else from this screen's options, so a
    // takeover or a template meant for this asset does not carry over.
    OnlinePrestartEntryOptions review;
    review.reviewing = true;
    review.kioskOperator = m_options.kioskOperator;
    const std::optional<PrestartExit> exit
        = co_await openOnlinePrestartEntry(*navigator, m_context, other, review);
    if (!self || m_leaving)
        co_return;
    m_away = false;
    m_opening = false;
    // These two exits end this screen as well, with the same value. After any other the user is
    // back here, and the block may have been lifted, so the preparation is renewed.
    if (exit == PrestartExit::handedOver || exit == PrestartExit::machineMoved) {
        close(exit);
        co_return;
    }
    co_await resumePreparation();
}

void OnlinePrestartEntryScreen::onLifecycle(bool resumed)
{
    if (resumed == m_appActive)
        return;
    // Recorded before the early return below, because checkOperator() reads it even when there is
    // nothing to suspend or resume here.
    m_appActive = resumed;
    if (m_away || m_leaving || showsStatus() || !m_controller)
        return;
    if (resumed)
        resumePreparation();
    else
        m_controller->suspend();
}

namespace {

// The page of the entry screen (or the status page): an app bar naming the
// asset over the screen, in a theme host of its own.
QWidget *page(const CachedAsset &asset, QWidget *screen,
              const std::optional<KioskOperator> &kioskOperator)
{
    auto *bar = new MacosAppBar;
    auto *title = new QWidget;
    auto *lines = new QVBoxLayout(title);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The reference is the large line with the name below it; when the reference is empty the name
    // takes the large line and the second one is left out.
    auto *reference = new QLabel(asset.reference.isEmpty() ? asset.name : asset.reference, title);
    reference->setTextFormat(Qt::PlainText);
    QFont big = reference->font();
    big.setPointSize(17);
    big.setWeight(QFont::DemiBold);
    reference->setFont(big);
    reference->setStyleSheet(QStringLiteral("color: white;"));
    lines->addWidget(reference);
    if (!asset.reference.isEmpty() && !asset.name.isEmpty()) {
        auto *name = new QLabel(asset.name, title);
        name->setTextFormat(Qt::PlainText);
        QFont small = name->font();
        small.setPointSize(12);
        name->setFont(small);
        name->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217);"));
        lines->addWidget(name);
    }
    bar->setTitleWidget(title);
    bar->setBackgroundColour(CV::brand());
    bar->setForegroundColour(QColor(Qt::white));
    auto *host = new CVThemeHost;
    host->setChild(new PrestartScaffold(screen, bar, std::nullopt,
                                        kioskOperator ? new KioskSignedInBar : nullptr));
    return host;
}

} // namespace

// Opens the entry screen as a route and waits for its exit. The controller lives in this
// coroutine's frame, so it lasts as long as the route is open, and it is disposed once the route
// has closed.
QCoro::Task<std::optional<PrestartExit>> openOnlinePrestartEntry(Navigator &navigator,
                                                                 OnlinePrestartEntryContext context,
                                                                 CachedAsset asset,
                                                                 OnlinePrestartEntryOptions options)
{
    // Without the client (no https origin) the platform's page runs it.
    if (!context.api)
        co_return PrestartExit::openOnline;
    // Copied now because options is moved into the screen further down; the frame's fields are
    // likewise read from context before that is moved.
    const std::optional<KioskOperator> kioskOperator = options.kioskOperator;
    auto controller = std::make_unique<OnlinePrestartController>(
        context.api, asset.id, kioskPrestartIdentity(kioskOperator),
        kioskOperator ? kioskControllerOptions(*kioskOperator)
                      : OnlinePrestartControllerOptions {});
    // Both names begin with "/prestart/", the prefix by which the route observer turns off the
    // banner's actions while such a page is open.
    const QString name = options.reviewing ? QStringLiteral("/prestart/current")
                                           : QStringLiteral("/prestart/online");
    AssetPrestartOverviewInputs frame;
    frame.asset = asset;
    frame.cache = context.cache;
    frame.historySource = context.historySource;
    frame.accessChanges = context.accessChanges;
    // Until a preparation names whose history this is.
    frame.historyAllowed = false;
    auto *screen = new OnlinePrestartEntryScreen(asset, controller.get(), std::move(context),
                                                 std::move(options));
    // The overview's callbacks hold the screen weakly, so they can be called after it has been
    // deleted.
    const QPointer<OnlinePrestartEntryScreen> entry(screen);
    frame.isCurrent = [entry] { return entry && entry->current(); };
    frame.onAccessLost = [entry] {
        if (entry)
            entry->historyAccessLost();
    };
    frame.openPage = [entry](QWidget *page) -> QCoro::Task<> {
        if (!entry) {
            // The page was handed over with the call, so it is deleted here when there is no
            // screen left to push it.
            delete page;
            return []() -> QCoro::Task<> { co_return; }();
        }
        return entry->openHistoryPage(page);
    };
    if (kioskOperator)
        frame.bottom = new KioskSignedInBar;
    auto *host = new CVThemeHost;
    host->setChild(new AssetPrestartOverview(std::move(frame), screen, host));
    const QVariant result = co_await navigator.push(new Route(name, host));
    controller->dispose();
    co_return prestartExitFrom(result);
}

// Builds the live status as a page of its own with an app bar, unlike the embedded one of
// statusView(). It makes no controller: it shows the one it is given, such as that of the open
// checklist.
QWidget *onlinePrestartStatusPage(CachedAsset asset, OnlinePrestartController *controller,
                                  CurrentPrestartRouteObserver *routeObserver,
                                  std::optional<KioskOperator> kioskOperator)
{
    OnlinePrestartStatusScreen::Options options;
    options.routeObserver = routeObserver;
    options.kioskOperator = kioskOperator;
    return page(asset, new OnlinePrestartStatusScreen(asset, controller, options), kioskOperator);
}
