#include "app/maintenance/maintenance_workspace.h"

#include "app/desktop/app_lifecycle.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/maintenance_client_picker.h"
#include "app/maintenance/maintenance_details_pane.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/maintenance/maintenance_menu.h"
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

constexpr int kResizerWidth = 9;

QColor alpha(QColor colour, qreal value)
{
    colour.setAlphaF(float(value));
    return colour;
}

// The quick filter chips of orders, guides and parts: "All" first, each
// with its count when the page has one.
class FilterChips : public QWidget
{
public:
    explicit FilterChips(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("maintenance-filter-chips"));
        setFixedHeight(34);
        setMouseTracking(true);
    }

    struct Chip
    {
        QString key;
        QString text;
        bool current = false;
    };

    void setChips(QList<Chip> chips)
    {
        m_chips = std::move(chips);
        update();
    }
    const QList<Chip> &chips() const { return m_chips; }
    std::function<void(const QString &key)> onSelect;

    QRect chipRect(int index) const
    {
        CVTextStyle style = CV::small(this);
        style.size = 12.5;
        style.weight = 600;
        const QFontMetrics metrics(style.font());
        int left = 0;
        for (int i = 0; i < index; ++i)
            left += metrics.horizontalAdvance(m_chips.at(i).text) + 28 + 8;
        return {left, 2, metrics.horizontalAdvance(m_chips.at(index).text) + 28, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        CVTextStyle style = CV::small(this);
        style.size = 12.5;
        style.weight = 600;
        painter.setFont(style.font());
        for (int i = 0; i < m_chips.size(); ++i) {
            const QRect box = chipRect(i);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_chips.at(i).current ? alpha(CV::brand(), 0.12) : CV::field(this));
            painter.drawRoundedRect(QRectF(box), 15, 15);
            painter.setPen(m_chips.at(i).current ? maintenanceAccent(this) : CV::ink(this));
            painter.drawText(box, Qt::AlignCenter, m_chips.at(i).text);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        for (int i = 0; i < m_chips.size(); ++i) {
            if (chipRect(i).contains(event->position().toPoint()) && onSelect) {
                onSelect(m_chips.at(i).key);
                return;
            }
        }
    }

private:
    QList<Chip> m_chips;
};

// The strip between the list and the details pane of the split view: drag
// to resize, double-click to reset.
class DetailsResizer : public QWidget
{
public:
    explicit DetailsResizer(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("maintenance-rule-details-resizer"));
        setFixedWidth(kResizerWidth);
        setCursor(Qt::SplitHCursor);
        setToolTip(QStringLiteral("Drag to resize the rules and details. Double-click to reset."));
    }

    std::function<void(int delta)> onDrag;
    std::function<void()> onDragEnd;
    std::function<void()> onReset;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(width() / 2, 0, 1, height()), CV::border(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::border(this));
        painter.drawRoundedRect(QRectF(width() / 2.0 - 2, height() / 2.0 - 18, 4, 36), 2, 2);
    }
    void mousePressEvent(QMouseEvent *event) override { m_start = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !onDrag)
            return;
        const int delta = int(event->globalPosition().x() - m_start);
        m_start = event->globalPosition().x();
        onDrag(delta);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onDragEnd)
            onDragEnd();
    }
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (onReset)
            onReset();
    }

private:
    qreal m_start = 0;
};

// A Material icon as a button's icon.
QIcon iconOf(const QString &name, const QColor &colour)
{
    QPixmap pixmap(QSize(40, 40));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 20, 20), name, colour, 20);
    return QIcon(pixmap);
}

// The workspace's confirmations, in the app's themed dialog.
QCoro::Task<bool> confirmOn(QPointer<QWidget> context, QString title, QString message,
                            QString confirmLabel)
{
    if (!context)
        co_return false;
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
        QComboBox::paintEvent(event);
        QPainter painter(this);
        paintCVIcon(painter, QRectF(width() - 28, (height() - 20) / 2.0, 20, 20),
                    QStringLiteral("expand_more"), CV::muted(this), 20);
    }
};

} // namespace

class MaintenanceFilterChips : public FilterChips
{
public:
    using FilterChips::FilterChips;
};

MaintenanceWorkspace::MaintenanceWorkspace(MaintenanceWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-workspace"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Maintenance shortcuts"));
    const QPointer<QWidget> self(this);
    inputs.confirm = [self](QString title, QString message, QString confirmLabel) {
        return confirmOn(self, std::move(title), std::move(message), std::move(confirmLabel));
    };
    addMaintenanceRuleScreens(inputs.screens, self, inputs.onSessionExpired);
    m_controller = new MaintenanceWorkspaceController(std::move(inputs), this);
    build();
    connect(m_controller, &MaintenanceWorkspaceController::changed, this, [this] { refresh(); });
    connect(m_controller, &MaintenanceWorkspaceController::message, this,
            [this](const QString &text, std::chrono::milliseconds duration) {
                if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
                    messenger->showSnackBar({text, {}, {}, duration});
            });
    connect(m_controller, &MaintenanceWorkspaceController::searchTextReplaced, this,
            [this](const QString &text) {
                if (m_search->text() == text)
                    return;
                const QSignalBlocker blocker(m_search);
                m_search->setText(text);
            });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, m_controller,
            &MaintenanceWorkspaceController::setAppResumed);
    qApp->installEventFilter(this);
    applyMaintenanceTheme(this);
    new CVThemeDependency(this, [this] { restyle(); });
    restyle();
    refresh();
    QTimer::singleShot(0, this, [this] { setFocus(); });
}

MaintenanceWorkspace::~MaintenanceWorkspace()
{
    qApp->removeEventFilter(this);
}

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

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(maintenanceSpinner(m_loading), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_failureHolder = new QWidget(m_body);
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
    if (const auto &table = m_controller->inputs().screens.rulesTable) {
        m_rulesTable = table(m_collection, rulesTableActions());
        m_collection->addWidget(m_rulesTable->widget());
    }
    m_contentLayout->addWidget(m_collection, 5);
    m_divider = new QWidget(m_content);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    m_contentLayout->addWidget(m_divider);
    auto *resizer = new DetailsResizer(m_content);
    resizer->onDrag = [this](int delta) {
        m_controller->setDetailsWidth(std::max(360.0, double(m_details->width() - delta)), false);
    };
    resizer->onReset = [this] { m_controller->setDetailsWidth(std::nullopt); };
    m_resizer = resizer;
    m_contentLayout->addWidget(m_resizer);
    m_details = new MaintenanceDetailsPane(&m_controller->inputs().screens, m_content);
    m_details->onRetry = [this] {
        if (const std::optional<QString> &id = m_controller->selectedId())
            m_controller->loadDetail(*id);
    };
    m_details->onClose = [this] { m_controller->setDetailsOpen(false); };
    m_details->actionsFor
        = [this](const MaintenanceRecord &record) { return m_controller->detailsActions(record); };
    resizer->onDragEnd = [this] {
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

void MaintenanceWorkspace::restyle()
{
    const QString field
        = QStringLiteral("QLineEdit{background:%1;color:%2;border:none;border-radius:10px;"
                         "padding:0 12px;selection-background-color:%3}")
              .arg(CV::field(this).name(), CV::ink(this).name(), maintenanceAccent(this).name());
    m_search->setStyleSheet(field);
    const QString combo
        = QStringLiteral(
              "QComboBox{background:%1;color:%2;border:1px solid %3;"
              "border-radius:10px;padding:0 10px}"
              "QComboBox::drop-down{border:none;width:28px}QComboBox::down-arrow{image:none}")
              .arg(CV::field(this).name(), CV::ink(this).name(), CV::border(this).name());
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
    m_client->setIcon(iconOf(QStringLiteral("business"), CV::ink(this)));
    m_tools->setIcon(iconOf(QStringLiteral("grid_view"), CV::ink(this)));
    m_appBarTools->setIcon(iconOf(QStringLiteral("grid_view"), CV::ink(this)));
    m_rulesButton->setIcon(iconOf(QStringLiteral("account_tree"), CV::ink(this)));
    m_create->setIcon(iconOf(QStringLiteral("add"), CV::onColour(CV::brand())));
    m_create->setStyleSheet(maintenanceButtonSheet(this, true));
    CVTextStyle title = CV::heading(this);
    title.size = 25;
    title.weight = 600;
    title.letterSpacing = -0.6;
    m_title->setFont(title.font());
    const auto colour = [](QLabel *label, const QColor &ink) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
    };
    colour(m_title, CV::ink(this));
    CVTextStyle appTitle = CV::heading(this);
    appTitle.size = 17;
    m_appBarTitle->setFont(appTitle.font());
    colour(m_appBarTitle, CV::ink(this));
    CVTextStyle small = CV::small(this);
    small.size = 12;
    m_tagline->setFont(small.font());
    colour(m_tagline, CV::muted(this));
    small.size = 11.5;
    m_freshness->setFont(small.font());
    colour(m_freshness, CV::muted(this));
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, CV::border(this));
    m_divider->setPalette(divider);
    update();
}

void MaintenanceWorkspace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
    const QColor card = CV::cardColour(this);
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
    refresh();
}

void MaintenanceWorkspace::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    const MaintenanceLayout layout = maintenanceLayout(width());
    const bool detailsPage = showsDetailsPage();
    const bool starting = m_controller->loadingBootstrap();
    const std::optional<QString> &failure = m_controller->bootstrapError();
    const MaintenanceSectionText &section = maintenanceSectionText(m_controller->section());

    // The app bar: the details page, or the start and its failure.
    const bool appBar = detailsPage || starting || failure;
    m_appBar->setVisible(appBar);
    m_detailsBack->setVisible(detailsPage);
    m_detailsBack->setLabel(QStringLiteral("Back to ") + section.title.toLower());
    m_appBarClose->setVisible(!detailsPage && m_controller->inputs().onBack);
    m_appBarClose->setOnPressed(m_controller->inputs().onBack);
    m_appBarTitle->setText(detailsPage ? section.shortLabel : QStringLiteral("Maintenance"));
    const QList<QPair<QString, QString>> tools = m_controller->tools();
    m_appBarTools->setVisible(detailsPage && !tools.isEmpty());

    if (starting) {
        m_shownStateTitle.clear();
        m_body->setCurrentWidget(m_loading);
    } else if (failure) {
        m_shownStateTitle = QStringLiteral("Maintenance unavailable");
        const MaintenanceEmpty *shownFailure = m_failureHolder->findChild<MaintenanceEmpty *>();
        if (!shownFailure || shownFailure->message() != *failure) {
            QLayout *holder = m_failureHolder->layout();
            while (QLayoutItem *item = holder->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            m_shownStateTitle = QStringLiteral("Maintenance unavailable");
            auto *empty = new MaintenanceEmpty(m_shownStateTitle, *failure, QStringLiteral("inbox"),
                                               [this] { m_controller->retry(); });
            empty->setObjectName(QStringLiteral("maintenance-unavailable"));
            holder->addWidget(empty);
        }
        m_body->setCurrentWidget(m_failureHolder);
    } else {
        m_body->setCurrentWidget(m_ready);
    }
    const bool ready = !starting && !failure && m_controller->bootstrap();
    m_sideNavigation->setVisible(ready
                                 && layout.navigation != MaintenanceNavigationForm::bottomBar);
    if (layout.navigation != MaintenanceNavigationForm::bottomBar)
        m_sideNavigation->setForm(layout.navigation);
    m_sideNavigation->setSection(m_controller->section());
    m_bottomNavigation->setVisible(ready
                                   && layout.navigation == MaintenanceNavigationForm::bottomBar);
    m_bottomNavigation->setSection(m_controller->section());
    m_header->setVisible(ready && !detailsPage);
    m_toolbar->setVisible(ready && !detailsPage);
    if (ready) {
        refreshHeader(layout.desktop);
        refreshToolbar();
        refreshCollection();
        refreshDetails();
        relayout();
    }
    registerBackAction();
    update();
}

void MaintenanceWorkspace::refreshHeader(bool desktop)
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const MaintenanceBootstrap &bootstrap = *state.bootstrap();
    const MaintenanceSection current = state.section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    const int width = m_header->width() > 0 ? m_header->width() : this->width();
    const MaintenanceHeaderLayout header
        = maintenanceHeaderLayout(width, maintenanceTextScale(font()));
    const bool rulesOrService
        = current == MaintenanceSection::rules || current == MaintenanceSection::service;

    m_headerBack->setVisible(bool(state.inputs().onBack));
    m_headerBack->setOnPressed(state.inputs().onBack);
    m_title->setText(text.title);
    const bool creates = bootstrap.canCreateIn(current)
        && (current == MaintenanceSection::rules ? bool(state.inputs().screens.ruleEditor)
                                                 : bool(state.inputs().screens.recordEditor));
    m_create->setVisible(creates);
    m_create->setText(desktop ? text.createLabel : QStringLiteral("New"));
    m_create->setEnabled(!state.loadingList());
    m_rulesButton->setVisible(current == MaintenanceSection::service);

    QString name = QStringLiteral("Client");
    for (const MaintenanceChoice &client : bootstrap.clients) {
        if (client.id == bootstrap.selectedClientId)
            name = client.label;
    }
    const bool changeable = bootstrap.clients.size() >= 2;
    m_client->setText(name + (changeable ? QStringLiteral("  ▾") : QString()));
    m_client->setEnabled(changeable);
    m_client->setToolTip(changeable ? QStringLiteral("Change client: ") + name : name);
    const QList<QPair<QString, QString>> tools = state.tools();
    m_tools->setVisible(!tools.isEmpty());
    for (QPushButton *button : {m_tools, m_appBarTools}) {
        QMenu *menu = button->menu();
        if (!menu) {
            menu = new QMenu(button);
            button->setMenu(menu);
        }
        menu->clear();
        for (const auto &[resource, label] : tools) {
            QAction *action = menu->addAction(label);
            connect(action, &QAction::triggered, this,
                    [this, section = resource] { m_controller->openResource(section); });
        }
    }
    // Wide: the client and tools beside the title; otherwise a row below.
    if (m_titleRow->indexOf(m_client) < 0 && header.wide) {
        m_clientRow->removeWidget(m_client);
        m_clientRow->removeWidget(m_tools);
        m_titleRow->addWidget(m_client);
        m_titleRow->addWidget(m_tools);
    } else if (m_clientRow->indexOf(m_client) < 0 && !header.wide) {
        m_titleRow->removeWidget(m_client);
        m_titleRow->removeWidget(m_tools);
        m_clientRow->addWidget(m_client);
        m_clientRow->addWidget(m_tools);
        m_clientRow->addStretch(1);
    }

    const bool freshness = rulesOrService && state.page();
    m_tagline->setText(text.tagline);
    m_tagline->setVisible(!(header.narrow && header.largeText));
    m_freshness->setVisible(freshness);
    m_freshnessRefresh->setVisible(freshness);
    if (freshness) {
        QString fresh = QStringLiteral("Updating…");
        if (!state.loadingList())
            fresh = state.loadedAt() ? maintenanceFreshness(
                        state.loadedAt()->secsTo(MaintenanceWorkspaceController::clock()))
                                     : QStringLiteral("Not updated yet");
        m_freshness->setText(fresh);
        m_freshnessRefresh->setLabel(current == MaintenanceSection::rules
                                         ? QStringLiteral("Refresh rules")
                                         : QStringLiteral("Refresh notifications"));
        m_freshnessRefresh->setEnabled(!state.loadingList());
    }

    const std::optional<MaintenancePage> &page = state.page();
    m_tiles->setVisible(rulesOrService && page);
    m_chips->setVisible(!rulesOrService && page && !header.narrow);
    const QList<QPair<QString, QString>> filters = state.filters();
    if (rulesOrService && page) {
        QList<MaintenanceStatusTiles::Tile> tiles;
        for (const auto &[key, label] : filters)
            tiles.append({key, label, page->count(key), key == state.filter()});
        tiles.append(
            {QString(), QStringLiteral("All"), page->count(u"all"), state.filter().isEmpty()});
        m_tiles->setTiles(tiles, current == MaintenanceSection::rules,
                          QStringLiteral("maintenance-status-tiles-")
                              + maintenanceSectionName(current));
    } else if (page) {
        QList<FilterChips::Chip> chips;
        const auto chip = [&](const QString &key, const QString &label) {
            const std::optional<qint64> count
                = key.isEmpty() ? page->count(u"all") : page->count(key);
            chips.append({key,
                          count ? label + QStringLiteral("  ") + QString::number(*count) : label,
                          key == state.filter()});
        };
        chip(QString(), QStringLiteral("All"));
        for (const auto &[key, label] : filters)
            chip(key, label);
        m_chips->setChips(chips);
    }
}

void MaintenanceWorkspace::refreshToolbar()
{
    const MaintenanceSection current = m_controller->section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    m_search->setPlaceholderText(QStringLiteral("Search ") + text.shortLabel.toLower()
                                 + QStringLiteral("…"));
    const bool compact = m_toolbar->width() > 0 && m_toolbar->width() - 40 < 460;
    m_toolbarLayout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_shortcuts->setVisible(!compact);
    const bool records
        = current != MaintenanceSection::rules && current != MaintenanceSection::service;
    m_filterBox->setVisible(records);
    m_refresh->setVisible(records);
    refreshRuleFilters();
    m_refresh->setEnabled(!m_controller->loadingList());
    if (records) {
        const QSignalBlocker blocker(m_filterBox);
        m_filterBox->clear();
        m_filterBox->addItem(QStringLiteral("All"), QString());
        for (const auto &[key, label] : m_controller->filters())
            m_filterBox->addItem(label, key);
        m_filterBox->setCurrentIndex(std::max(0, m_filterBox->findData(m_controller->filter())));
        m_filterBox->setFixedWidth(compact ? std::max(120, m_toolbar->width() - 48 - 40) : 170);
    }
}

void MaintenanceWorkspace::refreshRuleFilters()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const MaintenanceScreens &screens = state.inputs().screens;
    const bool offered = state.hasListFilters() && screens.ruleFilters;
    m_ruleFilter->setVisible(offered);
    const int count = state.listFilters().count();
    m_ruleFilter->setText(count == 0 ? QStringLiteral("Filter")
                                     : QStringLiteral("Filter · ") + QString::number(count));
    m_ruleFilter->setEnabled(state.bootstrap().has_value());
    const QColor tone = count == 0 ? CV::ink(this) : maintenanceAccent(this);
    m_ruleFilter->setIcon(iconOf(QStringLiteral("filter_list"), tone));
    m_ruleFilter->setStyleSheet(
        maintenanceButtonSheet(this, false)
        + (count == 0 ? QString()
                      : QStringLiteral("QPushButton{color:%1;border-color:%1}").arg(tone.name())));
    const bool chips = state.hasListFilters() && !state.listFilters().isEmpty()
        && screens.ruleFilterChips && state.bootstrap();
    m_filterChipsHolder->setVisible(chips && !showsDetailsPage());
    const std::optional<MaintenanceRuleFilters> wanted
        = chips ? std::optional(state.listFilters()) : std::nullopt;
    if (wanted == m_shownChips)
        return;
    m_shownChips = wanted;
    // A chip may be what asked for the change: the old row goes later.
    if (m_filterChips) {
        m_filterChips->hide();
        m_filterChips->deleteLater();
    }
    m_filterChips = nullptr;
    if (!wanted)
        return;
    m_filterChips = screens.ruleFilterChips(
        m_filterChipsHolder, *wanted, *state.bootstrap(),
        [controller = QPointer(m_controller)](MaintenanceRuleFilters filters) {
            if (controller)
                controller->changeRuleFilters(filters);
        });
    if (m_filterChips)
        m_filterChipsHolder->layout()->addWidget(m_filterChips);
}

void MaintenanceWorkspace::refreshCollection()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const std::optional<MaintenancePage> &page = state.page();
    const MaintenanceSection current = state.section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    const auto showState = [this](const QString &title, const QString &message, const QString &icon,
                                  std::function<void()> retry) {
        QLayout *holder = m_collectionStateHolder->layout();
        while (QLayoutItem *item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        holder->addWidget(new MaintenanceEmpty(title, message, icon, std::move(retry)));
        m_collection->setCurrentWidget(m_collectionStateHolder);
        m_shownStateTitle = title;
    };
    m_shownStateTitle.clear();
    if (state.loadingList() && !page) {
        m_collection->setCurrentWidget(m_collectionSpinner);
        return;
    }
    if (state.listError() && !page) {
        showState(QStringLiteral("Records could not load"), *state.listError(),
                  QStringLiteral("inbox"), [this] { m_controller->loadList(); });
        return;
    }
    const bool empty = !page || (page->items.isEmpty() && page->upcoming.isEmpty());
    if (empty) {
        if (!state.search().trimmed().isEmpty() || !state.filter().isEmpty())
            showState(QStringLiteral("No matching records"),
                      QStringLiteral("Try a different search or filter."), text.icon, {});
        else
            showState(QStringLiteral("No ") + text.title.toLower() + QStringLiteral(" yet"),
                      QStringLiteral("Records for this client will appear here."), text.icon, {});
        return;
    }
    if (showRulesTable())
        return;
    MaintenanceRecordList::Content content;
    content.section = current;
    content.records = page->items;
    if (current == MaintenanceSection::service)
        content.upcoming = page->upcoming;
    content.bootstrap = state.bootstrap();
    content.selectedId = state.selectedId();
    content.loading = state.loadingList();
    content.loadingMore = state.loadingMore();
    content.hasMore = page->nextCursor.has_value();
    content.error = state.listError();
    content.busy = state.busyRuleIds() + state.busyServiceIds();
    m_list->setContent(std::move(content),
                       QStringLiteral("maintenance-records-") + maintenanceSectionName(current)
                           + u'-' + state.search().trimmed() + u'-' + state.filter());
    if (showMaintenanceServiceTable(*m_serviceTable, state, *m_list, m_collection->width()))
        m_collection->setCurrentWidget(m_serviceTable);
    else
        m_collection->setCurrentWidget(m_list);
}

void MaintenanceWorkspace::refreshDetails()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    MaintenanceDetailsPane::State details;
    details.section = state.section();
    details.record = state.record();
    details.bootstrap = state.bootstrap();
    details.loading = state.loadingDetail();
    details.error = state.detailError();
    details.selected = state.selectedId().has_value();
    details.busy = details.record
        && (state.busyRuleIds().contains(details.record->id)
            || state.busyServiceIds().contains(details.record->id));
    m_details->setState(std::move(details));
}

void MaintenanceWorkspace::relayout()
{
    const MaintenanceLayout layout = maintenanceLayout(width());
    const MaintenanceSection current = m_controller->section();
    const bool split
        = current == MaintenanceSection::rules || current == MaintenanceSection::service;
    const bool detailsPage = showsDetailsPage();
    m_contentLayout->setStretch(0, 5);
    m_contentLayout->setStretch(3, 7);
    m_collection->setMaximumWidth(QWIDGETSIZE_MAX);
    m_details->setMinimumWidth(0);
    m_details->setMaximumWidth(QWIDGETSIZE_MAX);
    if (!layout.desktop) {
        m_collection->setVisible(!detailsPage);
        m_details->setVisible(detailsPage);
        m_divider->hide();
        m_resizer->hide();
        m_details->setHeader(false, false);
        return;
    }
    if (!split) {
        m_collection->show();
        m_details->show();
        m_divider->show();
        m_resizer->hide();
        m_details->setHeader(false, false);
        return;
    }
    // The split view: the details pane only while open on a selection.
    const bool open = m_controller->detailsOpen() && m_controller->selectedId();
    m_divider->hide();
    if (!open) {
        m_collection->show();
        m_details->hide();
        m_resizer->hide();
        return;
    }
    const int contentWidth = m_content->width() > 0 ? m_content->width() : width();
    const int available
        = contentWidth - (current == MaintenanceSection::rules ? 690 : 560) - kResizerWidth;
    m_details->show();
    if (available < 360) {
        m_collection->hide();
        m_resizer->hide();
        m_details->setHeader(true, true);
        return;
    }
    const int pane
        = int(std::clamp(m_controller->detailsWidth().value_or(440.0), 360.0, double(available)));
    m_collection->show();
    m_resizer->show();
    m_details->setHeader(true, false);
    m_details->setFixedWidth(pane);
    m_contentLayout->setStretch(0, 1);
    m_contentLayout->setStretch(3, 0);
}

void MaintenanceWorkspace::registerBackAction()
{
    // The details page is a step of its own: the tab's back closes it.
    NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(this);
    const bool wanted = showsDetailsPage();
    if (!scope || wanted == m_registeredBack)
        return;
    m_registeredBack = wanted;
    if (!wanted) {
        scope->registerBackAction(std::nullopt);
        return;
    }
    QPointer<MaintenanceWorkspace> self(this);
    NativeWorkspaceBackAction action;
    action.label = QStringLiteral("Back to ")
        + maintenanceSectionText(m_controller->section()).title.toLower();
    action.persistent = true;
    action.handler
        = std::make_shared<const std::function<QCoro::Task<bool>()>>([self]() -> QCoro::Task<bool> {
              if (self)
                  self->m_controller->setDetailsOpen(false);
              co_return true;
          });
    scope->registerBackAction(action);
}

QCoro::Task<void> MaintenanceWorkspace::chooseClient()
{
    const std::optional<MaintenanceBootstrap> bootstrap = m_controller->bootstrap();
    if (!bootstrap || bootstrap->clients.size() < 2)
        co_return;
    QPointer<MaintenanceWorkspace> self(this);
    const QString before = bootstrap->selectedClientId;
    m_controller->raiseDialogDepth();
    std::optional<QString> chosen;
    try {
        chosen = co_await showMaintenanceClientPicker(this, bootstrap->clients, before);
    } catch (const std::exception &) { }
    if (!self)
        co_return;
    m_controller->lowerDialogDepth();
    // Another client loaded meanwhile: this answer is stale.
    if (!m_controller->bootstrap() || m_controller->bootstrap()->selectedClientId != before)
        co_return;
    co_await m_controller->chooseClient(chosen);
}

QCoro::Task<void> MaintenanceWorkspace::showShortcuts()
{
    const std::optional<MaintenanceBootstrap> &bootstrap = m_controller->bootstrap();
    const MaintenanceSection section = m_controller->section();
    const bool canCreate = bootstrap && bootstrap->canCreateIn(section)
        && (section == MaintenanceSection::rules
                ? bool(m_controller->inputs().screens.ruleEditor)
                : bool(m_controller->inputs().screens.recordEditor));
    QPointer<MaintenanceWorkspaceController> controller(m_controller);
    m_controller->raiseDialogDepth();
    try {
        co_await showMaintenanceShortcuts(this, section, canCreate);
    } catch (const std::exception &) { }
    if (controller)
        controller->lowerDialogDepth();
}

bool MaintenanceWorkspace::typing() const
{
    const QWidget *focus = QApplication::focusWidget();
    for (const QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget) || widget->inherits("QTextEdit")
            || widget->inherits("QPlainTextEdit"))
            return true;
        if (widget == this)
            break;
    }
    return false;
}

void MaintenanceWorkspace::keyPressEvent(QKeyEvent *event)
{
    if (!handleShortcut(event))
        QWidget::keyPressEvent(event);
}

bool MaintenanceWorkspace::handleShortcut(QKeyEvent *event)
{
    if (m_controller->loadingBootstrap() || m_controller->bootstrapError())
        return false;
    const MaintenanceShortcutMatch match
        = maintenanceShortcutFor(event->key(), event->modifiers(), event->text());
    if (match.shortcut == MaintenanceShortcut::none)
        return false;
    if (match.skipWhileTyping && typing())
        return false;
    const std::optional<MaintenanceBootstrap> &bootstrap = m_controller->bootstrap();
    switch (match.shortcut) {
    case MaintenanceShortcut::create:
        if (bootstrap && bootstrap->canCreateIn(m_controller->section())
            && !m_controller->loadingList())
            m_controller->edit();
        break;
    case MaintenanceShortcut::search:
        m_search->setFocus();
        m_search->selectAll();
        break;
    case MaintenanceShortcut::refresh:
        if (!m_controller->loadingList())
            m_controller->loadList(false, false, m_controller->selectedId());
        break;
    case MaintenanceShortcut::next:
        step(1);
        break;
    case MaintenanceShortcut::previous:
        step(-1);
        break;
    case MaintenanceShortcut::escape:
        escape();
        break;
    case MaintenanceShortcut::tick:
        m_controller->toggleChecked();
        break;
    case MaintenanceShortcut::help:
        showShortcuts();
        break;
    case MaintenanceShortcut::none:
        break;
    }
    return true;
}

void MaintenanceWorkspace::step(int delta)
{
    const std::optional<MaintenancePage> &page = m_controller->page();
    if (typing() || !page || page->items.isEmpty() || m_controller->loadingList())
        return;
    const QList<MaintenanceRecord> &items = page->items;
    int index = -1;
    if (const std::optional<QString> &selected = m_controller->selectedId()) {
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).id == *selected)
                index = i;
        }
    }
    int target = 0;
    if (index < 0)
        target = delta > 0 ? 0 : int(items.size()) - 1;
    else
        target = std::clamp(index + delta, 0, int(items.size()) - 1);
    if (target == index)
        return;
    const QString id = items.at(target).id;
    m_controller->openRecord(id);
    QPointer<MaintenanceRecordList> list(m_list);
    QPointer<MaintenanceServiceTable> table(m_serviceTable);
    QTimer::singleShot(0, this, [list, table, id, delta] {
        if (list)
            list->revealRecord(id, delta < 0);
        if (table && table->isVisible())
            table->revealRecord(id, delta < 0);
    });
    if (m_rulesTable)
        m_rulesTable->revealRule(id);
}

MaintenanceRulesTableActions MaintenanceWorkspace::rulesTableActions()
{
    QPointer<MaintenanceWorkspaceController> state(m_controller);
    MaintenanceRulesTableActions actions;
    actions.open = [this](QString id) {
        setFocus();
        m_controller->openRecord(id);
    };
    actions.toggleActive = [state](MaintenanceRecord rule, bool active) {
        if (state)
            state->toggleRuleActive(std::move(rule), active);
    };
    actions.completeService = [state](MaintenanceRecord rule) {
        if (state)
            state->completeService(std::move(rule));
    };
    actions.ruleMenu = [state](const MaintenanceRecord &rule) {
        return state ? state->ruleMenu(rule) : QList<MaintenanceMenuItem>();
    };
    actions.showMenu = [this](QList<MaintenanceMenuItem> items, QPoint at) {
        showMaintenanceMenu(this, items, at, QStringLiteral("maintenance-rule-menu"));
    };
    actions.openNotifications = [state](MaintenanceRecord rule) {
        if (state)
            state->openRuleNotifications(std::move(rule));
    };
    actions.sort = [state](std::optional<QString> sort) {
        if (state)
            state->changeRuleSort(sort);
    };
    actions.check = [state](QString id, bool checked) {
        if (state)
            state->setChecked(id, checked);
    };
    actions.checkAll = [state](bool checked) {
        if (state)
            state->setAllChecked(checked);
    };
    actions.clearChecked = [state] {
        if (state)
            state->clearChecked();
    };
    actions.bulkSetActive = [state](bool active) {
        if (state)
            state->bulkSetActive(active);
    };
    actions.bulkCopy = [state] {
        if (state)
            state->bulkCopy();
    };
    actions.loadMore = [state] {
        if (state)
            state->loadList(true);
    };
    return actions;
}

// The rules table where the rules list is at least 560 wide.
bool MaintenanceWorkspace::showRulesTable()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const int width = m_collection->width() > 0 ? m_collection->width() : m_content->width();
    if (!m_rulesTable || state.section() != MaintenanceSection::rules || width < 560
        || !state.page())
        return false;
    MaintenanceRulesTableContent content;
    content.rules = state.page()->items;
    content.bootstrap = state.bootstrap();
    content.selectedId = state.selectedId();
    content.activeBusyIds = state.busyRuleIds();
    content.checkedIds = state.checkedIds();
    content.sort = state.ruleSort();
    content.canCopy = state.canCopyRules();
    content.hasMore = state.page()->nextCursor.has_value();
    content.loadingMore = state.loadingMore();
    m_rulesTable->setContent(std::move(content));
    m_collection->setCurrentWidget(m_rulesTable->widget());
    return true;
}

void MaintenanceWorkspace::escape()
{
    const QWidget *focus = QApplication::focusWidget();
    if (typing() && focus != m_search)
        return;
    if (focus == m_search || !m_search->text().isEmpty()) {
        if (!m_search->text().isEmpty()) {
            m_search->clear();
            m_controller->searchChanged(QString());
        }
        setFocus();
        return;
    }
    if (!m_controller->checkedIds().isEmpty()) {
        m_controller->clearChecked();
        return;
    }
    if (m_controller->detailsOpen())
        m_controller->setDetailsOpen(false);
}

bool MaintenanceWorkspace::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        m_controller->setVisible(true);
        break;
    case QEvent::Hide:
        m_controller->setVisible(false);
        break;
    case QEvent::ShortcutOverride: {
        // Keys the focused field leaves alone reach the workspace; Escape
        // and the Ctrl keys win over the field.
        auto *key = static_cast<QKeyEvent *>(event);
        const MaintenanceShortcutMatch match
            = maintenanceShortcutFor(key->key(), key->modifiers(), key->text());
        if (match.shortcut != MaintenanceShortcut::none && !match.skipWhileTyping) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

bool MaintenanceWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool inside = widget && (widget == this || isAncestorOf(widget));
    if (!inside)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_controller->pointerDown();
        return m_controller->absorbing();
    case QEvent::MouseButtonRelease:
        if (m_controller->absorbing()) {
            m_controller->endFocusClick();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        if (watched == this)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const MaintenanceShortcutMatch match
            = maintenanceShortcutFor(key->key(), key->modifiers(), key->text());
        if (match.shortcut != MaintenanceShortcut::none && !match.skipWhileTyping)
            return handleShortcut(key);
        return false;
    }
    default:
        return false;
    }
}
