/*
 * Shows a bar for the current pre-start session under a wrapped page and runs its two actions. Two
 * listeners share the work: the banner follows the session for its texts and buttons, and the
 * shell follows the session and the route observer to tell the banner whether to hide and whether
 * its actions are allowed. Both recompute everything from the current state in a follow() method,
 * so a missed or repeated signal does no lasting harm. The actions are coroutines that may outlast
 * the widgets, which is why weak pointers guard them.
 */
#include "app/prestart/live/current_prestart_app_shell.h"

#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/live/online_prestart_presentation.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/widgets/cv.h"
#include "toolkit/foundation/app_exception.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kNarrow = 440;

QLabel *whiteLabel(int pointSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // Platform texts are plain text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setMinimumSize(64, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; padding: 0 10px; border: none; background: transparent; }"
        "QPushButton:disabled { color: rgba(255, 255, 255, 115); }"));
    return button;
}

// The reference names the asset; a blank one, such as "  ", falls back to the asset's name.
QString titleOf(const OnlinePrestartCurrentSession &session)
{
    return session.assetReference.trimmed().isEmpty() ? session.assetName : session.assetReference;
}

} // namespace

CurrentPrestartBanner::CurrentPrestartBanner(CurrentPrestartSession *session, Action onView,
                                             Action onSignOut, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_onView(std::move(onView))
    , m_onSignOut(std::move(onSignOut))
{
    setObjectName(QStringLiteral("current-prestart-banner"));
    setAccessibleName(QStringLiteral("Current pre-start"));
    m_text = new QWidget(this);
    auto *lines = new QVBoxLayout(m_text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    m_title = whiteLabel(14, true, m_text);
    m_status = whiteLabel(12, false, m_text);
    m_status->setWordWrap(true);
    m_notice = whiteLabel(12, false, m_text);
    m_notice->setWordWrap(true);
    lines->addWidget(m_title);
    lines->addWidget(m_status);
    lines->addWidget(m_notice);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_view = textButton(QStringLiteral("View"), m_buttons);
    m_signOut = textButton(QStringLiteral("Sign out"), m_buttons);
    row->addWidget(m_view);
    row->addWidget(m_signOut);
    // The task that run() returns is dropped here. A QCoro task starts at once and goes on without
    // its handle, so run() has to catch and keep failures itself.
    connect(m_view, &QPushButton::clicked, this, [this] { run(m_onView); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { run(m_onSignOut); });

    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(14, 8, 14, 8);
    m_layout->setHorizontalSpacing(10);
    arrange();
    if (m_session)
        connect(m_session, &CurrentPrestartSession::changed, this, &CurrentPrestartBanner::follow);
    // Needs the labels and buttons made above, and gives the banner its first content and
    // visibility before any signal comes.
    follow();
}

void CurrentPrestartBanner::setSuppressed(bool suppressed)
{
    m_suppressed = suppressed;
    follow();
}

void CurrentPrestartBanner::setActionsEnabled(bool enabled)
{
    m_actionsEnabled = enabled;
    follow();
}

// Brings the whole banner in line with the session and the flags. Whoever changes a flag calls
// this afterwards, as nothing else carries the change to the widgets.
void CurrentPrestartBanner::follow()
{
    const bool shown = m_session && m_session->current();
    // Suppression hides the bar but does not end the update: the texts below stay current for the
    // moment it is shown again.
    setVisible(shown && !m_suppressed);
    if (!shown)
        return;
    const OnlinePrestartCurrentSession &current = *m_session->current();
    const QString title = titleOf(current);
    const std::optional<OnlinePrestartState> &state = m_session->state();
    // A session whose state is not known yet reads as "Signed in"; the other lead needs a state
    // that says signedOut.
    const QString lead = !state || !state->signedOut ? QStringLiteral("Signed in")
                                                     : QStringLiteral("Finishing pre-start");
    m_title->setText(lead + QStringLiteral(": ") + title);
    QString status = currentPrestartBannerStatus(CurrentPrestartBannerInput::of(*m_session));
    // The name goes before the status when the title does not show it already. With reference
    // "EX12" and name "Excavator" the title is "Signed in: EX12" and the status starts with
    // "Excavator". With a blank reference the title is the name, and it is not repeated.
    if (!current.assetName.trimmed().isEmpty() && current.assetName != title)
        status = current.assetName + QStringLiteral(" \u00b7 ") + status;
    m_status->setText(status);
    const std::optional<QString> notice
        = m_session->statusMessage() ? m_session->statusMessage() : m_failure;
    m_notice->setVisible(notice.has_value());
    m_notice->setText(notice.value_or(QString()));
    // Both buttons are off while an action runs. Beyond that each has its own condition from the
    // session, so one can be on while the other is off.
    const bool enabled = m_actionsEnabled && !m_running;
    m_view->setEnabled(enabled && current.canOpen);
    m_signOut->setEnabled(enabled && m_session->canSignOut());
}

void CurrentPrestartBanner::arrange()
{
    // Taking a widget out of the layout gives up its cell and keeps the widget, so both can be
    // placed anew without being rebuilt.
    m_layout->removeWidget(m_text);
    m_layout->removeWidget(m_buttons);
    if (m_narrow) {
        m_layout->addWidget(m_text, 0, 0);
        m_layout->addWidget(m_buttons, 1, 0, Qt::AlignRight);
    } else {
        m_layout->addWidget(m_text, 0, 0);
        m_layout->addWidget(m_buttons, 0, 1, Qt::AlignVCenter);
    }
    // The text column takes the spare width in both forms, which keeps the buttons at the right
    // edge.
    m_layout->setColumnStretch(0, 1);
}

void CurrentPrestartBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 439 px is narrow and 440 is not. The layout is touched when that answer changes, not on each
    // step of a resize.
    const bool narrow = width() < kNarrow;
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    arrange();
}

void CurrentPrestartBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::headerColour(this));
}

// Runs one action at a time. The action is taken by value, so the coroutine holds its own copy
// even if the banner is deleted while it waits.
QCoro::Task<> CurrentPrestartBanner::run(Action action)
{
    if (m_running || !m_actionsEnabled || !action)
        co_return;
    QPointer<CurrentPrestartBanner> self(this);
    // Set before the wait and shown through follow(), so the buttons are off and the old failure
    // is gone while the action runs.
    m_running = true;
    m_failure.reset();
    follow();
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const AppException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The action may have closed the window that holds this banner; no member may be touched
    // before this test.
    if (!self)
        co_return;
    m_running = false;
    // The session's own status message, when it has one, says it better.
    m_failure = failure;
    follow();
}

CurrentPrestartAppShell::CurrentPrestartAppShell(CurrentPrestartSession *session,
                                                 CurrentPrestartRouteObserver *routeObserver,
                                                 CurrentPrestartBanner::Action onView,
                                                 CurrentPrestartBanner::Action onSignOut,
                                                 QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_observer(routeObserver)
    , m_child(child)
{
    // Each action checks again when pressed that it is still allowed.
    const auto guarded = [observer = m_observer](CurrentPrestartBanner::Action action) {
        // The closure holds the observer weakly and asks it at the press, because the enabled
        // state of a button follows a queued signal and can lag behind the routes. A refused
        // action ends as a finished task, which run() treats as success.
        return [observer, action]() -> QCoro::Task<> {
            if (!observer || !observer->actionsAllowed())
                return []() -> QCoro::Task<> { co_return; }();
            return action();
        };
    };
    m_banner = new CurrentPrestartBanner(session, guarded(std::move(onView)),
                                         guarded(std::move(onSignOut)), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The page has the stretch and takes the height that the banner leaves; a hidden banner takes
    // none.
    layout->addWidget(child, 1);
    // Under the page: the window's title band stays the page's own.
    layout->addWidget(m_banner);
    if (m_session)
        connect(m_session, &CurrentPrestartSession::changed, this,
                &CurrentPrestartAppShell::follow);
    if (m_observer)
        connect(m_observer, &CurrentPrestartRouteObserver::changed, this,
                &CurrentPrestartAppShell::follow);
    follow();
}

// Passes the observer's two answers on to the banner. Hiding depends on the asset: a page that
// shows the live status of another asset leaves the banner visible.
void CurrentPrestartAppShell::follow()
{
    const bool current = m_session && m_session->current();
    const bool owned
        = current && m_observer && m_observer->ownsVisibleStatusFor(m_session->current()->assetId);
    m_banner->setSuppressed(owned);
    m_banner->setActionsEnabled(!m_observer || m_observer->actionsAllowed());
    m_banner->setMaximumHeight(qMax(0, int(height() * 0.4)));
}
