/*
 * Shows a small loading card, runs the supplied load routine once the card is on screen, and
 * closes the route around it when the routine completes. The first show schedules the run; the
 * routine gets a guarded pointer to the dialog and a callback that builds the hidden page when
 * asked. A failed run ends in the error text and a button that starts another run. The flags
 * m_loading and m_failed drive this cycle, and refresh() must follow a change of m_failed for the
 * card to show it.
 */
#include "app/workspace/profile_preferences_loader.h"

#include "app/profile/profile_theme_surface.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ProfilePreferencesLoader::ProfilePreferencesLoader(QString title, PageBuilder page, Load load,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_pageBuilder(std::move(page))
    , m_load(std::move(load))
{
    setObjectName(QStringLiteral("profile-preferences-loader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    // The hidden page lives here: loaded, never seen, out of the focus chain.
    m_pageBox = new QWidget(this);
    // The box is placed by hand and never joins the column layout, so it takes no room from the
    // alert.
    m_pageBox->setFixedSize(1, 1);
    m_pageBox->setFocusPolicy(Qt::NoFocus);
    m_pageBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pageBox->move(0, 0);
    m_pageBox->lower();

    m_alert = new QWidget(this);
    auto *alert = new QVBoxLayout(m_alert);
    alert->setContentsMargins(0, 0, 0, 0);
    alert->setSpacing(14);
    auto *heading = CV::heading(this).label(m_title, m_alert);
    heading->setObjectName(QStringLiteral("profile-preferences-title"));
    alert->addWidget(heading);
    auto *content = new QHBoxLayout;
    content->setSpacing(12);
    m_spinner = new CVProgressIndicator(24, 3, CV::accent(this), m_alert);
    m_spinner->setFixedSize(24, 24);
    content->addWidget(m_spinner, 0, Qt::AlignTop);
    m_text = CV::body(this).label(kLoadingText, m_alert);
    m_text->setObjectName(QStringLiteral("profile-preferences-message"));
    m_text->setWordWrap(true);
    content->addWidget(m_text, 1);
    alert->addLayout(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new CVButton(
        QStringLiteral("Cancel"), [this] { close(); }, m_alert);
    cancel->setObjectName(QStringLiteral("profile-preferences-cancel"));
    cancel->setColour(CV::field(this));
    actions->addWidget(cancel);
    auto *retry = new CVButton(
        QStringLiteral("Try again"), [this] { runLoad(); }, m_alert);
    retry->setObjectName(QStringLiteral("profile-preferences-retry"));
    m_retry = retry;
    actions->addWidget(retry);
    alert->addLayout(actions);
    column->addWidget(m_alert);
    // With m_failed still false, this hides the retry button before the first show.
    refresh();
}

void ProfilePreferencesLoader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, so the flag keeps a later show from
    // starting another run.
    if (m_started)
        return;
    m_started = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { runLoad(); });
}

void ProfilePreferencesLoader::setAlertVisible(bool visible)
{
    m_alert->setVisible(visible);
    // The card goes with its alert: the picker stands alone over the page.
    if (auto *surface = qobject_cast<ProfileThemeSurface *>(parentWidget()))
        surface->setPainted(visible);
}

void ProfilePreferencesLoader::close()
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        auto *route = qobject_cast<Route *>(widget);
        if (!route)
            continue;
        // Only the current route is popped: pop() acts on the top of the navigator, so calling it
        // from below would close another screen. The walk ends at the nearest Route either way.
        if (route->navigator() && route->isCurrent())
            route->navigator()->pop();
        return;
    }
}

void ProfilePreferencesLoader::showPage()
{
    if (m_pageShown || !m_pageBuilder)
        return;
    // Set before the builder runs, so repeated requests, also those of a retry, build no second
    // page even when the builder returned null.
    m_pageShown = true;
    m_page = m_pageBuilder(m_pageBox);
    if (m_page) {
        m_page->setGeometry(0, 0, 1, 1);
        m_page->setFocusPolicy(Qt::NoFocus);
        m_page->show();
    }
}

QCoro::Task<> ProfilePreferencesLoader::runLoad()
{
    if (m_loading)
        co_return;
    // The dialog can be destroyed while the routine is suspended; after the await, members are
    // reached through this pointer only once it has been checked.
    QPointer<ProfilePreferencesLoader> self(this);
    m_loading = true;
    m_failed = false;
    refresh();
    bool failed = false;
    try {
        QCoro::Task<> loading = m_load(self, [self] {
            if (self)
                self->showPage();
        });
        co_await std::move(loading);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    self->m_loading = false;
    if (!failed) {
        self->close();
        co_return;
    }
    self->m_failed = true;
    // The routine may have hidden the alert during its run, and the failure text and retry button
    // are inside it.
    self->setAlertVisible(true);
    self->refresh();
}

void ProfilePreferencesLoader::refresh()
{
    m_text->setText(m_failed ? kFailedText : kLoadingText);
    m_spinner->setVisible(!m_failed);
    m_retry->setVisible(m_failed);
}
