#include "app/maintenance/service/maintenance_rule_notifications.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/service/maintenance_service_actions.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Filter = MaintenanceNotificationFilter;

QString text(const MaintenanceValue &value)
{
    return maintenanceText(value);
}

QString colourSheet(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

// A bordered card of the theme, named for its role.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;"
                                        "border-radius:12px}")
                             .arg(name, CV::cardColour(parent).name(), CV::border(parent).name()));
    return frame;
}

QLabel *iconLabel(const QString &icon, const QColor &colour, QWidget *parent, int size = 18)
{
    auto *label = new QLabel(parent);
    label->setPixmap(maintenanceIcon(icon, colour, size).pixmap(size, size));
    label->setFixedSize(size + 12, size + 12);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px")
                             .arg(colourSheet(CV::withAlpha(colour, 0.12)))
                             .arg((size + 12) / 2));
    return label;
}

QString kindIcon(const QString &kind)
{
    if (kind == u"km")
        return QStringLiteral("speed");
    if (kind == u"time")
        return QStringLiteral("calendar_today");
    return QStringLiteral("schedule");
}

QPushButton *textButton(const QString &label, const QString &name, QWidget *parent,
                        bool filled = false)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setStyleSheet(maintenanceButtonSheet(parent, filled));
    return button;
}

// The empty note of a section.
QWidget *emptyNote(const QString &message, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("maintenance-notifications-empty"));
    box->setStyleSheet(QStringLiteral("QFrame#maintenance-notifications-empty{background:%1;"
                                      "border-radius:12px}")
                           .arg(CV::field(parent).name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 18, 16, 18);
    row->addStretch();
    auto *bell = new QLabel(box);
    bell->setPixmap(maintenanceIcon(QStringLiteral("notifications_none"), CV::muted(parent), 18)
                        .pixmap(18, 18));
    row->addWidget(bell);
    QLabel *label = maintenanceServiceLabel(message, box, true);
    label->setWordWrap(false);
    row->addWidget(label);
    row->addStretch();
    return box;
}

QWidget *sectionTitle(const QString &title, qsizetype count, QWidget *parent,
                      QWidget *trailing = nullptr)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(maintenanceServiceLabel(title, row, false, 15, true));
    layout->addWidget(maintenanceServicePill(QString::number(count), CV::muted(parent), row));
    layout->addStretch();
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// The columns of `count` cards per row in `width`, and the width of each.
int columnWidth(int width, int columns)
{
    return (width - (columns * 10 - 10)) / columns;
}

QCoro::Task<MaintenanceValue> readSchedule(MaintenanceResourceRepository *api, QString client,
                                           QString ruleId)
{
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = std::move(ruleId);
    MaintenanceValue reply = co_await api->resource(QStringLiteral("schedule"), client, call);
    co_return reply;
}

// The notes are written only over the text the user started from.
QCoro::Task<void> saveNotes(MaintenanceRepository *repository, QString base, QString client,
                            QString id, QString notes)
{
    if (!repository)
        throw MaintenanceException(maintenanceFallbackMessage());
    const MaintenanceRecord fresh
        = co_await repository->detail(MaintenanceSection::service, id, client);
    if (text(fresh.data[u"notes"]) != base)
        throw MaintenanceException(QStringLiteral("This notification changed elsewhere."),
                                   {.conflict = true});
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("notes"), notes}});
    co_await repository->mutate(MaintenanceSection::service, QStringLiteral("save"), client, data,
                                fresh.id, fresh.revision);
}

QCoro::Task<MaintenanceValue> readContacts(MaintenanceResourceRepository *api, QString client,
                                           QString id)
{
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = std::move(id);
    MaintenanceValue reply
        = co_await api->resource(QStringLiteral("service_technicians"), client, call);
    co_return reply;
}

int noteRoom(const MaintenanceValue &row)
{
    return maintenanceServiceNoteRoom(row[u"notes"]);
}

bool completesInOrder(const MaintenanceValue &row)
{
    return !text(row[u"work_order_id"]).isEmpty() || row[u"requires_checklist"].isTrue();
}

bool allows(const MaintenanceValue &row, QStringView action)
{
    for (const MaintenanceValue &each : row[u"actions"].items())
        if (text(each) == action)
            return true;
    return false;
}

} // namespace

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
    render();
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::load()
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    render();
    try {
        const MaintenanceValue reply = co_await readSchedule(
            dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository), m_clientId,
            m_request.rule.id);
        if (!self || !isShowing() || generation != m_generation)
            co_return;
        const MaintenanceValue &item = reply[u"item"];
        m_history = maintenanceNotificationRows(item[u"history"]);
        m_upcoming = maintenanceNotificationRows(item[u"upcoming"]);
        m_loading = false;
    } catch (...) {
        if (!self || !isShowing() || generation != m_generation)
            co_return;
        const std::exception_ptr error = std::current_exception();
        if (const auto failure = asMaintenanceException(error);
            failure && failure->sessionExpired() && m_screen.onSessionExpired)
            m_screen.onSessionExpired();
        m_loading = false;
        m_error = maintenanceErrorMessage(error);
    }
    render();
}

void MaintenanceRuleNotificationsDialog::setFilter(MaintenanceNotificationFilter filter)
{
    m_filter = filter;
    render();
}

void MaintenanceRuleNotificationsDialog::closeDialog()
{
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

void MaintenanceRuleNotificationsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDialog();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MaintenanceRuleNotificationsDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tiles and cards are laid out for the width they were made at.
    if (m_scroll->viewport()->width() != m_renderedWidth)
        render();
}

void MaintenanceRuleNotificationsDialog::render()
{
    const bool first = m_loading && m_history.isEmpty() && m_upcoming.isEmpty();
    m_refresh->setVisible(!m_loading || first);
    m_refresh->setEnabled(!m_loading);
    m_reloading->setVisible(m_loading && !first);

    const int scrolled = m_scroll->verticalScrollBar()->value();
    const int width = std::max(320, m_scroll->viewport()->width() - 4);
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
    m_scroll->setWidget(content);
    maintenanceServiceSeeThrough(m_scroll);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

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
    for (const MaintenanceValue &basis : maintenanceNotificationRows(data[u"bases"]))
        pills->addWidget(maintenanceServicePill(maintenanceIntervalSummary(basis), muted, frame));
    if (const QString now = maintenanceRuleCurrentReading(m_request.rule); !now.isEmpty())
        pills->addWidget(maintenanceServicePill(now, muted, frame));
    pills->addStretch();
    lines->addLayout(pills);
    row->addLayout(lines, 1);
    return frame;
}

QWidget *MaintenanceRuleNotificationsDialog::tiles(QWidget *parent, int width)
{
    struct Tile
    {
        const char *key;
        QString label;
        qsizetype count;
        QColor colour;
        Filter filter;
        const char *icon;
    };
    const MaintenanceNotificationCounts counts
        = maintenanceNotificationCounts(m_history, m_upcoming);
    const QList<Tile> all {
        {"total", QStringLiteral("All notifications"), counts.total, kNotificationBlue, Filter::all,
         "notifications"},
        {"outstanding", QStringLiteral("Outstanding"), counts.outstanding, kNotificationOrange,
         Filter::incomplete, "priority_high"},
        {"completed", QStringLiteral("Completed"), counts.completed, kNotificationGreen,
         Filter::completed, "check"},
        {"upcoming", QStringLiteral("Coming up"), counts.upcoming, kNotificationIndigo,
         Filter::upcoming, "event"},
    };
    const bool first = m_loading && m_history.isEmpty() && m_upcoming.isEmpty();
    const int columns = width >= 680 ? 4 : 2;
    const int tileWidth = columnWidth(width, columns);
    const Filter highlighted = maintenanceHighlightedTile(m_filter);
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < all.size(); ++i) {
        const Tile &tile = all.at(i);
        auto *button = new QPushButton(grid);
        const QString name
            = QStringLiteral("maintenance-notifications-stat-") + QString::fromLatin1(tile.key);
        button->setObjectName(name);
        button->setFixedWidth(tileWidth);
        button->setMinimumHeight(64);
        const bool on = tile.filter == highlighted;
        button->setStyleSheet(
            QStringLiteral("QPushButton#%1{background:%2;border:%3px solid %4;border-radius:12px;"
                           "text-align:left;padding:8px 12px}")
                .arg(name,
                     on ? colourSheet(CV::withAlpha(tile.colour, 0.08))
                        : CV::cardColour(parent).name())
                .arg(on ? 1.5 : 1)
                .arg(on ? tile.colour.name() : CV::border(parent).name()));
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(10, 8, 10, 8);
        inside->addWidget(iconLabel(QString::fromLatin1(tile.icon), tile.colour, button, 16));
        auto *words = new QVBoxLayout;
        words->setSpacing(0);
        QLabel *count = maintenanceServiceLabel(
            first ? QStringLiteral("–") : QString::number(tile.count), button, false, 20, true);
        count->setObjectName(name + QStringLiteral("-count"));
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(count);
        QLabel *label = maintenanceServiceLabel(tile.label, button, true, 12);
        label->setWordWrap(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(label);
        inside->addLayout(words, 1);
        connect(button, &QPushButton::clicked, this,
                [this, filter = tile.filter] { setFilter(filter); });
        layout->addWidget(button, i / columns, i % columns);
    }
    return grid;
}

QWidget *MaintenanceRuleNotificationsDialog::bannerView(QWidget *parent)
{
    const Banner &banner = *m_banner;
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("maintenance-notifications-banner"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#maintenance-notifications-banner{background:%1;"
                       "border:1px solid %2;border-radius:10px}")
            .arg(colourSheet(CV::withAlpha(banner.colour, 0.10)), banner.colour.name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 8, 8, 8);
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
    if (m_filter == Filter::upcoming)
        return;
    if (comingUp)
        column->addSpacing(8);
    auto *chips = new QWidget(parent);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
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
        connect(chip, &QPushButton::clicked, this,
                [this, filter](bool checked) { setFilter(checked ? filter : Filter::all); });
        chipRow->addWidget(chip);
    }
    const QList<MaintenanceValue> shown = maintenanceShownHistory(m_history, m_filter);
    column->addWidget(sectionTitle(QStringLiteral("History"), shown.size(), parent, chips));
    if (shown.isEmpty()) {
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

QWidget *MaintenanceRuleNotificationsDialog::upcomingCards(QWidget *parent, int width)
{
    const int columns = width >= 840 ? 3 : width >= 540 ? 2 : 1;
    const int cardWidth = columnWidth(width, columns);
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int i = 0; i < m_upcoming.size(); ++i) {
        QWidget *made = upcomingCard(m_upcoming.at(i), grid);
        made->setFixedWidth(cardWidth);
        layout->addWidget(made, i / columns, i % columns);
    }
    return grid;
}

QWidget *MaintenanceRuleNotificationsDialog::upcomingCard(const MaintenanceValue &point,
                                                          QWidget *parent)
{
    const MaintenanceNotificationRow row {point, true};
    const MaintenanceTintedText remaining = maintenanceNotificationRemaining(row);
    QFrame *frame = card(row.key(), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel(kindIcon(row.kind()), remaining.colour, frame, 16));
    const QString label = maintenanceNotificationTidy(text(point[u"interval_label"]));
    QLabel *title = maintenanceServiceLabel(
        label.isEmpty() ? QStringLiteral("Upcoming service") : label, frame, false, 14, true);
    title->setWordWrap(false);
    title->setObjectName(row.key() + QStringLiteral("-title"));
    top->addWidget(title, 1);
    column->addLayout(top);
    column->addWidget(
        maintenanceServiceLabel(QStringLiteral("Due at ") + row.notifyText(), frame, true));
    auto *bottom = new QHBoxLayout;
    if (!remaining.text.isEmpty())
        bottom->addWidget(maintenanceServicePill(remaining.text, remaining.colour, frame));
    bottom->addStretch();
    const QString intervalId = text(point[u"interval_id"]);
    if (maintenanceOffersCompleteEarly(point, m_request.rule) && m_request.completeEarly) {
        auto *button = new QPushButton(QStringLiteral("Complete early"), frame);
        button->setObjectName(QStringLiteral("maintenance-notification-complete-") + intervalId);
        button->setIcon(maintenanceIcon(QStringLiteral("task_alt"), kNotificationGreen, 16));
        button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;"
                                             "border-radius:8px;padding:3px 10px;"
                                             "background:transparent}")
                                  .arg(kNotificationGreen.name()));
        connect(button, &QPushButton::clicked, this,
                [this, intervalId] { completeEarly(intervalId); });
        bottom->addWidget(button);
    }
    column->addLayout(bottom);
    return frame;
}

QWidget *MaintenanceRuleNotificationsDialog::historyRow(const MaintenanceValue &value,
                                                        QWidget *parent)
{
    const MaintenanceNotificationRow row {value, false};
    auto *widget = new QWidget(parent);
    widget->setObjectName(row.key());
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(14, 10, 8, 10);
    const MaintenanceTintedText status = maintenanceNotificationStatus(row);
    const QString icon = row.cleared()                ? QStringLiteral("check")
        : !text(value[u"assigned_to_name"]).isEmpty() ? QStringLiteral("person")
                                                      : QStringLiteral("priority_high");
    layout->addWidget(iconLabel(icon, status.colour, widget, 16), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto *head = new QHBoxLayout;
    QLabel *statusText = maintenanceServiceLabel(status.text, widget, false, 14, true);
    statusText->setWordWrap(false);
    maintenanceServiceTint(statusText, status.colour);
    head->addWidget(statusText);
    if (!row.cleared())
        if (const MaintenanceTintedText remaining = maintenanceNotificationRemaining(row);
            !remaining.text.isEmpty())
            head->addWidget(maintenanceServicePill(remaining.text, remaining.colour, widget));
    head->addStretch();
    lines->addLayout(head);
    lines->addWidget(maintenanceServiceLabel(maintenanceNotificationDetail(row), widget, true));
    lines->addWidget(maintenanceServiceLabel(
        maintenanceNotificationTime(row, QDateTime::currentDateTime()), widget, true, 12));
    const QString orderId = text(value[u"work_order_id"]);
    const QString notes = text(value[u"notes"]);
    if (!orderId.isEmpty() || !notes.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        if (!orderId.isEmpty()) {
            const QString label = text(value[u"work_order_label"]);
            auto *chip
                = new QPushButton(label.isEmpty() ? QStringLiteral("Work order") : label, widget);
            chip->setObjectName(QStringLiteral("maintenance-notification-order-") + row.id());
            chip->setToolTip(QStringLiteral("Open work order"));
            chip->setIcon(
                maintenanceIcon(QStringLiteral("assignment"), maintenanceAccent(parent), 14));
            chip->setStyleSheet(
                QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                               "border-radius:9px;padding:2px 8px;"
                               "font-weight:600}")
                    .arg(maintenanceAccent(parent).name(),
                         colourSheet(CV::withAlpha(maintenanceAccent(parent), 0.10))));
            connect(chip, &QPushButton::clicked, this, [this, orderId] { openOrder(orderId); });
            chips->addWidget(chip);
        }
        const bool hasTechnicians = !m_screen.bootstrap.technicians.isEmpty();
        if (text(value[u"assigned_to_name"]).isEmpty()
            && maintenanceNotificationCanAssign(value, hasTechnicians)
            && !m_busy.contains(row.id())) {
            auto *pill = new QPushButton(QStringLiteral("Assign technician"), widget);
            pill->setObjectName(QStringLiteral("maintenance-notification-assign-") + row.id());
            pill->setIcon(maintenanceIcon(QStringLiteral("person_add"), kNotificationPurple, 14));
            pill->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;"
                                               "border-radius:9px;padding:2px 8px;"
                                               "font-weight:600}")
                                    .arg(kNotificationPurple.name(),
                                         colourSheet(CV::withAlpha(kNotificationPurple, 0.10))));
            connect(pill, &QPushButton::clicked, this, [this, value] { assign(value); });
            chips->addWidget(pill);
        }
        if (!notes.isEmpty()) {
            QString oneLine = notes;
            oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
            QLabel *pill = maintenanceServicePill(oneLine, CV::muted(parent), widget, 360);
            pill->setObjectName(QStringLiteral("maintenance-notification-notes-") + row.id());
            pill->setToolTip(notes);
            chips->addWidget(pill);
        }
        chips->addStretch();
        lines->addLayout(chips);
    }
    layout->addLayout(lines, 1);
    if (QWidget *menu = actionsMenu(value, widget))
        layout->addWidget(menu, 0, Qt::AlignTop);
    return widget;
}

QWidget *MaintenanceRuleNotificationsDialog::actionsMenu(const MaintenanceValue &value,
                                                         QWidget *parent)
{
    const QString id = text(value[u"id"]);
    if (m_busy.contains(id)) {
        auto *mark = new CVProgressIndicator(18, 2, maintenanceAccent(parent), parent);
        mark->setObjectName(QStringLiteral("maintenance-notification-busy-") + id);
        return mark;
    }
    const QList<MaintenanceNotificationEntry> entries = maintenanceNotificationMenu(
        value, !m_screen.bootstrap.technicians.isEmpty(), m_request.offersBooking);
    if (entries.isEmpty())
        return nullptr;
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("maintenance-notification-menu-") + id);
    button->setToolTip(QStringLiteral("Notification actions"));
    button->setIcon(maintenanceIcon(QStringLiteral("more_vert"), CV::muted(parent)));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none}"));
    auto *menu = new QMenu(button);
    menu->setMinimumWidth(250);
    menu->setMaximumWidth(300);
    for (const MaintenanceNotificationEntry &entry : entries) {
        QAction *action = menu->addAction(
            entry.subtitle.isEmpty() ? entry.label : entry.label + u'\n' + entry.subtitle);
        action->setObjectName(QStringLiteral("maintenance-notification-action-") + entry.value);
        // Queued: the menu closes before the action opens its dialogs.
        connect(
            action, &QAction::triggered, this,
            [this, value, chosen = entry.value] { choose(value, chosen); }, Qt::QueuedConnection);
    }
    button->setMenu(menu);
    return button;
}

void MaintenanceRuleNotificationsDialog::choose(const MaintenanceValue &row, const QString &value)
{
    if (!isShowing())
        return;
    if (value == u"order")
        openOrder(text(row[u"work_order_id"]));
    else if (value == u"clear")
        markComplete(row);
    else if (value == u"notes")
        editNotes(row);
    else if (value == u"assign")
        assign(row);
    else if (value == u"book")
        book(row);
    else if (value == u"delete")
        remove(row);
    else
        act(row, value, MaintenanceValue::map({}));
}

void MaintenanceRuleNotificationsDialog::setBanner(std::optional<Banner> banner)
{
    m_banner = std::move(banner);
    render();
}

void MaintenanceRuleNotificationsDialog::failed(std::exception_ptr error)
{
    if (const auto failure = asMaintenanceException(error);
        failure && failure->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    setBanner(Banner {maintenanceErrorMessage(error), kNotificationRed, std::nullopt});
}

QCoro::Task<MaintenanceValue> MaintenanceRuleNotificationsDialog::send(MaintenanceValue row,
                                                                       QString action,
                                                                       MaintenanceValue data)
{
    const MaintenanceValue &revision = row[u"revision"];
    if (!revision.isNull() && !revision.isText())
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance revision."));
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.action = std::move(action);
    call.data = std::move(data);
    call.id = text(row[u"id"]);
    if (revision.isText())
        call.revision = revision.toText();
    ++m_writes;
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    std::exception_ptr failure;
    MaintenanceValue reply;
    try {
        reply = co_await api->resource(QStringLiteral("service_history"), m_clientId, call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        --m_writes;
    if (failure)
        std::rethrow_exception(failure);
    co_return reply;
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::writeNotes(QString id, QString notes,
                                                                 QString base)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    ++m_writes;
    std::exception_ptr failure;
    try {
        co_await saveNotes(m_screen.repository, base, m_clientId, id, notes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        --m_writes;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::acted(MaintenanceValue result)
{
    m_changed = true;
    const QString message = text(result[u"message"]);
    setBanner(Banner {message.isEmpty() ? QStringLiteral("Service notification updated.") : message,
                      kNotificationGreen, maintenanceOrderToOpen(result)});
    co_await load();
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::actedOn(QString id, MaintenanceValue result)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    m_busy.insert(id);
    render();
    std::exception_ptr failure;
    try {
        co_await acted(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && isShowing()) {
        m_busy.remove(id);
        render();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::act(MaintenanceValue row, QString action,
                                                          MaintenanceValue data)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    m_busy.insert(id);
    setBanner(std::nullopt);
    try {
        const MaintenanceValue reply = co_await send(row, action, data);
        if (!self || !isShowing())
            co_return;
        co_await acted(reply);
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
    if (self && isShowing()) {
        m_busy.remove(id);
        render();
    }
}

std::optional<MaintenanceValue>
MaintenanceRuleNotificationsDialog::historyRowWith(const QString &id) const
{
    for (const MaintenanceValue &row : m_history)
        if (text(row[u"id"]) == id)
            return row;
    return std::nullopt;
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::markComplete(MaintenanceValue row)
{
    if (completesInOrder(row)) {
        const MaintenanceValue nothing = MaintenanceValue::map({});
        co_await act(row, QStringLiteral("clear"), nothing);
        co_return;
    }
    const int room = noteRoom(row);
    if (room < 1) {
        setBanner(Banner {QStringLiteral("This notification’s notes leave no room for service "
                                         "notes. Shorten them with Edit notes first."),
                          kNotificationRed, std::nullopt});
        co_return;
    }
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    auto target = std::make_shared<MaintenanceValue>(row);
    MaintenanceMarkCompleteRequest request;
    request.room = room;
    request.hasNotes = !text(row[u"notes"]).isEmpty();
    request.save = [self, target](QString notes) -> QCoro::Task<MaintenanceValue> {
        if (!self)
            throw MaintenanceException(maintenanceFallbackMessage());
        if (self->isShowing())
            self->setBanner(std::nullopt);
        return self->send(*target, QStringLiteral("clear"),
                          MaintenanceValue::map({{QStringLiteral("notes"), notes}}));
    };
    request.conflict =
        [self, target,
         id](std::exception_ptr error) -> QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>> {
        return
            [](QPointer<MaintenanceRuleNotificationsDialog> dialog,
               std::shared_ptr<MaintenanceValue> kept, QString rowId,
               std::exception_ptr why) -> QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>> {
                if (!dialog || !dialog->isShowing())
                    co_return std::nullopt;
                co_await dialog->load();
                if (!dialog || !dialog->isShowing())
                    co_return std::nullopt;
                if (dialog->m_error)
                    throw MaintenanceException(*dialog->m_error);
                const std::optional<MaintenanceValue> fresh = dialog->historyRowWith(rowId);
                if (fresh && allows(*fresh, u"clear") && !completesInOrder(*fresh)
                    && noteRoom(*fresh) >= 1) {
                    *kept = *fresh;
                    co_return MaintenanceMarkCompleteRetry {!text((*fresh)[u"notes"]).isEmpty(),
                                                            noteRoom(*fresh)};
                }
                dialog->setBanner(
                    Banner {maintenanceErrorMessage(why), kNotificationRed, std::nullopt});
                co_return std::nullopt;
            }(self, target, id, std::move(error));
    };
    const std::optional<MaintenanceValue> result
        = co_await showMaintenanceMarkComplete(this, m_screen, std::move(request));
    if (!result || !self || !isShowing())
        co_return;
    try {
        co_await actedOn(id, *result);
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::editNotes(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    MaintenanceEditNotesRequest request;
    request.notes = text(row[u"notes"]);
    request.save = [self, id](QString notes, QString base) -> QCoro::Task<void> {
        if (!self)
            throw MaintenanceException(maintenanceFallbackMessage());
        if (self->isShowing())
            self->setBanner(std::nullopt);
        return self->writeNotes(id, std::move(notes), std::move(base));
    };
    request.conflict = [self, id](std::exception_ptr error) -> QCoro::Task<std::optional<QString>> {
        return [](QPointer<MaintenanceRuleNotificationsDialog> dialog, QString rowId,
                  std::exception_ptr why) -> QCoro::Task<std::optional<QString>> {
            if (!dialog || !dialog->isShowing())
                co_return std::nullopt;
            co_await dialog->load();
            if (!dialog || !dialog->isShowing())
                co_return std::nullopt;
            if (dialog->m_error)
                throw MaintenanceException(*dialog->m_error);
            const std::optional<MaintenanceValue> fresh = dialog->historyRowWith(rowId);
            if (fresh && !(*fresh)[u"actions"].items().empty())
                co_return text((*fresh)[u"notes"]);
            dialog->setBanner(
                Banner {maintenanceErrorMessage(why), kNotificationRed, std::nullopt});
            co_return std::nullopt;
        }(self, id, std::move(error));
    };
    const bool saved = co_await showMaintenanceEditNotes(this, m_screen, std::move(request));
    if (!saved || !self || !isShowing())
        co_return;
    const MaintenanceValue result
        = MaintenanceValue::map({{QStringLiteral("message"), QStringLiteral("Notes saved.")}});
    try {
        co_await actedOn(id, result);
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::remove(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    const bool yes = co_await confirmMaintenanceNotificationDelete(this, id);
    if (!yes || !self || !isShowing())
        co_return;
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("confirm"), id}});
    co_await act(row, QStringLiteral("delete"), data);
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::book(MaintenanceValue row)
{
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    MaintenanceBookServiceRequest request;
    request.title = QStringLiteral("Service booking: ") + m_request.rule.title
        + QStringLiteral(" – ") + m_request.assetLabel;
    request.loadTechnicians = [api, client = m_clientId, id = text(row[u"id"])] {
        return readContacts(api, client, id);
    };
    co_await showMaintenanceBook(this, m_screen, std::move(request));
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::assign(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    const QString orderId = text(row[u"work_order_id"]);
    const std::optional<MaintenanceChoice> chosen = co_await showMaintenanceAssign(
        this, m_screen.bootstrap.technicians, text(row[u"assigned_to"]));
    if (!chosen || !self || !isShowing())
        co_return;
    m_busy.insert(id);
    setBanner(std::nullopt);
    MaintenanceRepository *repository = m_screen.repository;
    try {
        if (!repository)
            throw MaintenanceException(maintenanceFallbackMessage());
        const MaintenanceRecord order
            = co_await repository->detail(MaintenanceSection::orders, orderId, m_clientId);
        if (!order.hasAction(u"save"))
            throw MaintenanceException(
                QStringLiteral("This work order can no longer be reassigned."));
        ++m_writes;
        std::exception_ptr failure;
        try {
            const MaintenanceValue data
                = MaintenanceValue::map({{QStringLiteral("assigned_to"), chosen->id}});
            co_await repository->mutate(MaintenanceSection::orders, QStringLiteral("save"),
                                        m_clientId, data, orderId, order.revision);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            --m_writes;
        if (failure)
            std::rethrow_exception(failure);
        if (!self || !isShowing())
            co_return;
        m_changed = true;
        setBanner(Banner {QStringLiteral("Assigned to ") + chosen->label
                              + QStringLiteral(". They’ve been emailed a link to the work order."),
                          kNotificationGreen, std::nullopt});
        co_await load();
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
    if (self && isShowing()) {
        m_busy.remove(id);
        render();
    }
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::completeEarly(QString intervalId)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const bool recorded = co_await m_request.completeEarly(intervalId);
    if (!recorded || !self || !isShowing())
        co_return;
    m_changed = true;
    setBanner(Banner {QStringLiteral("Service recorded as completed."), kNotificationGreen,
                      std::nullopt});
    co_await load();
}

void MaintenanceRuleNotificationsDialog::openOrder(const QString &orderId)
{
    if (!isShowing())
        return;
    // Only a record of the workspace can be opened; anything else reloads.
    if (!isMaintenanceId(orderId)) {
        load();
        return;
    }
    closeDialog();
    if (m_request.openOrder)
        m_request.openOrder(orderId);
}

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
    dialog->setMinimumSize(std::min(1040, navigator->width() - 80),
                           std::min(dialog->sizeHint().height(), navigator->height() - 48));
    QCoro::Task<QVariant> shown = showModalDialog(navigator, dialog, options);
    dialog->setFocus();
    dialog->load();
    const QVariant changed = co_await std::move(shown);
    co_return changed.toBool();
}

void MaintenanceRuleNotificationsDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::surface(this));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
