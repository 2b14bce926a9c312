/*
 * Shows the live state of one asset's pre-start and the actions that state allows. Controller,
 * session and app lifecycle changes lead to rebuild(), which throws the old content away and
 * builds new widgets from one input() snapshot. The session and lifecycle handlers also suspend or
 * resume the controller, and syncWakeHint() runs before the rebuild so that a hint which no longer
 * applies is gone from the snapshot. Presses start coroutines that test their conditions again,
 * and signing out and resending share send(), which asks for a PIN only when the first try reports
 * that one is needed.
 */
#include "app/prestart/live/online_prestart_status_screen.h"

#include "app/desktop/app_lifecycle.h"
#include "app/kiosk/ui/kiosk_operator_watch.h"
#include "app/kiosk/ui/kiosk_session_ended.h"
#include "app/kiosk/ui/pin_pages.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Pending = OnlinePrestartController::PendingCommand;

// A tone's icon in a circle of the tone at 12 %.
class StatusIcon : public QWidget
{
public:
    StatusIcon(QString icon, QColor tone, int circle, int glyph, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_tone(std::move(tone))
        , m_glyph(glyph)
    {
        // The fixed square keeps a layout from stretching the widget, so the ellipse drawn into
        // rect() stays a circle. The card uses 80 with a glyph of 42, the connection row 24 with
        // 18.
        setFixedSize(circle, circle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::withAlpha(m_tone, 0.12));
        painter.drawEllipse(rect());
        paintCVIcon(painter, rect(), m_icon, m_tone, m_glyph);
    }

private:
    QString m_icon;
    QColor m_tone;
    int m_glyph;
};

// Builds a wrapping label in the given style. A pointSize of 0 keeps the size the style gives; the
// card title passes 24 to override it.
QLabel *text(const QString &value, const CVTextStyle &style, QWidget *parent, int pointSize = 0)
{
    auto *label = new QLabel(value, parent);
    // QLabel would otherwise detect rich text by itself; asset and operator names must appear
    // exactly as typed, angle brackets included.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = style.font(label->font());
    if (pointSize > 0)
        font.setPointSize(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    return label;
}

// Runs a controller command with a PIN, for the second try that send() prepares. The parameters
// are taken by value, so they live in the coroutine frame while the command is awaited. The
// controller is held weakly because it can go while the person is typing; the exception then
// reaches whoever awaits this task.
QCoro::Task<> commandWith(QPointer<OnlinePrestartController> controller,
                          OnlinePrestartStatusScreen::Command command, QString pin)
{
    if (!controller)
        throw OnlinePrestartException(QStringLiteral("This pre-start has closed."));
    // A named local rather than a temporary: it lasts until the command has finished, even if the
    // command keeps a reference to its argument across a suspension.
    const std::optional<QString> given = std::move(pin);
    co_await (controller.data()->*command)(given);
}

// Builds a button whose callback is left empty when enabled is false. Enabled is fixed at the time
// of the call, so a change in what is allowed shows only after the next rebuild().
CVButton *button(const QString &label, const QString &icon, bool enabled,
                 std::function<void()> pressed, QWidget *parent)
{
    auto *b = new CVButton(label, enabled ? std::move(pressed) : std::function<void()>(), parent);
    b->setIconName(icon);
    return b;
}

} // namespace

OnlinePrestartStatusScreen::OnlinePrestartStatusScreen(CachedAsset asset,
                                                       OnlinePrestartController *controller,
                                                       Options options, QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_controller(controller)
    , m_options(std::move(options))
    , m_appActive(AppLifecycle::instance().resumed())
{
    setObjectName(QStringLiteral("online-prestart-status"));
    new CVPaletteRebuild(this, [this] { rebuild(); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(20, 20, 20, 20);
    // rebuild() inserts the content at index 0, above this stretch, which takes the spare height
    // and keeps the content at the top.
    m_list->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll);
    if (m_controller)
        connect(m_controller, &OnlinePrestartController::changed, this, [this] {
            syncWakeHint();
            rebuild();
        });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            &OnlinePrestartStatusScreen::onLifecycle);
    // The watch has to exist before the lines below: sessionValid() dereferences it, and
    // syncWakeHint() and rebuild() reach it through fresh().
    m_watch
        = new KioskOperatorWatch(m_options.kioskOperator, m_asset.id, m_options.kioskSession, this);
    connect(m_watch, &KioskOperatorWatch::sessionChanged, this,
            &OnlinePrestartStatusScreen::onSession);
    m_sessionLost = !sessionValid();
    // A screen created while the app is in the background or the session is already over starts
    // with its controller suspended. onLifecycle() resumes it later, but only if the session was
    // not lost.
    if ((!m_appActive || m_sessionLost) && m_controller)
        m_controller->suspend();
    syncWakeHint();
    rebuild();
}

bool OnlinePrestartStatusScreen::sessionValid() const
{
    return m_watch->valid();
}

// Loss of the session is a latch: m_sessionLost is set here and not cleared, so a session that
// becomes valid again does not revive this screen. The latch also means the controller is
// suspended once here, however often the watch signals.
void OnlinePrestartStatusScreen::onSession()
{
    if (!sessionValid() && !m_sessionLost) {
        m_sessionLost = true;
        if (m_controller)
            m_controller->suspend();
    }
    syncWakeHint();
    rebuild();
}

// Gives up the claim made by claimStatus(). This runs for embedded screens too, which never made
// one.
OnlinePrestartStatusScreen::~OnlinePrestartStatusScreen()
{
    if (m_options.routeObserver)
        m_options.routeObserver->releaseStatus(this);
}

// The claim waits for the show event because it needs the parent chain up to the Route, which need
// not exist during construction. It is repeated on later shows.
void OnlinePrestartStatusScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    claimStatus();
}

void OnlinePrestartStatusScreen::claimStatus()
{
    if (m_options.embedded || !m_options.routeObserver)
        return;
    // Walks up from this widget to the nearest enclosing Route. Without one nothing is claimed.
    for (QWidget *w = this; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(w)) {
            m_options.routeObserver->claimStatus(this, route, m_asset.id);
            return;
        }
    }
}

// Takes the controller's facts first, then sets the ones only the screen knows. With no controller
// the defaults remain, and fresh() is false as well.
OnlinePrestartStatusInput OnlinePrestartStatusScreen::input() const
{
    OnlinePrestartStatusInput in = m_controller ? OnlinePrestartStatusInput::of(*m_controller)
                                                : OnlinePrestartStatusInput {};
    in.fresh = fresh();
    in.reviewing = m_options.reviewing;
    in.canOpenCurrent = bool(m_options.onOpenCurrent);
    in.wakeHintDue = m_wakeDue;
    return in;
}

OnlinePrestartPresentation OnlinePrestartStatusScreen::presentation() const
{
    return onlinePrestartPresentation(input());
}

// True only while what is displayed can be taken as live. The order of the tests matters:
// m_controller is checked before it is dereferenced.
bool OnlinePrestartStatusScreen::fresh() const
{
    return m_appActive && !m_sessionLost && sessionValid() && m_controller
        && m_controller->connected() && !m_controller->stale();
}

// Gate for refreshing and for opening the current asset. It leaves out connected() and stale(),
// because refreshing is most needed when the status is old. It allows one action at a time: a
// refresh, an opening or a pending command blocks the others.
bool OnlinePrestartStatusScreen::canUseStatusActions() const
{
    return m_appActive && !m_sessionLost && sessionValid() && m_controller && !m_openingCurrent
        && !m_refreshing && !m_controller->busy() && !m_controller->pendingCommand();
}

// The stricter gate for commands to the controller. With a stale connection, for example, "Refresh
// status" can still be pressed but "Send again" cannot. fresh() comes first and guarantees a
// controller for the last test.
bool OnlinePrestartStatusScreen::canCommand() const
{
    return fresh() && canUseStatusActions() && !input().reviewedSessionEnded()
        && !m_controller->sessionChanged();
}

void OnlinePrestartStatusScreen::onLifecycle(bool resumed)
{
    if (resumed == m_appActive)
        return;
    m_appActive = resumed;
    if (m_controller) {
        // Coming back to the foreground is not enough to resume: with the session lost the
        // controller stays suspended.
        if (resumed && !m_sessionLost && sessionValid())
            m_controller->resume();
        else
            m_controller->suspend();
    }
    syncWakeHint();
    rebuild();
}

// Starts, keeps or cancels the wait for the wake hint. Called before rebuild() on each change, so
// that m_wakeDue already matches the state about to be drawn.
void OnlinePrestartStatusScreen::syncWakeHint()
{
    OnlinePrestartStatusInput in = input();
    // Asks whether the hint could apply at all, so the answer must not depend on the hint already
    // being due.
    in.wakeHintDue = false;
    const bool hinted = onlinePrestartPresentation(in).wakeHint;
    if (!hinted) {
        m_wakeTimer.reset();
        m_wakeKey.clear();
        m_wakeDue = false;
        return;
    }
    // The state is dereferenced without a test here, so a presentation may set wakeHint only when
    // there is a controller with a state.
    const auto &state = m_controller->state();
    // Identifies the pre-start being waited for. Asset 7 with client UUID "ab" and no history id
    // gives "7|ab|0"; once a history id of 31 arrives the key becomes "7|ab|31" and the wait
    // starts over.
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(m_asset.id)
                            .arg(state->clientUuid.value_or(QString()))
                            .arg(state->historyId.value_or(0));
    // The same pre-start keeps its running timer or its due hint. Without this return, each change
    // signal would push the hint further away.
    if (key == m_wakeKey)
        return;
    m_wakeKey = key;
    m_wakeDue = false;
    m_wakeTimer = OnlinePrestartClock::system()->start(m_options.wakeHintAfter, [this, key] {
        m_wakeTimer.reset();
        if (key != m_wakeKey)
            return;
        m_wakeDue = true;
        rebuild();
    });
}

// Builds the status card for a presentation. The widgets made without a parent get one when they
// are added to a layout, so the caller must add the returned card to its own.
QWidget *OnlinePrestartStatusScreen::card(const OnlinePrestartPresentation &shown)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StatusIcon(shown.icon, prestartToneColour(shown.tone), 80, 42), 0,
                      Qt::AlignLeft);
    column->addSpacing(20);
    QLabel *title = text(shown.title, CV::heading(this), inner, 24);
    title->setObjectName(QStringLiteral("status-title"));
    column->addWidget(title);
    column->addSpacing(12);
    const OnlinePrestartStatusInput in = input();
    // Names the asset that holds the operator's session, since the card's message is then about
    // that asset and not the one this screen was opened for. Blank references and names are
    // skipped.
    if (const auto session = in.currentSession(); in.activeElsewhere() && session) {
        if (!session->assetReference.trimmed().isEmpty())
            column->addWidget(text(session->assetReference, CV::heading(this), inner));
        if (!session->assetName.trimmed().isEmpty())
            column->addWidget(text(session->assetName, CV::body(this), inner));
        column->addSpacing(12);
    }
    QLabel *message = text(shown.message, CV::body(this), inner);
    message->setObjectName(QStringLiteral("status-message"));
    column->addWidget(message);
    // The two branches differ in type, so the result is a temporary optional; binding it to a
    // const reference keeps it alive to the end of the function.
    const auto &state = m_controller ? m_controller->state() : std::nullopt;
    // The operator is named only from fresh status, so an old name is not shown as the current
    // one.
    if (fresh() && !in.activeElsewhere() && state && state->operatorName
        && !state->operatorName->trimmed().isEmpty()) {
        column->addSpacing(18);
        column->addWidget(text(QStringLiteral("Operator: ") + state->operatorName->trimmed(),
                               CV::small(this), inner));
    }
    auto *framed = new CVCard(inner);
    framed->setPadding(QMargins(24, 24, 24, 24));
    framed->setAccessibleName(shown.title);
    return framed;
}

// Replaces the whole content instead of updating widgets in place. Nothing in the content may hold
// state that has to survive, and no pointer to one of its widgets may be kept across a call.
void OnlinePrestartStatusScreen::rebuild()
{
    if (m_content) {
        m_list->removeWidget(m_content);
        // Out of the tree now; deleted later, as a press of its own button
        // may be what rebuilds.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list->insertWidget(0, m_content);
    if (!m_controller)
        return;
    // A lost session hides everything about the pre-start: only the ended card is shown, and no
    // controller state or command is offered.
    if (m_sessionLost || !sessionValid()) {
        column->addWidget(kioskSessionEndedCard(
            [this] {
                if (Navigator *navigator = Navigator::of(this))
                    navigator->maybePop();
            },
            m_content));
        return;
    }
    const OnlinePrestartController &c = *m_controller;
    const OnlinePrestartStatusInput in = input();
    const OnlinePrestartPresentation shown = onlinePrestartPresentation(in);
    const QColor amber = prestartToneColour(PrestartTone::amber);
    const QColor red = prestartToneColour(PrestartTone::red);
    const QColor green = prestartToneColour(PrestartTone::green);

    if (m_options.embedded) {
        column->addWidget(text(m_asset.name, CV::heading(this), m_content));
        column->addSpacing(16);
    }
    auto *connection = new QWidget(m_content);
    auto *row = new QHBoxLayout(connection);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        new StatusIcon(fresh() ? QStringLiteral("sensors") : QStringLiteral("sensors_off"),
                       fresh() ? green : amber, 24, 18, connection));
    row->addWidget(text(fresh() ? QStringLiteral("Live platform status")
                                : QStringLiteral("Waiting for live platform status"),
                        CV::body(this), connection),
                   1);
    if (c.busy() || c.pendingCommand())
        row->addWidget(new CVProgressIndicator(18, 2, CV::accent(this), connection));
    column->addWidget(connection);
    column->addSpacing(20);

    const auto addBanner = [&](const QString &words, const QColor &tone, const QString &icon) {
        column->addWidget(new CVBanner(words, tone, icon, m_content));
        column->addSpacing(16);
    };
    // A receipt can give two banners. One that did not fail, needs live confirmation and has the
    // outcome "success-no" shows the green acceptance and then the amber defect. An abandoned
    // pre-start drops the green one but keeps the defect, and a failed receipt shows only the red
    // one.
    if (const auto &receipt = c.receipt()) {
        const bool abandoned = c.state() && c.state()->status == u"PRESTART_ABANDONED";
        if (!receipt->failed() && receipt->state.requiresLiveConfirmation && !abandoned)
            addBanner(QStringLiteral("Pre-start accepted. Follow the live instructions below."),
                      green, QStringLiteral("check_circle"));
        if (receipt->failed())
            addBanner(
                QStringLiteral("Faulty \u2014 do not operate. This asset failed its pre-start. "
                               "Tag it out and tell your supervisor."),
                red, QStringLiteral("dangerous"));
        else if (receipt->outcome == u"success-no" || receipt->computedOutcome == u"success-no")
            addBanner(QStringLiteral("Defect recorded. You reported that the asset can still be "
                                     "operated. Stop and report it again if it gets worse."),
                      amber, QStringLiteral("warning"));
    }
    column->addWidget(card(shown));
    column->addSpacing(16);
    // The 20 in this text is a literal; it does not follow the controller if the time behind
    // commandSlow() changes.
    if (c.commandSlow())
        addBanner(QStringLiteral("The asset has not confirmed the request after 20 seconds. Keep "
                                 "waiting for live confirmation before operating it."),
                  amber, QStringLiteral("hourglass_empty"));
    if (c.unconfirmedUuid())
        addBanner(QStringLiteral("The connection ended before the submission was confirmed. "
                                 "Reconnect to check the result before trying again."),
                  amber, QStringLiteral("cloud_off"));
    // A refusal the card already shows is not repeated, but a status message with different words
    // still gets its banner.
    if (const auto &message = c.statusMessage();
        message && !(shown.refusal && in.refusalMessage == message))
        addBanner(*message, red, QStringLiteral("error"));
    column->addSpacing(8);

    const auto addButton = [&](CVButton *b) {
        column->addWidget(b);
        column->addSpacing(12);
    };
    // Reconnect is for a lost or old connection. A blocked pre-start gets "Refresh status" below
    // instead; a changed session that is neither fresh nor blocked shows both.
    if (!in.blocked() && !fresh()) {
        CVButton *reconnectButton = button(
            c.busy() ? QStringLiteral("Connecting\u2026") : QStringLiteral("Reconnect"),
            QStringLiteral("refresh"), !c.busy() && m_appActive, [this] { reconnect(); },
            m_content);
        addButton(reconnectButton);
    }
    const auto session = in.currentSession();
    if (in.activeElsewhere() && session && session->canOpen && m_options.onOpenCurrent)
        addButton(button(
            QStringLiteral("Open current asset"), QStringLiteral("agriculture"),
            canUseStatusActions(), [this] { openCurrent(); }, m_content));
    if (in.blocked() || c.sessionChanged()) {
        CVButton *refresh = button(
            m_refreshing ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh status"),
            QStringLiteral("refresh"), canUseStatusActions(), [this] { refreshStatus(); },
            m_content);
        refresh->setQuiet(true);
        addButton(refresh);
    }
    if (!m_options.reviewing && m_options.onTakeOver && c.canTakeOver())
        addButton(button(
            QStringLiteral("Take over and complete pre-start"), QStringLiteral("assignment"),
            canCommand(),
            [this] {
                // Tested again on the press, because the controller may have changed since this
                // button was built.
                if (canCommand() && m_controller->canTakeOver())
                    m_options.onTakeOver();
            },
            m_content));
    if (!m_options.reviewing && m_options.onChooseChecklist)
        addButton(button(
            QStringLiteral("Choose another checklist"), QStringLiteral("checklist"), canCommand(),
            [this] {
                if (canCommand())
                    m_options.onChooseChecklist();
            },
            m_content));
    // Visibility follows canResendStart() and the callback follows canCommand(), so during a
    // pending command the button stays in place without an action.
    if (!in.reviewedSessionEnded() && c.canResendStart()) {
        addBanner(QStringLiteral("The release hasn't reached the machine. Send it again, then turn "
                                 "the ignition off and back on if it still does not start."),
                  amber, QStringLiteral("replay"));
        // The press drops the returned task. QCoro tasks start at once and run on without their
        // handle, so the coroutine must itself cope with the screen being destroyed.
        addButton(button(
            QStringLiteral("Send again"), QStringLiteral("replay"), canCommand(),
            [this] { resendStart(); }, m_content));
    }
    if (!in.reviewedSessionEnded() && c.canSignOut()) {
        if (c.state() && c.state()->canAbandon) {
            column->addWidget(text(QStringLiteral("Not using this asset? Sign out to end this "
                                                  "pre-start and choose another asset."),
                                   CV::body(this), m_content));
            column->addSpacing(12);
        }
        addButton(button(
            QStringLiteral("Sign out of asset"), QStringLiteral("logout"), canCommand(),
            [this] { signOut(); }, m_content));
    }
    // Always has its callback, so the screen can be left whatever the connection or a pending
    // command is doing.
    CVButton *close = button(
        QStringLiteral("Close"), QStringLiteral("close"), true,
        [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->maybePop();
        },
        m_content);
    close->setQuiet(true);
    column->addWidget(close);
}

QCoro::Task<> OnlinePrestartStatusScreen::reconnect()
{
    if (!m_appActive || !m_controller)
        co_return;
    co_await m_controller->reconnect();
}

QCoro::Task<> OnlinePrestartStatusScreen::refreshStatus()
{
    if (!canUseStatusActions())
        co_return;
    // The screen may be closed while the refresh is awaited. The weak pointer is tested before any
    // member is touched again.
    QPointer<OnlinePrestartStatusScreen> self(this);
    // Set before the rebuild so that the button reads "Refreshing…" and canUseStatusActions()
    // turns down a second press.
    m_refreshing = true;
    rebuild();
    try {
        // The opener's own refresh takes precedence; reconnecting the controller is the fallback.
        if (m_options.onRefresh)
            co_await m_options.onRefresh();
        else
            co_await m_controller->reconnect();
    } catch (...) {
        // The controller's status message tells what went wrong.
    }
    if (!self)
        co_return;
    m_refreshing = false;
    rebuild();
}

QCoro::Task<> OnlinePrestartStatusScreen::openCurrent()
{
    if (!canUseStatusActions() || !m_options.onOpenCurrent)
        co_return;
    QPointer<OnlinePrestartStatusScreen> self(this);
    // Blocks the status actions and commands until the opener returns. A failed opening is
    // swallowed, and clearing the flag below lets the person try again.
    m_openingCurrent = true;
    rebuild();
    try {
        co_await m_options.onOpenCurrent();
    } catch (...) { }
    if (!self)
        co_return;
    m_openingCurrent = false;
    rebuild();
}

QCoro::Task<> OnlinePrestartStatusScreen::signOut()
{
    if (!canCommand() || !m_controller->canSignOut())
        co_return;
    co_await send(&OnlinePrestartController::signOut, QStringLiteral("Enter your PIN to sign out"));
}

QCoro::Task<> OnlinePrestartStatusScreen::resendStart()
{
    if (!canCommand() || !m_controller->canResendStart())
        co_return;
    co_await send(&OnlinePrestartController::resendStart,
                  QStringLiteral("Enter your PIN to send it again"));
}

// Tries the command without a PIN and asks for one only if the exception says it is needed. Other
// failures end here.
QCoro::Task<> OnlinePrestartStatusScreen::send(Command command, QString pinPrompt)
{
    QPointer<OnlinePrestartStatusScreen> self(this);
    const std::optional<QString> noPin;
    // C++ does not allow co_await inside a catch handler, so the need for a PIN is carried out of
    // it in this flag.
    bool pinNeeded = false;
    try {
        co_await (m_controller.data()->*command)(noPin);
    } catch (const OnlinePrestartException &error) {
        // Anything else shows through the controller's status message.
        pinNeeded = error.pinNeeded();
    } catch (...) { }
    if (!self || !pinNeeded)
        co_return;
    // The second try holds the controller weakly and does not capture the screen; commandWith()
    // reports a closed pre-start if the controller has gone by the time a PIN is entered.
    const QPointer<OnlinePrestartController> controller = m_controller;
    // Made before the co_await: g++ 12 destroys a capturing lambda made
    // inside one twice.
    std::function<QCoro::Task<>(QString)> again = [controller, command](QString pin) {
        return commandWith(controller, command, std::move(pin));
    };
    co_await withPin(std::move(pinPrompt), std::move(again));
}

QCoro::Task<> OnlinePrestartStatusScreen::withPin(QString prompt,
                                                  std::function<QCoro::Task<>(QString)> command)
{
    // Without a kiosk operator there is nobody to check a PIN for, so no prompt appears and the
    // command is not repeated.
    if (!m_options.kioskOperator)
        co_return;
    co_await askForPlatformPin(this, std::move(command), m_asset, *m_options.kioskOperator,
                               std::move(prompt));
}
