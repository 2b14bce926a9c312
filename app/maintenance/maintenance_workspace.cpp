// The workspace frame: its widgets as built, their styles by theme and the
// sizes they answer to.
#include "app/maintenance/maintenance_workspace.h"

#include "app/desktop/app_lifecycle.h"
#include "app/desktop/window_activity.h"
#include "app/maintenance/data/maintenance_menu.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/maintenance_client_picker.h"
#include "app/maintenance/maintenance_details_pane.h"
#include "app/maintenance/maintenance_filter_chips.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/maintenance/maintenance_navigation.h"
#include "app/maintenance/maintenance_record_list.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_shortcuts.h"
#include "app/maintenance/maintenance_status_tiles.h"
#include "app/maintenance/rules/maintenance_rule_screens.h"
#include "app/maintenance/service/maintenance_service_table.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// The strip between the list and the details pane of the split view: drag
// to resize, double-click to reset.
class DetailsResizer : public QWidget
{
public:
    explicit DetailsResizer(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("maintenance-rule-details-resizer"));
        setFixedWidth(kMaintenanceResizerWidth);
        setCursor(Qt::SplitHCursor);
        setToolTip(QStringLiteral("Drag to resize the rules and details. Double-click to reset."));
    }

    // The delta is the step since the previous move, not since the press, in pixels and positive
    // to the right. Three moves of 10 call it three times with 10.
    std::function<void(int delta)> onDrag;
    std::function<void()> onDragEnd;
    std::function<void()> onReset;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A line one pixel wide runs the full height, with a rounded grip of 4 by 36 at its
        // middle: in a strip 400 high the grip covers 182 to 218.
        painter.fillRect(QRect(width() / 2, 0, 1, height()), CV::border(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::border(this));
        painter.drawRoundedRect(QRectF(width() / 2.0 - 2, height() / 2.0 - 18, 4, 36), 2, 2);
    }
    // Screen coordinates are used because the strip itself moves as the pane is resized; a
    // position relative to the strip would shift with it and distort the next delta.
    void mousePressEvent(QMouseEvent *event) override { m_start = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !onDrag)
            return;
        const int delta = int(event->globalPosition().x() - m_start);
        m_start = event->globalPosition().x();
        onDrag(delta);
    }
    // Runs on each release, also after a click that moved nothing, so the handler must bear being
    // called with an unchanged width.
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onDragEnd)
            onDragEnd();
    }
    // Qt sends press, release, double-click, release, so onDragEnd runs once more after onReset
    // and sees the width as reset.
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (onReset)
            onReset();
    }

private:
    qreal m_start = 0;
};

// The workspace's confirmations, in the app's themed dialog.
QCoro::Task<bool> confirmOn(QPointer<QWidget> context, QString title, QString message,
                            QString confirmLabel)
{
    // The workspace may be gone by the time the question is asked; that counts as a refusal, so
    // the caller does not go on with the action.
    if (!context)
        co_return false;
    // A named local lives in the coroutine's frame, so the texts stay valid until the user
    // answers. The parameters are taken by value for the same reason.
    const CVConfirmation question {std::move(title), std::move(message), std::move(confirmLabel)};
    const bool yes = co_await showCVConfirmDialog(context, question);
    co_return yes;
}

// The quick filter drop-down, with the expand icon of the other controls
// in place of the style's arrow.
class FilterBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first and the icon goes on top. It takes 20 of the 28 pixels that
        // the style sheet in restyle() keeps for the drop-down, leaving 8 at the right edge; in a
        // box 38 high it starts at y = 9.
        QComboBox::paintEvent(event);
        QPainter painter(this);
        paintCVIcon(painter, QRectF(width() - 28, (height() - 20) / 2.0, 20, 20),
                    QStringLiteral("expand_more"), CV::muted(this), 20);
    }
};

} // namespace

MaintenanceWorkspace::MaintenanceWorkspace(MaintenanceWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-workspace"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Maintenance shortcuts"));
    // The callbacks below are handed on with the inputs and may be called late, so they hold a
    // guarded pointer and not a bare this.
    const QPointer<QWidget> self(this);
    inputs.confirm = [self](QString title, QString message, QString confirmLabel) {
        return confirmOn(self, std::move(title), std::move(message), std::move(confirmLabel));
    };
    // A page gives its own back step here. It replaces the one before, and the back action is
    // registered again at once so that it takes account of the change. The cast is needed because
    // the guarded pointer is typed as a plain widget; it gives null when the workspace is gone.
    inputs.registerBackStep = [self](std::function<QCoro::Task<bool>()> step) {
        auto *workspace = qobject_cast<MaintenanceWorkspace *>(self.data());
        if (!workspace)
            return;
        workspace->m_pageBack = std::move(step);
        workspace->registerBackAction();
    };
    // The inputs must be complete before the next line moves them into the controller. From then
    // on they are read through m_controller->inputs(), as build() does for the rules table and the
    // details pane.
    addMaintenanceRuleScreens(inputs.screens, self, inputs.onSessionExpired);
    m_controller = new MaintenanceWorkspaceController(std::move(inputs), this);
    // Comes after the controller, whose inputs it reads, and before the connections and the first
    // refresh(), which use the widgets it makes.
    build();
    connect(m_controller, &MaintenanceWorkspaceController::changed, this, [this] { refresh(); });
    connect(m_controller, &MaintenanceWorkspaceController::message, this,
            [this](const QString &text, std::chrono::milliseconds duration) {
                // Without a messenger above this widget the message is dropped.
                if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
                    messenger->showSnackBar({text, {}, {}, duration});
            });
    connect(m_controller, &MaintenanceWorkspaceController::searchTextReplaced, this,
            [this](const QString &text) {
                // Setting the same text again would still move the cursor to the end, so an equal
                // text is left alone.
                if (m_search->text() == text)
                    return;
                // Setting the text emits textChanged, and the handler in buildToolbar() would
                // report an empty text back as if the user had cleared the field. Blocking the
                // signals keeps the change one-way, from controller to field.
                const QSignalBlocker blocker(m_search);
                m_search->setText(text);
            });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, m_controller,
            &MaintenanceWorkspaceController::setAppResumed);
    connect(new WindowActivity(this), &WindowActivity::activeChanged, m_controller,
            &MaintenanceWorkspaceController::setWindowActive);
    // Installed on the application, the filter sees events meant for other widgets too, not just
    // those of the workspace. It therefore has to pass on whatever it does not handle.
    qApp->installEventFilter(this);
    applyMaintenanceTheme(this);
    new CVThemeDependency(this, [this] { restyle(); });
    // Styles and contents are set once by hand here, so the first showing does not wait for a
    // theme change or a signal from the controller.
    restyle();
    refresh();
    // Focus is taken on the next turn of the event loop, after the caller has had the chance to
    // place the new widget in its window. With this as context, the call is dropped if the
    // workspace is destroyed first.
    QTimer::singleShot(0, this, [this] { setFocus(); });
}

MaintenanceWorkspace::~MaintenanceWorkspace()
{
    // The child widgets are destroyed later, by the QWidget destructor. Events sent during that
    // time must not reach a filter whose object is already half gone.
    qApp->removeEventFilter(this);
}

// Runs once and creates the widgets for narrow and wide windows alike: the app bar and the header,
// the side and the bottom navigation. Later changes of size or state work on these same widgets
// through refresh(), so the member pointers set here stay in use for the life of the workspace.
void MaintenanceWorkspace::build()
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("maintenance-app-bar"));
    m_appBar->setFixedHeight(52);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 0, 12, 0);
    m_appBarClose
        = new NativeWorkspaceBackButton({}, QStringLiteral("Close maintenance"), m_appBar);
    bar->addWidget(m_appBarClose);
    m_detailsBack
        = new CVIconButton(QStringLiteral("chevron_left"), {}, QSize(40, 40), 24, m_appBar);
    connect(m_detailsBack, &QAbstractButton::clicked, this,
            [this] { m_controller->setDetailsOpen(false); });
    bar->addWidget(m_detailsBack);
    m_appBarTitle = new QLabel(m_appBar);
    bar->addWidget(m_appBarTitle, 1);
    m_appBarTools = new QPushButton(QStringLiteral("Tools"), m_appBar);
    bar->addWidget(m_appBarTools);
    m_root->addWidget(m_appBar);

    // The body shows one of three pages: the spinner, a failure or the ready workspace. The app
    // bar and the bottom navigation lie outside it, so changing the page does not by itself hide
    // them.
    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(maintenanceSpinner(m_loading), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_failureHolder = new QWidget(m_body);
    // A layout built with a parent installs itself on that widget, so no pointer is kept; the
    // holder's layout() returns it when there is something to put in.
    new QVBoxLayout(m_failureHolder);
    m_body->addWidget(m_failureHolder);

    m_ready = new QWidget(m_body);
    auto *readyRow = new QHBoxLayout(m_ready);
    readyRow->setContentsMargins(0, 0, 0, 0);
    readyRow->setSpacing(0);
    m_sideNavigation = new MaintenanceNavigation(m_ready);
    m_sideNavigation->onSelect
        = [this](MaintenanceSection section) { m_controller->changeSection(section); };
    readyRow->addWidget(m_sideNavigation);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildToolbar());
    m_filterChipsHolder = new QWidget(m_ready);
    auto *chipsLayout = new QVBoxLayout(m_filterChipsHolder);
    chipsLayout->setContentsMargins(20, 0, 20, 8);
    column->addWidget(m_filterChipsHolder);
    m_content = new QWidget(m_ready);
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // The collection is a second stack, inside the ready page: a spinner, a holder for a state,
    // the record list, the service table and perhaps the rules table. Loading a list can thus be
    // shown here while the header and navigation stay in place.
    m_collection = new QStackedWidget(m_content);
    m_collectionSpinner = new QWidget(m_collection);
    auto *spinnerLayout = new QVBoxLayout(m_collectionSpinner);
    spinnerLayout->addWidget(maintenanceSpinner(m_collectionSpinner), 0, Qt::AlignCenter);
    m_collection->addWidget(m_collectionSpinner);
    m_collectionStateHolder = new QWidget(m_collection);
    new QVBoxLayout(m_collectionStateHolder);
    m_collection->addWidget(m_collectionStateHolder);
    m_list = new MaintenanceRecordList(m_collection);
    m_list->onOpen = [this](const QString &id) {
        // Focus returns to the workspace before the record opens, so key presses go to its
        // shortcuts and not to the list that was clicked.
        setFocus();
        m_controller->openRecord(id);
    };
    m_list->onLoadMore = [this] { m_controller->loadList(true); };
    m_list->upcomingMenu = [this](const MaintenanceValue &entry) {
        // As a row does, an entry hands the keys back to the workspace.
        QList<MaintenanceMenuItem> items = m_controller->upcomingMenu(entry);
        for (MaintenanceMenuItem &item : items)
            item.action = [this, run = std::move(item.action)] {
                setFocus();
                if (run)
                    run();
            };
        return items;
    };
    m_collection->addWidget(m_list);
    m_serviceTable = makeMaintenanceServiceTable(
        m_controller, [this] { setFocus(); }, m_collection);
    m_collection->addWidget(m_serviceTable);
    // The rules table exists only when the screens supply a factory for it; otherwise the stack
    // has no such page.
    if (const auto &table = m_controller->inputs().screens.rulesTable) {
        m_rulesTable = table(m_collection, rulesTableActions());
        m_collection->addWidget(m_rulesTable->widget());
    }
    // The list has stretch 5 and the details pane 7: of 1200 free pixels they get 500 and 700, as
    // long as neither is held to a width of its own.
    m_contentLayout->addWidget(m_collection, 5);
    m_divider = new QWidget(m_content);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    m_contentLayout->addWidget(m_divider);
    auto *resizer = new DetailsResizer(m_content);
    resizer->onDrag = [this](int delta) {
        // The pane lies to the right of the strip, so dragging right makes it narrower: from 500 a
        // delta of 30 gives 470. The lower bound is 360, so from 370 the same step gives 360 and
        // not 340. m_details is set further down, which is fine because the lambda reads it only
        // when a drag happens.
        m_controller->setDetailsWidth(std::max(360.0, double(m_details->width() - delta)), false);
    };
    // Passing no width gives up the dragged one, where a drag always passes a number.
    resizer->onReset = [this] { m_controller->setDetailsWidth(std::nullopt); };
    m_resizer = resizer;
    m_contentLayout->addWidget(m_resizer);
    // The pane is given the address of the controller's own screens, not a copy, so the controller
    // has to exist before build() runs.
    m_details = new MaintenanceDetailsPane(&m_controller->inputs().screens, m_content);
    m_details->onRetry = [this] {
        // With nothing selected there is no record to load again, and a retry does nothing.
        if (const std::optional<QString> &id = m_controller->selectedId())
            m_controller->loadDetail(*id);
    };
    m_details->onClose = [this] { m_controller->setDetailsOpen(false); };
    m_details->actionsFor
        = [this](const MaintenanceRecord &record) { return m_controller->detailsActions(record); };
    resizer->onDragEnd = [this] {
        // The view is saved once, when the button is released, and not on each move. In other
        // sections a drag changes the width without this save.
        if (m_controller->section() == MaintenanceSection::rules)
            m_controller->saveRuleView();
    };
    m_contentLayout->addWidget(m_details, 7);
    column->addWidget(m_content, 1);
    readyRow->addLayout(column, 1);
    m_body->addWidget(m_ready);
    m_root->addWidget(m_body, 1);

    m_bottomNavigation = new MaintenanceNavigation(this);
    m_bottomNavigation->setForm(MaintenanceNavigationForm::bottomBar);
    // Both navigations call the same changeSection(), so it makes no difference to the controller
    // which of them is used.
    m_bottomNavigation->onSelect
        = [this](MaintenanceSection section) { m_controller->changeSection(section); };
    m_root->addWidget(m_bottomNavigation);
}

QWidget *MaintenanceWorkspace::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("maintenance-header"));
    auto *column = new QVBoxLayout(m_header);
    column->setContentsMargins(20, 14, 20, 12);
    column->setSpacing(8);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(12);
    m_headerBack = new NativeWorkspaceBackButton({}, QStringLiteral("Close maintenance"), m_header);
    m_titleRow->addWidget(m_headerBack);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("maintenance-title"));
    m_titleRow->addWidget(m_title);
    m_create = new QPushButton(m_header);
    m_create->setObjectName(QStringLiteral("maintenance-create"));
    connect(m_create, &QPushButton::clicked, this, [this] { m_controller->edit(); });
    m_titleRow->addWidget(m_create);
    m_rulesButton = new QPushButton(QStringLiteral("Maintenance rules"), m_header);
    connect(m_rulesButton, &QPushButton::clicked, this,
            [this] { m_controller->changeSection(MaintenanceSection::rules); });
    m_titleRow->addWidget(m_rulesButton);
    m_titleRow->addStretch(1);
    m_client = new QPushButton(m_header);
    m_client->setObjectName(QStringLiteral("maintenance-client"));
    m_client->setMinimumHeight(48);
    m_client->setMaximumWidth(240);
    connect(m_client, &QPushButton::clicked, this, [this] { chooseClient(); });
    m_tools = new QPushButton(QStringLiteral("Tools"), m_header);
    m_tools->setObjectName(QStringLiteral("maintenance-tools"));
    m_tools->setToolTip(QStringLiteral("Maintenance tools"));
    m_tools->setMinimumHeight(48);
    m_titleRow->addWidget(m_client);
    m_titleRow->addWidget(m_tools);
    column->addLayout(m_titleRow);
    // This row starts out empty; the client button is first placed in the title row above.
    m_clientRow = new QHBoxLayout;
    column->addLayout(m_clientRow);
    auto *taglineRow = new QHBoxLayout;
    taglineRow->setSpacing(12);
    m_tagline = new QLabel(m_header);
    taglineRow->addWidget(m_tagline, 1);
    m_freshness = new QLabel(m_header);
    m_freshness->setObjectName(QStringLiteral("maintenance-freshness"));
    taglineRow->addWidget(m_freshness);
    m_freshnessRefresh
        = new CVIconButton(QStringLiteral("refresh"), {}, QSize(28, 28), 16, m_header);
    connect(m_freshnessRefresh, &QAbstractButton::clicked, this,
            [this] { m_controller->loadList(); });
    taglineRow->addWidget(m_freshnessRefresh);
    column->addLayout(taglineRow);
    m_chips = new MaintenanceFilterChips(m_header);
    // The chips and the tiles further down are two faces of one filter. Each passes just the key
    // to changeFilter(), and neither keeps a choice that the controller does not know of.
    m_chips->onSelect = [this](const QString &key) { m_controller->changeFilter(key); };
    column->addWidget(m_chips);
    m_tiles = new MaintenanceStatusTiles(m_header);
    m_tiles->onSelect = [this](const QString &key) { m_controller->changeFilter(key); };
    column->addWidget(m_tiles);
    return m_header;
}

QWidget *MaintenanceWorkspace::buildToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("maintenance-toolbar"));
    m_toolbarLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_toolbar);
    m_toolbarLayout->setContentsMargins(20, 10, 20, 10);
    m_toolbarLayout->setSpacing(10);
    m_search = new QLineEdit(m_toolbar);
    m_search->setObjectName(QStringLiteral("maintenance-search"));
    m_search->setAccessibleName(QStringLiteral("Maintenance search"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    // textEdited comes only from the user's editing, never from setText(), so a text set by the
    // program is not taken for a new search here.
    connect(m_search, &QLineEdit::textEdited, m_controller,
            &MaintenanceWorkspaceController::searchChanged);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button empties the field without an edit.
        if (text.isEmpty() && !m_controller->search().isEmpty())
            m_controller->searchChanged(text);
    });
    connect(m_search, &QLineEdit::returnPressed, m_controller,
            &MaintenanceWorkspaceController::submitSearch);
    m_toolbarLayout->addWidget(m_search, 1);
    // The remaining controls share an inner row, so the toolbar's own layout has just two items,
    // the search field and this group, and the group stays together however the two are arranged.
    auto *rest = new QHBoxLayout;
    rest->setSpacing(8);
    m_ruleFilter = new QPushButton(QStringLiteral("Filter"), m_toolbar);
    m_ruleFilter->setObjectName(QStringLiteral("maintenance-rule-filter"));
    m_ruleFilter->setMinimumHeight(40);
    connect(m_ruleFilter, &QAbstractButton::clicked, this,
            [this] { m_controller->openRuleFilters(); });
    rest->addWidget(m_ruleFilter);
    m_shortcuts = new CVIconButton(QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts"),
                                   QSize(40, 40), 22, m_toolbar);
    connect(m_shortcuts, &QAbstractButton::clicked, this, [this] { showShortcuts(); });
    rest->addWidget(m_shortcuts);
    m_filterBox = new FilterBox(m_toolbar);
    m_filterBox->setObjectName(QStringLiteral("maintenance-filter"));
    m_filterBox->setAccessibleName(QStringLiteral("Filter"));
    m_filterBox->setMinimumHeight(38);
    // activated is emitted only when the user picks an entry, so setting the current index from
    // code does not change the filter. The key comes from the item's data, as the visible text is
    // only a label.
    connect(m_filterBox, &QComboBox::activated, this, [this](int index) {
        m_controller->changeFilter(m_filterBox->itemData(index).toString());
    });
    rest->addWidget(m_filterBox);
    m_refresh = new CVIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh records"),
                                 QSize(40, 40), 22, m_toolbar);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_controller->loadList(); });
    rest->addWidget(m_refresh);
    m_toolbarLayout->addLayout(rest);
    return m_toolbar;
}

// Colours are written into the style sheets and icons as fixed values, so a change of theme shows
// only when this runs again. It touches nearly all of the frame's widgets and therefore needs
// build() to be done.
void MaintenanceWorkspace::restyle()
{
    const QString field
        = QStringLiteral("QLineEdit{background:%1;color:%2;border:none;border-radius:10px;"
                         "padding:0 12px;selection-background-color:%3}")
              .arg(CV::field(this).name(), CV::ink(this).name(), maintenanceAccent(this).name());
    // name() gives #rrggbb, without the alpha part, so the colours used in these sheets have to be
    // opaque ones.
    m_search->setStyleSheet(field);
    const QString combo
        = QStringLiteral(
              "QComboBox{background:%1;color:%2;border:1px solid %3;"
              "border-radius:10px;padding:0 10px}"
              "QComboBox::drop-down{border:none;width:28px}QComboBox::down-arrow{image:none}")
              .arg(CV::field(this).name(), CV::ink(this).name(), CV::border(this).name());
    // The sheet removes the style's arrow but keeps 28 pixels for it, the width FilterBox counts
    // on when it draws its own icon. Change the two together.
    m_filterBox->setStyleSheet(combo);
    const QString scrollBar
        = QStringLiteral(
              "QScrollBar:vertical{background:transparent;width:10px;margin:2px}"
              "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:32px}"
              "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
              "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}")
              .arg(CV::border(this).name());
    m_list->verticalScrollBar()->setStyleSheet(scrollBar);
    for (QPushButton *button : {m_client, m_tools, m_rulesButton, m_appBarTools})
        button->setStyleSheet(maintenanceButtonSheet(this, false));
    m_client->setIcon(maintenanceIcon(QStringLiteral("business"), CV::ink(this)));
    m_tools->setIcon(maintenanceIcon(QStringLiteral("grid_view"), CV::ink(this)));
    m_appBarTools->setIcon(maintenanceIcon(QStringLiteral("grid_view"), CV::ink(this)));
    m_rulesButton->setIcon(maintenanceIcon(QStringLiteral("account_tree"), CV::ink(this)));
    m_create->setIcon(maintenanceIcon(QStringLiteral("add"), CV::onColour(CV::brand())));
    m_create->setStyleSheet(maintenanceButtonSheet(this, true));
    CVTextStyle title = CV::heading(this);
    title.size = 25;
    title.weight = 600;
    title.letterSpacing = -0.6;
    m_title->setFont(title.font());
    const auto colour
        = [](QLabel *label, const QColor &ink) { setMaintenanceTextColour(label, ink); };
    colour(m_title, CV::ink(this));
    CVTextStyle appTitle = CV::heading(this);
    appTitle.size = 17;
    m_appBarTitle->setFont(appTitle.font());
    colour(m_appBarTitle, CV::ink(this));
    CVTextStyle small = CV::small(this);
    small.size = 12;
    m_tagline->setFont(small.font());
    colour(m_tagline, CV::muted(this));
    // The same style object serves twice. The tagline took its font at size 12 above, so the
    // change to 11.5 affects the freshness label alone.
    small.size = 11.5;
    m_freshness->setFont(small.font());
    colour(m_freshness, CV::muted(this));
    QPalette divider = m_divider->palette();
    // The divider has no paint code of its own: build() turned on its background fill, which uses
    // the palette's Window colour.
    divider.setColor(QPalette::Window, CV::border(this));
    m_divider->setPalette(divider);
    // paintEvent() reads its colours from the theme as it paints, so a repaint is all the
    // background needs.
    update();
}

void MaintenanceWorkspace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
    const QColor card = CV::cardColour(this);
    // The app bar is a direct child, so its geometry is already in this widget's coordinates. The
    // header sits deeper, inside the ready page, and has to be mapped. It also counts as hidden
    // while another page of the body is shown, and then no band is painted.
    if (m_appBar->isVisible())
        painter.fillRect(m_appBar->geometry(), card);
    if (m_header->isVisible())
        painter.fillRect(QRect(m_header->mapTo(this, QPoint(0, 0)), m_header->size()), card);
}

QWidget *MaintenanceWorkspace::detailsPane() const
{
    return m_details;
}

bool MaintenanceWorkspace::showsDetailsPage() const
{
    // In the desktop layout the details stand beside the list, so they are a page of their own
    // only in the smaller layouts. They must also be open, and the bootstrap data must be there.
    // The answer follows the current width and can change with a resize alone.
    return !maintenanceLayout(width()).desktop && m_controller->detailsOpen()
        && m_controller->bootstrap();
}

QString MaintenanceWorkspace::shownStateTitle() const
{
    return m_shownStateTitle;
}

void MaintenanceWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is chosen from the width, so each resize goes through the same refresh() as a
    // change in the controller. That makes refresh() run many times while a window edge is
    // dragged; it must stay cheap and give the same result when nothing has changed.
    refresh();
}
