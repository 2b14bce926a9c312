/*
 * Shows what one maintenance rule has raised and has coming up, in a modal dialog whose scrolling
 * content is built anew from the dialog's state. showMaintenanceRuleNotifications opens the dialog
 * and starts load(), which reads the schedule through readResource and stores two lists or an
 * error. render() turns that state, with the filter and the banner, into widgets, so a change of
 * state shows after the next render(). A read that returns late must find the dialog alive, open
 * and on the same generation before it touches a member. closeDialog() pops the route with
 * changed(), which becomes the function's answer.
 */
#include "app/maintenance/service/maintenance_rule_notifications.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/service/maintenance_rule_notification_views_p.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace MaintenanceRuleNotificationsPrivate;

// The strings come by value because the coroutine outlives the call that started it: they have to
// last through the wait for the reply. The repository is a plain pointer, so it must outlive the
// read.
QCoro::Task<MaintenanceValue>
MaintenanceRuleNotificationsPrivate::readResource(MaintenanceResourceRepository *api, QString name,
                                                  QString client, QString id)
{
    // load() gets this pointer from a dynamic_cast, so it is null without a repository and also
    // with one of another kind. The throw happens inside the task, so the caller meets it at its
    // co_await, just like a failed request.
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = std::move(id);
    MaintenanceValue reply = co_await api->resource(name, client, call);
    co_return reply;
}

MaintenanceRuleNotificationsDialog::MaintenanceRuleNotificationsDialog(
    MaintenanceScreenContext screen, MaintenanceRuleNotificationsRequest request, QWidget *parent)
    : QWidget(parent)
    , m_screen(std::move(screen))
    , m_request(std::move(request))
    , m_clientId(m_screen.bootstrap.selectedClientId)
{
    setObjectName(QStringLiteral("maintenance-rule-notifications"));
    setFocusPolicy(Qt::StrongFocus);
    applyMaintenanceTheme(this);
    // The dialog takes 90% of the parent's height but at least 420: a parent 800 high gives 720,
    // one 400 high gives 420 instead of 360. Without a parent the header's default of 760 stands.
    // sizeHint() answers the same figure.
    if (parent)
        m_height = std::max(420, int(parent->height() * 0.9));
    setMaximumSize(1040, m_height);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(
        iconLabel(QStringLiteral("notifications"), maintenanceAccent(this), this, 20));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        maintenanceServiceLabel(QStringLiteral("Service notifications"), this, false, 18, true));
    titles->addWidget(maintenanceServiceLabel(
        QStringLiteral("Every service this rule has raised, and what’s coming up."), this, true));
    header->addLayout(titles, 1);
    m_reloading = new CVProgressIndicator(18, 2, maintenanceAccent(this), this);
    m_reloading->hide();
    header->addWidget(m_reloading);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("maintenance-notifications-refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setIcon(maintenanceIcon(QStringLiteral("refresh"), CV::ink(this)));
    m_refresh->setAutoRaise(true);
    // The task is dropped here, as it is for Retry. load() catches the failures of its read itself
    // and keeps them in m_error, so nobody has to wait for it.
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    header->addWidget(m_refresh);
    auto *close = new QToolButton(this);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(this)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &MaintenanceRuleNotificationsDialog::closeDialog);
    header->addWidget(close);
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tiles and cards are laid out for the viewport's width: a scroll bar
    // that came and went would change it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("maintenance-notifications-footer"));
    footer->setStyleSheet(QStringLiteral("QFrame#maintenance-notifications-footer{border-top:1px "
                                         "solid %1}")
                              .arg(CV::border(this).name()));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 12, 0, 0);
    footerRow->addStretch();
    QPushButton *done
        = textButton(QStringLiteral("Done"), QStringLiteral("maintenance-rule-notifications-close"),
                     footer, true);
    connect(done, &QPushButton::clicked, this, &MaintenanceRuleNotificationsDialog::closeDialog);
    footerRow->addWidget(done);
    column->addWidget(footer);
    // m_loading starts out true, so this pass already draws the spinner before load() is called.
    // It has to come last, as render() uses m_refresh, m_reloading and m_scroll.
    render();
}

// Both lists are replaced together when the reply arrives and keep their old rows until then, so a
// reload goes on showing them. After a failure the old rows are still stored, though addBody()
// draws the error in their place.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::load()
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    // Each read remembers its own number. When a second read starts while the first still runs,
    // m_generation goes from 1 to 2; the first then finds 2 instead of its 1 and leaves without
    // touching the lists, even if its reply comes last.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    render();
    try {
        const MaintenanceValue reply = co_await readResource(
            dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository),
            QStringLiteral("schedule"), m_clientId, m_request.rule.id);
        // self is tested first because the other two tests read members, which are gone when the
        // dialog was destroyed during the wait. m_loading is left alone here: it belongs to the
        // newer read.
        if (!self || !isShowing() || generation != m_generation)
            co_return;
        const MaintenanceValue &item = reply[u"item"];
        m_history = maintenanceNotificationRows(item[u"history"]);
        m_upcoming = maintenanceNotificationRows(item[u"upcoming"]);
        m_loading = false;
    } catch (...) {
        // An outdated read drops its failure too; otherwise it would lay an error over a newer
        // read and end its loading state.
        if (!self || !isShowing() || generation != m_generation)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // An expired session is reported to the screen and also shown here as the message of the
        // failed read.
        if (const auto failure = asMaintenanceException(error);
            failure && failure->sessionExpired() && m_screen.onSessionExpired)
            m_screen.onSessionExpired();
        m_loading = false;
        m_error = maintenanceErrorMessage(error);
    }
    render();
}

// The filter is applied while rendering, to the rows already loaded, so a change of filter needs
// no new read.
void MaintenanceRuleNotificationsDialog::setFilter(MaintenanceNotificationFilter filter)
{
    m_filter = filter;
    render();
}

void MaintenanceRuleNotificationsDialog::closeDialog()
{
    // A second pop would close whatever route lies beneath, so one call goes through. The flag is
    // set before the pop, which also makes reads still under way give up through isShowing().
    if (m_closed)
        return;
    m_closed = true;
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(changed());
}

QSize MaintenanceRuleNotificationsDialog::sizeHint() const
{
    return {1040, m_height};
}

// Escape takes the same way out as the buttons, so the caller still gets changed() as its answer.
// Accepting the event keeps it from travelling on to the parent widget.
void MaintenanceRuleNotificationsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDialog();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A change of height alone needs no new content, since the layout depends on the width.
void MaintenanceRuleNotificationsDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tiles and cards are laid out for the width they were made at.
    if (m_scroll->viewport()->width() != m_renderedWidth)
        render();
}

// Builds a complete new content widget and swaps it in. Anything that must outlast a render has to
// be kept in a member, not in a widget of the content.
void MaintenanceRuleNotificationsDialog::render()
{
    // True while there is nothing to show yet. Then the refresh button stays visible but disabled
    // and the body has the spinner; on a later load, with rows present, the small m_reloading
    // indicator takes the button's place.
    const bool first = m_loading && m_history.isEmpty() && m_upcoming.isEmpty();
    m_refresh->setVisible(!m_loading || first);
    m_refresh->setEnabled(!m_loading);
    m_reloading->setVisible(m_loading && !first);

    // The position is read before the swap and set again after it, or each filter change would
    // throw the reader back to the top. The scroll bar clamps the value when the new content is
    // shorter.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The 4 pixels are the right margin of the column below: a viewport 900 wide leaves 896 for
    // cards. Under 324 the width stays at 320.
    const int width = std::max(320, m_scroll->viewport()->width() - 4);
    // The viewport's own width is kept, not the clamped one, because resizeEvent() compares it
    // with the viewport. At 300 wide, keeping 320 would make the two differ on each resize and
    // render again each time.
    m_renderedWidth = m_scroll->viewport()->width();
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("maintenance-notifications-content"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 8);
    column->setSpacing(14);
    column->addWidget(contextCard(content));
    column->addWidget(tiles(content, width));
    if (m_banner)
        column->addWidget(bannerView(content));
    addBody(column, content, width);
    column->addStretch();
    // The scroll area owns its widget and deletes the previous one here, so pointers into earlier
    // content end at this line.
    m_scroll->setWidget(content);
    maintenanceServiceSeeThrough(m_scroll);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Says which rule and asset the rows below belong to. It is drawn from the request alone, so it
// looks the same while loading and after a failure.
QWidget *MaintenanceRuleNotificationsDialog::contextCard(QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("maintenance-notifications-context"), parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("local_shipping"), maintenanceAccent(parent), frame), 0,
                   Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(maintenanceServiceLabel(m_request.rule.title, frame, false, 15, true));
    QLabel *asset = maintenanceServiceLabel(m_request.assetLabel, frame);
    maintenanceServiceTint(asset, maintenanceAccent(parent));
    lines->addWidget(asset);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    const QColor muted = CV::muted(parent);
    const MaintenanceValue &data = m_request.rule.data;
    const QString type = maintenanceRuleServiceType(text(data[u"type"]));
    pills->addWidget(maintenanceServicePill(type, muted, frame));
    // A rule can have several bases, and each gets its own pill after the service type. The
    // current reading follows if there is one; an empty reading gets no pill.
    for (const MaintenanceValue &basis : maintenanceNotificationRows(data[u"bases"]))
        pills->addWidget(maintenanceServicePill(maintenanceIntervalSummary(basis), muted, frame));
    if (const QString now = maintenanceRuleCurrentReading(m_request.rule); !now.isEmpty())
        pills->addWidget(maintenanceServicePill(now, muted, frame));
    pills->addStretch();
    lines->addLayout(pills);
    row->addLayout(lines, 1);
    return frame;
}

// Needs m_banner to be set, which render() checks before calling.
QWidget *MaintenanceRuleNotificationsDialog::bannerView(QWidget *parent)
{
    const Banner &banner = *m_banner;
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("maintenance-notifications-banner"));
    // The selector names this frame, so the border is not inherited by the labels and buttons
    // inside. QColor::name() leaves out the alpha, hence colourSheet for the tinted background and
    // name() for the solid border.
    frame->setStyleSheet(
        QStringLiteral("QFrame#maintenance-notifications-banner{background:%1;"
                       "border:1px solid %2;border-radius:10px}")
            .arg(colourSheet(CV::withAlpha(banner.colour, 0.10)), banner.colour.name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 8, 8, 8);
    // The colour also tells the kind of banner: kNotificationRed brings the error icon, another
    // colour the check mark. A failure shown in a different red would look like a success.
    const bool error = banner.colour == kNotificationRed;
    auto *icon = new QLabel(frame);
    icon->setPixmap(
        maintenanceIcon(error ? QStringLiteral("error_outline") : QStringLiteral("check_circle"),
                        banner.colour, 18)
            .pixmap(18, 18));
    row->addWidget(icon);
    QLabel *message = maintenanceServiceLabel(banner.message, frame);
    message->setObjectName(QStringLiteral("maintenance-notifications-banner-text"));
    row->addWidget(message, 1);
    if (banner.orderId) {
        QPushButton *open
            = textButton(QStringLiteral("Open work order"),
                         QStringLiteral("maintenance-notifications-banner-order"), frame);
        // The id is copied into the handler, because m_banner may have been replaced or cleared by
        // the time of the click.
        connect(open, &QPushButton::clicked, this, [this, id = *banner.orderId] { openOrder(id); });
        row->addWidget(open);
    }
    auto *dismiss = new QToolButton(frame);
    dismiss->setObjectName(QStringLiteral("maintenance-notifications-banner-dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setIcon(maintenanceIcon(QStringLiteral("close"), CV::ink(parent), 16));
    dismiss->setAutoRaise(true);
    connect(dismiss, &QToolButton::clicked, this, [this] { setBanner(std::nullopt); });
    row->addWidget(dismiss);
    return frame;
}

// The cases are tested in order: first load, then error, then the sections. The spinner needs both
// lists to be empty, so a reload with rows falls through and keeps them on screen.
void MaintenanceRuleNotificationsDialog::addBody(QVBoxLayout *column, QWidget *parent, int width)
{
    if (m_loading && m_history.isEmpty() && m_upcoming.isEmpty()) {
        column->addWidget(maintenanceSpinner(parent), 0, Qt::AlignCenter);
        return;
    }
    if (m_error) {
        auto *line = new QWidget(parent);
        line->setObjectName(QStringLiteral("maintenance-notifications-error"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 12, 0, 12);
        auto *icon = new QLabel(line);
        icon->setPixmap(
            maintenanceIcon(QStringLiteral("error_outline"), kNotificationRed, 18).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(maintenanceServiceLabel(*m_error, line), 1);
        QPushButton *retry = textButton(QStringLiteral("Retry"),
                                        QStringLiteral("maintenance-notifications-retry"), line);
        // load() clears m_error before it renders, so this line vanishes at once and the spinner
        // or the stored rows come back.
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        row->addWidget(retry);
        column->addWidget(line);
        return;
    }
    const bool comingUp = maintenanceShowsComingUp(m_filter);
    if (comingUp) {
        column->addWidget(sectionTitle(QStringLiteral("Coming up"), m_upcoming.size(), parent));
        column->addWidget(m_upcoming.isEmpty() ? emptyNote(
                              QStringLiteral("No services are calculated to come up next."), parent)
                                               : upcomingCards(parent, width));
    }
    // With this filter the body ends after the upcoming cards, without chips or history.
    if (m_filter == Filter::upcoming)
        return;
    if (comingUp)
        column->addSpacing(8);
    auto *chips = new QWidget(parent);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // The two chips behave as one choice: at most one is checked, because each takes its state
    // from m_filter and the whole row is rebuilt after a click.
    for (const Filter filter : {Filter::assigned, Filter::unassigned}) {
        auto *chip = new QPushButton(filter == Filter::assigned ? QStringLiteral("Assigned")
                                                                : QStringLiteral("Not assigned"),
                                     chips);
        chip->setObjectName(QStringLiteral("maintenance-notifications-filter-")
                            + maintenanceNotificationFilterName(filter));
        chip->setCheckable(true);
        chip->setChecked(m_filter == filter);
        const QColor accent = maintenanceAccent(parent);
        chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;"
                                           "padding:3px 10px;color:%2;background:transparent}"
                                           "QPushButton:checked{background:%3;border-color:%4}")
                                .arg(CV::border(parent).name(), CV::ink(parent).name(),
                                     colourSheet(CV::withAlpha(accent, 0.16)), accent.name()));
        // clicked carries the state after the click. Clicking the checked chip therefore sends
        // false and returns to the full list, while clicking the other one moves the filter over.
        connect(chip, &QPushButton::clicked, this,
                [this, filter](bool checked) { setFilter(checked ? filter : Filter::all); });
        chipRow->addWidget(chip);
    }
    const QList<MaintenanceValue> shown = maintenanceShownHistory(m_history, m_filter);
    column->addWidget(sectionTitle(QStringLiteral("History"), shown.size(), parent, chips));
    if (shown.isEmpty()) {
        // The note depends on the unfiltered list, so that a filter without matches is not
        // mistaken for a rule without history.
        column->addWidget(
            emptyNote(m_history.isEmpty()
                          ? QStringLiteral("This rule hasn’t raised any service notifications yet.")
                          : QStringLiteral("No notifications match this filter."),
                      parent));
        return;
    }
    QFrame *list = card(QStringLiteral("maintenance-notifications-history"), parent);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < shown.size(); ++i) {
        // Dividers stand between rows and not around them: three rows get two.
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background:%1;border:none").arg(CV::border(parent).name()));
            rows->addWidget(divider);
        }
        rows->addWidget(historyRow(shown.at(i), list));
    }
    column->addWidget(list);
}

// Runs until the dialog has closed. Without a navigator nothing is shown and the answer is false,
// the same as for a dialog closed without changes.
QCoro::Task<bool> showMaintenanceRuleNotifications(QWidget *context,
                                                   MaintenanceScreenContext screen,
                                                   MaintenanceRuleNotificationsRequest request)
{
    Navigator *navigator = Navigator::of(context ? context : QApplication::activeWindow());
    if (!navigator)
        co_return false;
    // Made under the navigator, so that it reads the theme there, as the
    // route that takes it over does.
    auto *dialog
        = new MaintenanceRuleNotificationsDialog(std::move(screen), std::move(request), navigator);
    DialogOptions options;
    options.barrierDismissible = false;
    options.barrierColor = QColor(0, 0, 0, 115);
    options.routeName = QStringLiteral("maintenance-rule-notifications");
    // The navigator keeps a margin around the dialog. At 900 by 400 the minimum is 820 by 352,
    // although sizeHint() asks for a height of 420; at 1280 by 800 it is the full 1040 by 720.
    dialog->setMinimumSize(std::min(1040, navigator->width() - 80),
                           std::min(dialog->sizeHint().height(), navigator->height() - 48));
    // The task is kept and awaited further down. Awaiting it right here would hold back load()
    // until the dialog had closed.
    QCoro::Task<QVariant> shown = showModalDialog(navigator, dialog, options);
    // Without the focus the dialog would not receive the Escape key.
    dialog->setFocus();
    dialog->load();
    const QVariant changed = co_await std::move(shown);
    // A route that ended without a value gives an invalid QVariant, which reads as false.
    co_return changed.toBool();
}

// Paints the rounded surface itself; the corners outside the radius are left as they are.
void MaintenanceRuleNotificationsDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::surface(this));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
