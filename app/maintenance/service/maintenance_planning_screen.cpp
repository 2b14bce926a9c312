/*
 * Shows the service planning page: a chip per planning tool, a list of rows, the detail of the
 * selected one and the buttons that open the editor. Input handlers change the shared state
 * (`m_tool`, `m_rows`, `m_selected`, `m_cursor`, the loading flags) and `render()` rebuilds the
 * body from it, so nothing in the body is updated in place. `load()` and `select()` are coroutines
 * that read through `readResource()`; a generation counter for each lets a late reply see that it
 * is outdated. `load()` selects again after a reload, and `edit()` reloads after a write or leaves
 * with a work order id. `showMaintenancePlanning()` pushes the page as a route and returns that
 * id.
 */
#include "app/maintenance/service/maintenance_planning_screen.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_planning_editor.h"
#include "app/maintenance/service/maintenance_planning_rows.h"
#include "app/maintenance/service/maintenance_rule_notification_rows.h"
#include "app/maintenance/service/maintenance_service_pills.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// Body width, in pixels, from which list and detail stand side by side; below it one replaces the
// other. `render()` and `resizeEvent()` must test the same limit, or a resize would miss a change
// of layout.
constexpr int kTwoPanes = 900;

// The parameters are taken by value so that they live in the coroutine frame; references could
// dangle once the read is suspended.
QCoro::Task<MaintenanceValue> readResource(MaintenanceResourceRepository *api, QString tool,
                                           QString client, MaintenanceResourceCall call)
{
    // Callers pass the result of a `dynamic_cast`, which is null when the repository has no
    // resource interface. As this is a coroutine, the exception surfaces at the caller's
    // `co_await`, inside its `try`, and ends up in the banner like a failed read.
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceValue reply = co_await api->resource(tool, client, call);
    co_return reply;
}

// `parent` also supplies the colours, so it has to be the widget the button will sit in. An empty
// `icon` gives a button with text only.
QPushButton *styledButton(const QString &label, const QString &name, QWidget *parent, bool filled,
                          const QString &icon = {})
{
    auto *made = new QPushButton(label, parent);
    made->setObjectName(name);
    made->setStyleSheet(maintenanceButtonSheet(parent, filled));
    if (!icon.isEmpty())
        made->setIcon(
            maintenanceIcon(icon, filled ? CV::onColour(CV::brand()) : CV::ink(parent), 16));
    return made;
}

QFrame *cardFrame(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector names this one frame. A bare `QFrame` rule would also match the labels inside
    // the card, since `QLabel` derives from `QFrame`, and draw a border round each of them.
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;"
                                        "border-radius:10px}")
                             .arg(name, CV::cardColour(parent).name(), CV::border(parent).name()));
    return frame;
}

QWidget *heading(const QString &title, QWidget *parent)
{
    return maintenanceServiceLabel(title, parent, false, 15, true);
}

} // namespace

MaintenancePlanningScreen::MaintenancePlanningScreen(MaintenanceScreenContext screen,
                                                     MaintenanceToolRequest request,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_screen(std::move(screen))
    , m_tool(maintenancePlanningStartTool(request.resource))
{
    setObjectName(QStringLiteral("maintenance-planning"));
    applyMaintenanceTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("maintenance-planning-back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(this)));
    back->setAutoRaise(true);
    // Leaving by the arrow reports no work order, which the caller of `showMaintenancePlanning()`
    // receives as an empty optional.
    connect(back, &QToolButton::clicked, this, [this] { Q_EMIT finished(std::nullopt); });
    bar->addWidget(back);
    bar->addWidget(
        maintenanceServiceLabel(QStringLiteral("Service planning"), this, false, 20, true), 1);
    column->addLayout(bar);

    // The chips sit in a widget of their own because `renderTools()` finds them again as the push
    // buttons below `m_chips`. Another push button added here would be treated as a chip.
    m_chips = new QWidget(this);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const MaintenancePlanningTool &tool : maintenancePlanningTools()) {
        if (!offers(tool.key))
            continue;
        auto *chip = new QPushButton(tool.label, m_chips);
        // The name must end in the tool's key: `renderTools()` decides by that ending which chip
        // is checked.
        chip->setObjectName(QStringLiteral("maintenance-planning-tool-") + tool.key);
        chip->setCheckable(true);
        const QColor accent = maintenanceAccent(this);
        chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;"
                                           "padding:5px 12px;color:%2;background:transparent}"
                                           "QPushButton:checked{background:%3;border-color:%4}")
                                .arg(CV::border(this).name(), CV::ink(this).name(),
                                     CV::withAlpha(accent, 0.18).name(QColor::HexArgb),
                                     accent.name()));
        // A click toggles a checkable button before this runs, so clicking the active chip
        // unchecks it. `change()` returns early for the current tool, and the extra
        // `renderTools()` puts the check mark back. The key is captured by value, as the handler
        // outlives the loop.
        connect(chip, &QPushButton::clicked, this, [this, key = tool.key] {
            change(key);
            renderTools();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setWidget(m_chips);
    maintenanceServiceSeeThrough(chipScroll);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the strip one row high: chips that do not fit are reached by scrolling sideways, not
    // by wrapping. With chips 30 pixels high the strip is 34.
    chipScroll->setFixedHeight(m_chips->sizeHint().height() + 4);
    column->addWidget(chipScroll);

    auto *tools = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("maintenance-planning-search"));
    m_search->setMaxLength(200);
    m_search->addAction(maintenanceIcon(QStringLiteral("search"), CV::muted(this)),
                        QLineEdit::LeadingPosition);
    // The search runs on Return, not at each keystroke. `load()` reads the field itself, so
    // Refresh also applies text that was typed but not yet submitted.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { load(); });
    tools->addWidget(m_search);
    m_refresh = styledButton({}, QStringLiteral("maintenance-planning-refresh"), this, false,
                             QStringLiteral("refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
    tools->addWidget(m_refresh);
    m_show = new QComboBox(this);
    m_show->setObjectName(QStringLiteral("maintenance-planning-show"));
    m_show->setToolTip(QStringLiteral("Show"));
    m_show->addItem(QStringLiteral("All history"), QStringLiteral("all"));
    m_show->addItem(QStringLiteral("Open"), QStringLiteral("open"));
    m_show->addItem(QStringLiteral("Serviced"), QStringLiteral("cleared"));
    m_show->addItem(QStringLiteral("Delivery errors"), QStringLiteral("error"));
    // `activated` fires only for a choice made by the user, and also when the same entry is chosen
    // again, which then reloads. The selection is dropped first because `load()` would otherwise
    // select the old item again, even if the new filter leaves it out.
    connect(m_show, &QComboBox::activated, this, [this] {
        m_historyFilter = m_show->currentData().toString();
        m_selected.reset();
        load();
    });
    tools->addWidget(m_show);
    // Created for every tool but shown by `render()` only on the rule tools, once a reply has
    // granted creation.
    m_create = styledButton(QStringLiteral("Create rules for assets"),
                            QStringLiteral("maintenance-planning-create"), this, true,
                            QStringLiteral("add"));
    connect(m_create, &QPushButton::clicked, this, [this] { edit(QStringLiteral("bulk_create")); });
    tools->addWidget(m_create);
    tools->addStretch();
    column->addLayout(tools);

    m_progress = new QProgressBar(this);
    // An equal minimum and maximum makes Qt show a busy bar without a percentage, as the length of
    // a read is not known.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(3);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("maintenance-planning-banner"));
    m_banner->setStyleSheet(QStringLiteral("QFrame#maintenance-planning-banner{background:%1;"
                                           "border-radius:10px}")
                                .arg(CV::withAlpha(kNotificationRed, 0.10).name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(m_banner);
    m_bannerText = maintenanceServiceLabel({}, m_banner);
    m_bannerText->setObjectName(QStringLiteral("maintenance-planning-banner-text"));
    bannerRow->addWidget(m_bannerText, 1);
    QPushButton *retry = styledButton(
        QStringLiteral("Retry"), QStringLiteral("maintenance-planning-retry"), m_banner, false);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    bannerRow->addWidget(retry);
    column->addWidget(m_banner);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);

    // These calls come last because they touch the widgets made above. `load()` runs up to its
    // first suspension straight away, so it already reads the search field and renders while the
    // constructor is still active.
    renderTools();
    render();
    load(false, request.startId);
}

// Outdates the loads still waiting for a reply. The `QPointer` in each coroutine covers the time
// after destruction, when the counter itself can no longer be read.
MaintenancePlanningScreen::~MaintenancePlanningScreen()
{
    ++m_loadGeneration;
}

// An empty resource list in the bootstrap means no restriction, so each tool is offered; otherwise
// a tool has to be named there.
bool MaintenancePlanningScreen::offers(const QString &tool) const
{
    const QStringList &resources = m_screen.bootstrap.resources;
    return resources.isEmpty() || resources.contains(tool);
}

// Replaces the list, or with `more` extends it from the cursor, then restores a selection. The old
// rows stay on screen during the read. `selectId` is by value because it is used after the
// suspension.
QCoro::Task<void> MaintenancePlanningScreen::load(bool more, std::optional<QString> selectId)
{
    QPointer<MaintenancePlanningScreen> self(this);
    // Each load takes a new number and only the newest may write its result. If load 4 is waiting
    // when Refresh starts load 5, the reply to 4 finds 4 != 5 and is dropped, leaving `m_loading`
    // for load 5 to clear.
    const int generation = ++m_loadGeneration;
    m_error.reset();
    m_loading = true;
    render();
    // A copy, so that the request and the test after the reply speak of the same tool whatever
    // happens to `m_tool` in between.
    const QString tool = m_tool;
    try {
        MaintenanceResourceCall call;
        // The cursor goes along only for "Load more"; any other load starts again at the first
        // page.
        call.query = maintenancePlanningQuery(tool, m_search->text(), m_historyFilter,
                                              more ? m_cursor : std::nullopt);
        const MaintenanceValue reply = co_await readResource(
            dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository), tool,
            m_screen.bootstrap.selectedClientId, call);
        // `self` has to be tested first: `m_loadGeneration` is a member and may not be read once
        // the widget is gone.
        if (!self || generation != m_loadGeneration)
            co_return;
        const QList<MaintenanceValue> page = maintenanceNotificationRows(reply[u"items"]);
        // Pages can overlap when records change between two reads, so rows are joined by id: a, b
        // followed by a page of b, c gives a, b, c. A fresh load starts from an empty list
        // instead.
        m_rows
            = more ? maintenancePlanningAppend(m_rows, page) : maintenancePlanningAppend({}, page);
        // A reply without a text cursor ends the paging, and `collection()` then shows no "Load
        // more".
        m_cursor = reply[u"next_cursor"].isText()
            ? std::optional<QString>(reply[u"next_cursor"].toText())
            : std::nullopt;
        m_canCreate = reply[u"can_create"].isTrue();
        // The assets the editor may offer come with the list reply; `edit()` hands them on, so
        // they are as recent as the last load.
        m_targets = maintenanceNotificationRows(reply[u"target_assets"]);
        m_loading = false;
        // Rendered before the detail is read, so the list appears without waiting for a second
        // reply.
        render();
        // An id asked for by the caller wins over the present selection. Without one, the selected
        // item is read again, which is how its detail gets refreshed after an edit.
        const std::optional<QString> reselect = selectId
            ? selectId
            : (m_selected ? std::optional<QString>(maintenanceText((*m_selected)[u"id"]))
                          : std::nullopt);
        // Service contacts have no detail view, so nothing is read for them, even if a start id
        // was given.
        if (reselect && tool != u"service_technicians")
            co_await select(*reselect);
    } catch (...) {
        // A failure of an outdated load is dropped just like its reply, or it would put an error
        // over the newer list.
        if (!self || generation != m_loadGeneration)
            co_return;
        // Cleared before `failure()`, which renders: the other way round the busy bar would stay
        // and Refresh would remain disabled.
        m_loading = false;
        failure(std::current_exception());
    }
}

// Shows what is already known about the item at once, then replaces it with the full record. `id`
// is by value because callers pass strings owned by buttons that `render()` discards.
QCoro::Task<void> MaintenancePlanningScreen::select(QString id)
{
    QPointer<MaintenancePlanningScreen> self(this);
    const QString tool = m_tool;
    // Remembers which list the selection belongs to. A load started during this read outdates it,
    // and that load selects the item again itself when it completes.
    const int loads = m_loadGeneration;
    const int generation = ++m_selectGeneration;
    m_detailLoading = true;
    m_error.reset();
    // The fallback for an id that is not among the loaded rows, such as a start id on a later
    // page: the detail opens with the id alone and is filled by the reply.
    m_selected = MaintenanceValue::map({{QStringLiteral("id"), id}});
    for (const MaintenanceValue &row : m_rows)
        if (maintenanceText(row[u"id"]) == id) {
            m_selected = row;
            break;
        }
    render();
    // Tells whether the reply still matters. Clicking A and then B raises the select counter from
    // 1 to 2, so the reply for A is dropped. The test of `m_selected` catches the detail's back
    // button, which clears the selection without touching a counter. `self` stands first because
    // the rest reads members.
    const auto current = [&] {
        return self && loads == m_loadGeneration && generation == m_selectGeneration && m_selected
            && maintenanceText((*m_selected)[u"id"]) == id;
    };
    try {
        MaintenanceResourceCall call;
        call.id = id;
        const MaintenanceValue reply = co_await readResource(
            dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository), tool,
            m_screen.bootstrap.selectedClientId, call);
        if (!current())
            co_return;
        // The full record takes the place of the list row. A reply without an item map leaves an
        // empty map, so the detail stays open but has no values to show.
        m_selected = reply[u"item"].isMap() ? reply[u"item"] : MaintenanceValue::map({});
        m_detailLoading = false;
        render();
    } catch (...) {
        if (!current())
            co_return;
        m_detailLoading = false;
        failure(std::current_exception());
    }
}

// Moves to another tool with an empty slate. Rows, selection and cursor belong to the old tool;
// kept, they would be rendered with the new tool's layout or sent along with its requests.
void MaintenancePlanningScreen::change(const QString &tool)
{
    if (tool == m_tool)
        return;
    m_tool = tool;
    m_selected.reset();
    m_rows.clear();
    m_cursor.reset();
    // Clearing the field does not emit `returnPressed`, so the only load is the one below.
    m_search->clear();
    renderTools();
    load();
}

// Opens the editor for the current tool and selection, then applies its outcome. Both parameters
// are by value, since the button that supplied them may be gone by the time the editor closes.
QCoro::Task<void> MaintenancePlanningScreen::edit(QString action,
                                                  std::optional<MaintenanceValue> point)
{
    QPointer<MaintenancePlanningScreen> self(this);
    MaintenancePlanningEdit request;
    request.tool = m_tool;
    request.action = action;
    // For `bulk_create` there may be no selection, and the editor then gets an empty map.
    request.item = m_selected.value_or(MaintenanceValue::map({}));
    // Only servicing early refers to a service point; for other actions the edit carries none.
    if (action == u"complete_early")
        request.point = std::move(point);
    const std::optional<MaintenanceValue> result
        = co_await showMaintenancePlanningEditor(this, m_screen, request, m_targets);
    // No result means the editor was left without a write: no message appears and nothing is
    // reloaded.
    if (!self || !result)
        co_return;
    // Has to happen before the reload, which would otherwise ask for the detail of an item that no
    // longer exists.
    if ((*result)[u"deleted"].isTrue())
        m_selected.reset();
    const QString message = maintenanceText((*result)[u"message"]);
    // Shown before a possible departure to the work order, while this widget can still be used to
    // find the messenger.
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(
            {message.isEmpty() ? QStringLiteral("Maintenance updated.") : message, {}, {}, 4s});
    // With an order to open the page is on its way out, so the reload is skipped.
    if (const std::optional<QString> order = maintenancePlanningOrderToOpen(*result)) {
        openOrder(*order);
        co_return;
    }
    co_await load();
}

void MaintenancePlanningScreen::openOrder(const QString &id)
{
    Q_EMIT finished(id);
}

// Shared end of failed reads. An expired session is reported to the host, if it gave a handler,
// and the message goes to the banner in either case. Callers clear their loading flag beforehand
// because this renders.
void MaintenancePlanningScreen::failure(std::exception_ptr error)
{
    if (const auto failed = asMaintenanceException(error);
        failed && failed->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    m_error = maintenanceErrorMessage(error);
    render();
}

void MaintenancePlanningScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderTools();
    // The body is rebuilt only when the width crosses the limit, say from 905 to 890; rebuilding
    // at each step of a drag would keep recreating the widgets and lose the scroll position.
    if ((m_body->width() >= kTwoPanes) != m_wide)
        render();
}

// Brings chips, search field and filter in line with `m_tool`. Unlike `render()` it creates
// nothing, so it is cheap enough to run on each resize.
void MaintenancePlanningScreen::renderTools()
{
    for (auto *chip : m_chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName().endsWith(m_tool));
    const MaintenancePlanningTool &tool = maintenancePlanningTool(m_tool);
    m_search->setVisible(tool.searches);
    m_search->setPlaceholderText(QStringLiteral("Search ") + tool.label.toLower());
    // From 520 pixels on the field is 340 wide. Below that it takes the width less 92, but at
    // least 160: a screen of 400 gives 308, one of 240 gives 160 rather than 148.
    m_search->setFixedWidth(width() < 520 ? std::max(160, width() - 92) : 340);
    m_show->setVisible(m_tool == u"service_history");
}

// Rebuilds the body from the current state. Call it after changing any field that the list, the
// detail or the banner shows.
void MaintenancePlanningScreen::render()
{
    m_refresh->setEnabled(!m_loading);
    // `m_canCreate` holds whatever the last reply said, so the tool is tested as well.
    m_create->setVisible(m_tool == u"rule_tools" && m_canCreate);
    m_create->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_banner->setVisible(m_error.has_value());
    m_bannerText->setText(m_error.value_or(QString()));
    m_wide = m_body->width() >= kTwoPanes;
    // What `fact()` measures against. The 6/10 matches the 40:60 stretch of the panes below and
    // must change with it. A body of 1000 gives 600, one of 700 in a single pane gives 700.
    m_detailWidth = m_wide ? m_body->width() * 6 / 10 : m_body->width();
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        // `render()` often runs inside the click of a button that lives in this body, so the old
        // widgets are deleted later, once the handler has returned. The layout item is a separate
        // object that `takeAt()` hands over and that must be deleted here.
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // Contacts use the whole body at any width and ignore the selection.
    if (m_tool == u"service_technicians") {
        m_bodyLayout->addWidget(contacts(m_body));
        return;
    }
    // In a single pane a selection replaces the list, so this detail gets a button that leads back
    // to it. In two panes the list stays visible and the button is left out.
    if (!m_wide) {
        m_bodyLayout->addWidget(m_selected ? detail(m_body, true) : collection(m_body));
        return;
    }
    auto *panes = new QWidget(m_body);
    auto *row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(collection(panes), 40);
    auto *divider = new QFrame(panes);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background:%1").arg(CV::border(this).name()));
    row->addWidget(divider);
    if (m_selected) {
        row->addWidget(detail(panes, false), 60);
    } else {
        QLabel *none = maintenanceServiceLabel(
            QStringLiteral("Select an item to review its schedule and history."), panes, true);
        none->setAlignment(Qt::AlignCenter);
        row->addWidget(none, 60);
    }
    m_bodyLayout->addWidget(panes);
}

// Builds the list for the current tool. While a load runs with no rows yet, an empty list is
// returned instead of the "no match" text, which would be premature.
QWidget *MaintenancePlanningScreen::collection(QWidget *parent)
{
    const MaintenancePlanningTool &tool = maintenancePlanningTool(m_tool);
    if (m_rows.isEmpty() && !m_loading) {
        QLabel *none = maintenanceServiceLabel(QStringLiteral("No ") + tool.label.toLower()
                                                   + QStringLiteral(" match this view."),
                                               parent, true);
        none->setObjectName(QStringLiteral("maintenance-planning-none"));
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("planning-") + m_tool);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(2);
    const QString selectedId = m_selected ? maintenanceText((*m_selected)[u"id"]) : QString();
    for (const MaintenanceValue &row : m_rows) {
        const QString id = maintenanceText(row[u"id"]);
        auto *line = new QPushButton(list);
        line->setObjectName(QStringLiteral("maintenance-planning-row-") + id);
        const bool on = id == selectedId;
        line->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;border:none;"
                           "border-radius:8px;text-align:left}")
                .arg(on ? CV::withAlpha(maintenanceAccent(this), 0.14).name(QColor::HexArgb)
                        : QStringLiteral("transparent")));
        auto *inside = new QHBoxLayout(line);
        inside->setContentsMargins(10, 8, 10, 8);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel *title
            = maintenanceServiceLabel(maintenanceText(row[u"title"]), line, false, 14, true);
        // Caps the title at two lines: a line spacing of 17 allows 36 pixels, and longer titles
        // are cut off.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        // The labels lie on top of the button; letting the mouse pass through them makes the whole
        // row clickable and keeps the hover on the button.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(title);
        for (const QString &secondary : maintenancePlanningRowLines(m_tool, row)) {
            QLabel *label = maintenanceServiceLabel(secondary, line, true, 12);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            words->addWidget(label);
        }
        inside->addLayout(words, 1);
        auto *status = new MaintenanceStatus(maintenancePlanningStatus(m_tool, row), line);
        status->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(status, 0, Qt::AlignTop);
        // A push button takes its size from its own text and icon, which are empty here, not from
        // a layout put inside it. Without this minimum the row would be too low for its lines.
        line->setMinimumHeight(inside->sizeHint().height());
        // Captures the id rather than the row, since a reload replaces `m_rows`.
        connect(line, &QPushButton::clicked, this, [this, id] { select(id); });
        rows->addWidget(line);
    }
    if (m_cursor) {
        QPushButton *more = styledButton(QStringLiteral("Load more"),
                                         QStringLiteral("maintenance-planning-more"), list, false);
        // Disabled during a load, so the same cursor is not requested twice.
        more->setEnabled(!m_loading);
        connect(more, &QPushButton::clicked, this, [this] { load(true); });
        rows->addWidget(more);
    }
    rows->addStretch();
    scroll->setWidget(list);
    maintenanceServiceSeeThrough(scroll);
    return scroll;
}

// One label and value pair. Below a detail width of 380 the value goes under its label; above, the
// label takes a fixed column of 150 so the values line up. Two panes start at 900 * 6 / 10 = 540
// and so do not reach the stacked form.
QWidget *MaintenancePlanningScreen::fact(const QString &label, const QString &value,
                                         QWidget *parent)
{
    auto *line = new QWidget(parent);
    const bool narrow = m_detailWidth < 380;
    // The casts give both branches the common type that the conditional operator needs.
    QBoxLayout *layout = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(line))
                                : static_cast<QBoxLayout *>(new QHBoxLayout(line));
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel *name = maintenanceServiceLabel(label, line, true, narrow ? 12 : 13);
    if (!narrow)
        name->setFixedWidth(150);
    layout->addWidget(name);
    QLabel *shown = maintenanceServiceLabel(value.isEmpty() ? kMaintenanceNoValue : value, line);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown, 1);
    return line;
}

// Builds the frame common to the tools with a detail and leaves the rest to the `add...Detail()`
// methods. These dereference `m_selected` without a test, so this may be called only with a
// selection, as `render()` does.
QWidget *MaintenancePlanningScreen::detail(QWidget *parent, bool back)
{
    const MaintenanceValue item = m_selected.value_or(MaintenanceValue::map({}));
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("planning-detail-") + m_tool + u'-'
                          + maintenanceText(item[u"id"]));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(back ? 0 : 16, 0, 8, 8);
    column->setSpacing(8);
    if (back) {
        QPushButton *toList = styledButton(maintenancePlanningTool(m_tool).label,
                                           QStringLiteral("maintenance-planning-detail-back"),
                                           content, false, QStringLiteral("arrow_back"));
        // Needs no reload, as the rows are still held. A detail read still under way is discarded
        // when its reply finds the selection empty.
        connect(toList, &QPushButton::clicked, this, [this] {
            m_selected.reset();
            render();
        });
        column->addWidget(toList, 0, Qt::AlignLeft);
    }
    // During the read the fields below come from the list row, or from the id alone; the bar tells
    // that more is coming.
    if (m_detailLoading) {
        auto *progress = new QProgressBar(content);
        progress->setRange(0, 0);
        progress->setFixedHeight(3);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    column->addWidget(
        maintenanceServiceLabel(maintenanceText(item[u"title"]), content, false, 19, true));
    column->addWidget(
        maintenanceServiceLabel(maintenanceText(item[u"asset_label"]), content, true));
    // The last branch stands for the rule tools: `render()` sends contacts elsewhere before a
    // detail is built.
    if (m_tool == u"schedule")
        addScheduleDetail(column, content);
    else if (m_tool == u"service_history")
        addHistoryDetail(column, content);
    else
        addRuleDetail(column, content);
    column->addStretch();
    scroll->setWidget(content);
    maintenanceServiceSeeThrough(scroll);
    return scroll;
}

// Lists the coming service points of the selected rule as cards, then its past notifications as
// buttons that lead into the service history.
void MaintenancePlanningScreen::addScheduleDetail(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &item = *m_selected;
    column->addWidget(heading(QStringLiteral("Upcoming service points"), parent));
    const QList<MaintenanceValue> points = maintenanceNotificationRows(item[u"upcoming"]);
    if (points.isEmpty())
        column->addWidget(maintenanceServiceLabel(
            QStringLiteral("No future service points are currently calculated for this rule."),
            parent, true));
    for (const MaintenanceValue &point : points) {
        QFrame *card = cardFrame(QStringLiteral("maintenance-planning-point-")
                                     + maintenanceText(point[u"interval_id"]),
                                 parent);
        auto *lines = new QVBoxLayout(card);
        lines->addWidget(maintenanceServiceLabel(maintenanceText(point[u"interval_label"]), card,
                                                 false, 14, true));
        lines->addWidget(maintenanceServiceLabel(maintenancePlanningTarget(point), card));
        if (const QString words = maintenanceText(point[u"text"]); !words.isEmpty())
            lines->addWidget(maintenanceServiceLabel(words, card, true));
        QStringList guides;
        for (const MaintenanceValue &name : point[u"guide_names"].items())
            guides.append(maintenanceText(name));
        if (!guides.isEmpty())
            lines->addWidget(maintenanceServiceLabel(
                QStringLiteral("Guides: ") + guides.join(QStringLiteral(", ")), card, true));
        // The permission is read from the point, not the item, so one point may offer early
        // service while the next does not.
        if (maintenancePlanningAllows(point, QStringLiteral("complete_early"))) {
            QPushButton *early = styledButton(QStringLiteral("Service early"),
                                              QStringLiteral("maintenance-planning-early-")
                                                  + maintenanceText(point[u"interval_id"]),
                                              card, false, QStringLiteral("build"));
            // The editor receives `m_selected` as its item, and until the detail has arrived that
            // is only the list row.
            early->setEnabled(!m_detailLoading);
            // The point is copied into the handler because the next reply replaces the item it
            // came from.
            connect(early, &QPushButton::clicked, this,
                    [this, point] { edit(QStringLiteral("complete_early"), point); });
            lines->addWidget(early, 0, Qt::AlignLeft);
        }
        column->addWidget(card);
    }
    column->addWidget(heading(QStringLiteral("Service timeline"), parent));
    const QList<MaintenanceValue> history = maintenanceNotificationRows(item[u"history"]);
    if (history.isEmpty())
        column->addWidget(maintenanceServiceLabel(
            QStringLiteral("No service notifications have been generated yet."), parent, true));
    for (const MaintenanceValue &entry : history) {
        const bool cleared = entry[u"cleared"].isTrue();
        const QString id = maintenanceText(entry[u"id"]);
        auto *line = new QPushButton(parent);
        line->setObjectName(QStringLiteral("maintenance-planning-history-") + id);
        line->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:1px solid %1;"
                                           "border-radius:10px;background:%2}")
                                .arg(CV::border(parent).name(), CV::cardColour(parent).name()));
        auto *inside = new QHBoxLayout(line);
        auto *icon = new QLabel(line);
        icon->setPixmap(
            maintenanceIcon(cleared ? QStringLiteral("check_circle") : QStringLiteral("schedule"),
                            cleared ? kNotificationGreen : CV::muted(parent), 18)
                .pixmap(18, 18));
        inside->addWidget(icon);
        auto *words = new QVBoxLayout;
        words->addWidget(
            maintenanceServiceLabel(maintenancePlanningTarget(entry), line, false, 13, true));
        // A serviced entry shows when and at which reading it was cleared; an open one has neither
        // and shows when it was created.
        words->addWidget(maintenanceServiceLabel(
            cleared ? QStringLiteral("Serviced ") + maintenanceDate(entry[u"cleared_at"])
                    + QStringLiteral(" · ") + maintenanceNumber(entry[u"cleared_reading"])
                    + QStringLiteral(" ") + maintenanceText(entry[u"unit"])
                    : QStringLiteral("Created ") + maintenanceDate(entry[u"created_at"]),
            line, true, 12));
        inside->addLayout(words, 1);
        auto *chevron = new QLabel(line);
        chevron->setPixmap(
            maintenanceIcon(QStringLiteral("chevron_right"), CV::muted(parent), 18).pixmap(18, 18));
        inside->addWidget(chevron);
        // Runs after all labels have been added, as it reaches only those that exist by now.
        for (QLabel *label : line->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setMinimumHeight(inside->sizeHint().height());
        // The order matters: `change()` clears the selection, so `select()` has to follow it. The
        // load started by `change()` then finds this id selected and selects it again on
        // completion, which outdates the first detail read if that is still waiting. The id need
        // not be on the first page of the history.
        connect(line, &QPushButton::clicked, this, [this, id] {
            change(QStringLiteral("service_history"));
            select(id);
        });
        column->addWidget(line);
    }
}

// Shows one notification in blocks for service record, delivery and notes, followed by the actions
// that the item allows.
void MaintenancePlanningScreen::addHistoryDetail(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &item = *m_selected;
    const bool cleared = item[u"cleared"].isTrue();
    auto *record = new QWidget(parent);
    auto *facts = new QVBoxLayout(record);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->addWidget(fact(QStringLiteral("Target"), maintenancePlanningTarget(item), record));
    facts->addWidget(fact(QStringLiteral("Status"),
                          cleared ? QStringLiteral("Serviced") : QStringLiteral("Open"), record));
    facts->addWidget(
        fact(QStringLiteral("Created"), maintenanceDateTime(item[u"created_at"]), record));
    // A notification that is open can still carry a recorded service date, so the row stays and
    // only its label changes.
    facts->addWidget(
        fact(cleared ? QStringLiteral("Serviced at") : QStringLiteral("Recorded service at"),
             maintenanceDateTime(item[u"cleared_at"]), record));
    // Calendar services are measured in time and have no meter reading, so a fixed text stands in
    // for number and unit.
    facts->addWidget(fact(QStringLiteral("Cleared reading"),
                          maintenanceText(item[u"kind"]) == u"time"
                              ? QStringLiteral("Calendar service")
                              : maintenanceNumber(item[u"cleared_reading"]) + QStringLiteral(" ")
                                  + maintenanceText(item[u"unit"]),
                          record));
    facts->addWidget(fact(QStringLiteral("Assigned technician"),
                          maintenanceText(item[u"assigned_to_name"]), record));
    column->addWidget(new MaintenanceBlock(QStringLiteral("Service record"), record, parent));

    auto *delivery = new QWidget(parent);
    auto *mail = new QVBoxLayout(delivery);
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addWidget(fact(
        QStringLiteral("Email"),
        item[u"sent"].isTrue() ? QStringLiteral("Sent") : QStringLiteral("Not sent"), delivery));
    mail->addWidget(
        fact(QStringLiteral("Sent at"), maintenanceDateTime(item[u"sent_at"]), delivery));
    const QString error = maintenanceText(item[u"delivery_error"]);
    mail->addWidget(fact(QStringLiteral("Delivery error"),
                         error.isEmpty() ? QStringLiteral("None recorded") : error, delivery));
    column->addWidget(
        new MaintenanceBlock(QStringLiteral("Notification delivery"), delivery, parent));
    if (const QString notes = maintenanceText(item[u"notes"]); !notes.isEmpty())
        column->addWidget(new MaintenanceBlock(QStringLiteral("Notes"),
                                               maintenanceServiceLabel(notes, parent), parent));

    auto *buttons = new QHBoxLayout;
    if (item[u"work_order_id"].isText()) {
        QPushButton *open = styledButton(QStringLiteral("Open work order"),
                                         QStringLiteral("maintenance-planning-open-order"), parent,
                                         true, QStringLiteral("assignment"));
        // The id is checked when the button is pressed: a valid one closes the page with that
        // order, any other reloads the list and the detail instead.
        connect(open, &QPushButton::clicked, this, [this, id = item[u"work_order_id"].toText()] {
            if (isMaintenanceId(id))
                openOrder(id);
            else
                load();
        });
        buttons->addWidget(open);
    }
    // Adds a button only for an action the item allows. The captures by reference are used during
    // this call alone; the click handler, which runs later, holds its own copy of the action name.
    const auto offer = [&](const char *action, const QString &label) {
        if (!maintenancePlanningAllows(item, QString::fromLatin1(action)))
            return;
        QPushButton *made = styledButton(
            label, QStringLiteral("maintenance-planning-action-") + QString::fromLatin1(action),
            parent, false);
        connect(made, &QPushButton::clicked, this,
                [this, action = QString::fromLatin1(action)] { edit(action); });
        buttons->addWidget(made);
    };
    offer("clear", QStringLiteral("Record service"));
    offer("restore", QStringLiteral("Restore recorded service"));
    offer("unclear", QStringLiteral("Reopen notification"));
    // Contacts are a tool of their own, so the button depends on what the client is offered, not
    // on the item's actions.
    if (offers(QStringLiteral("service_technicians"))) {
        QPushButton *contacts
            = styledButton(QStringLiteral("Service contacts"),
                           QStringLiteral("maintenance-planning-contacts"), parent, false);
        connect(contacts, &QPushButton::clicked, this,
                [this] { change(QStringLiteral("service_technicians")); });
        buttons->addWidget(contacts);
    }
    offer("delete", QStringLiteral("Delete notification"));
    buttons->addStretch();
    column->addLayout(buttons);
}

// Shows a rule's configuration, which lies in the item's `data` map, while title, asset,
// notification count and allowed actions are read from the item itself.
void MaintenancePlanningScreen::addRuleDetail(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &item = *m_selected;
    const MaintenanceValue &data = item[u"data"];
    auto *config = new QWidget(parent);
    auto *facts = new QVBoxLayout(config);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->addWidget(
        fact(QStringLiteral("Description"), maintenanceText(data[u"description"]), config));
    facts->addWidget(fact(QStringLiteral("State"), maintenancePlanningRuleState(data), config));
    QStringList kinds;
    for (const MaintenanceValue &basis : maintenanceNotificationRows(data[u"bases"]))
        kinds.append(maintenanceText(basis[u"kind"]));
    facts->addWidget(
        fact(QStringLiteral("Service bases"), kinds.join(QStringLiteral(", ")), config));
    const QString count = maintenanceText(item[u"notification_count"]);
    // An empty count is shown as "0 records".
    facts->addWidget(
        fact(QStringLiteral("Notification history"),
             (count.isEmpty() ? QStringLiteral("0") : count) + QStringLiteral(" records"), config));
    column->addWidget(new MaintenanceBlock(QStringLiteral("Rule configuration"), config, parent));
    column->addWidget(maintenanceServiceLabel(
        QStringLiteral("Copy a rule to selected assets to reuse its schedule, guide requirements "
                       "and notification settings. Each new rule starts with its own service "
                       "baseline."),
        parent, true));
    auto *buttons = new QHBoxLayout;
    if (maintenancePlanningAllows(item, QStringLiteral("clone"))) {
        QPushButton *copy = styledButton(QStringLiteral("Copy to assets"),
                                         QStringLiteral("maintenance-planning-action-clone"),
                                         parent, true, QStringLiteral("content_copy"));
        connect(copy, &QPushButton::clicked, this, [this] { edit(QStringLiteral("clone")); });
        buttons->addWidget(copy);
    }
    if (maintenancePlanningAllows(item, QStringLiteral("delete"))) {
        QPushButton *remove
            = styledButton(QStringLiteral("Delete rule"),
                           QStringLiteral("maintenance-planning-action-delete"), parent, false);
        connect(remove, &QPushButton::clicked, this, [this] { edit(QStringLiteral("delete")); });
        buttons->addWidget(remove);
    }
    buttons->addStretch();
    column->addLayout(buttons);
}

// Shows contacts to read and copy. It works from `m_rows` directly, since the list reply already
// holds the fields displayed here.
QWidget *MaintenancePlanningScreen::contacts(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("planning-service_technicians"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->addWidget(maintenanceServiceLabel(
        QStringLiteral("Contact a service provider to arrange a booking. No booking or message is "
                       "sent from this screen."),
        content, true));
    if (m_rows.isEmpty() && !m_loading)
        column->addWidget(maintenanceServiceLabel(
            QStringLiteral("No service contacts have been configured for this client."), content,
            true));
    for (const MaintenanceValue &row : m_rows) {
        QFrame *card = cardFrame(
            QStringLiteral("maintenance-planning-contact-") + maintenanceText(row[u"id"]), content);
        auto *lines = new QVBoxLayout(card);
        lines->addWidget(
            maintenanceServiceLabel(maintenanceText(row[u"name"]), card, false, 15, true));
        // Fields without text are left out, so a contact with only a phone number takes two lines:
        // name and number.
        for (const char16_t *key : {u"phone", u"email", u"address", u"notes"})
            if (const QString value = maintenanceText(row[key]); !value.isEmpty()) {
                QLabel *line = maintenanceServiceLabel(value, card);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                lines->addWidget(line);
            }
        column->addWidget(card);
    }
    column->addStretch();
    scroll->setWidget(content);
    maintenanceServiceSeeThrough(scroll);
    return scroll;
}

// Shows the page and waits until its route has closed. The result is the id of a work order to
// open, or empty if the user just left; opening the order is up to the caller.
QCoro::Task<std::optional<QString>> showMaintenancePlanning(QWidget *context,
                                                            MaintenanceScreenContext screen,
                                                            MaintenanceToolRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Copied before `screen` is moved into the page, because it is needed again after that.
    const auto registerBackStep = screen.registerBackStep;
    auto *page = new MaintenancePlanningScreen(std::move(screen), std::move(request), navigator);
    auto *route = new Route(QStringLiteral("maintenance-planning"), page);
    // The callbacks below can run after the route is gone, and the guarded pointer then reads as
    // null.
    QPointer<Route> shown(route);
    // Shared between the handler and this coroutine, so the choice can still be read after page
    // and route have been destroyed.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(page, &MaintenancePlanningScreen::finished, route,
                     [shown, chosen](std::optional<QString> order) {
                         *chosen = std::move(order);
                         // The choice is stored before the pop, as closing the route is what lets
                         // the waiting coroutine go on and read it.
                         if (shown && shown->navigator())
                             shown->navigator()->maybePop();
                     });
    // Lets the host's back action close this page. The step answers true while the route is on a
    // navigator, and false once it is not.
    if (registerBackStep)
        registerBackStep([shown]() -> QCoro::Task<bool> {
            // The inner lambda captures nothing and gets the route as a parameter. Captures belong
            // to the lambda object, which is a temporary here, whereas parameters are copied into
            // the coroutine frame.
            return [](QPointer<Route> route) -> QCoro::Task<bool> {
                if (!route || !route->navigator())
                    co_return false;
                // If something lies above this page, such as another route, nothing is popped, yet
                // the step still counts as handled.
                if (route->isCurrent())
                    route->navigator()->pop();
                co_return true;
            }(shown);
        });
    QCoro::Task<QVariant> pushed = navigator->push(route);
    co_await std::move(pushed);
    // Withdraws the step once the page has closed, so the host does not keep a callback for a
    // route that is finished.
    if (registerBackStep)
        registerBackStep({});
    co_return *chosen;
}

// Fills the background itself, because a plain `QWidget` subclass does not paint one from a style
// sheet on its own.
void MaintenancePlanningScreen::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}
