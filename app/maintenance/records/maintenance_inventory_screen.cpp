/*
 * Shows the inventory as a list beside a details pane, or as one of the two when the window is
 * narrow, and opens it as a route. The state object holds the data: clicks and typing call it, its
 * change signal queues a refresh, and the refresh brings the widgets in line with it. Bars, chips
 * and buttons made in the constructor are kept and updated, while the rows and the details pane
 * are rebuilt each time. Which buttons appear follows the action names carried by the page and the
 * item. The opening coroutine registers the close guard and back step, waits for the route to end
 * and then closes the state.
 */
#include "app/maintenance/records/maintenance_inventory_screen.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/records/maintenance_inventory_state.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// Width in pixels from which the list and the details stand side by side: at 880 both show, at 879
// one of them does.
constexpr int kWide = 880;
constexpr int kListWidth = 330;
const QString kDot = QStringLiteral(" \u00B7 ");

// Plain text format matters here, because names and notes come from records: with Qt's automatic
// detection, text that looks like markup would be rendered and not shown as typed. The colour is
// looked up through the parent, so the parent should already sit where the theme applies.
QLabel *textLabel(const QString &text, QWidget *parent, int size = 13, int weight = 400,
                  bool muted = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    setMaintenanceTextColour(label, muted ? CV::muted(parent) : CV::ink(parent));
    return label;
}

// The page paints its own surface under its scrolling areas.
void transparent(QScrollArea *area)
{
    // May be called before the area has a content widget, as happens for the rows and the details.
    // For those, the refresh clears the fill of the content itself after setting it.
    area->viewport()->setAutoFillBackground(false);
    if (QWidget *content = area->widget())
        content->setAutoFillBackground(false);
}

QString joined(const QStringList &parts)
{
    // Empty parts are dropped before joining, so a record without a subtitle starts with its
    // status and not with a dot.
    QStringList shown;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            shown.append(part);
    }
    return shown.join(kDot);
}

// The names of the actions that an item or page permits. Buttons are offered by looking up a name
// in this list, and an absent list gives no names. Entries that are not text are skipped.
QStringList actionsOf(const MaintenanceValue &object)
{
    QStringList names;
    for (const MaintenanceValue &name : object[u"actions"].items()) {
        if (name.isText())
            names.append(name.toText());
    }
    return names;
}

// Keeps the entries that are objects, so callers can look up keys in each one without checking its
// type first.
MaintenanceValue::List mapsOf(const MaintenanceValue &value)
{
    MaintenanceValue::List maps;
    for (const MaintenanceValue &item : value.items()) {
        if (item.isMap())
            maps.push_back(item);
    }
    return maps;
}

// The object name identifies the button, and the icon is tinted at creation to suit the fill: the
// colour that goes on the brand colour for a filled button, the normal ink otherwise.
QPushButton *button(const QString &text, const QString &name, bool filled, QWidget *parent,
                    const QString &icon = {})
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setStyleSheet(maintenanceButtonSheet(parent, filled));
    if (!icon.isEmpty())
        made->setIcon(
            maintenanceIcon(icon, filled ? CV::onColour(CV::brand()) : CV::ink(parent), 18));
    return made;
}

// A bordered card in the theme's border colour.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *made = new QFrame(parent);
    made->setObjectName(name);
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw a border around the labels inside the card as well.
    made->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:8px}")
                            .arg(name, CV::border(parent).name()));
    return made;
}

// Label over value, the value selectable; pairs without text left out.
QWidget *facts(const QList<QPair<QString, QString>> &pairs, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto &[label, value] : pairs) {
        if (value.isEmpty())
            continue;
        auto *pair = new QWidget(box);
        auto *lines = new QVBoxLayout(pair);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(textLabel(label, pair, 12, 400, true));
        QLabel *shown = textLabel(value, pair, 14);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(shown);
        column->addWidget(pair);
    }
    return box;
}

// One row of the list: title of up to two lines, the second line, a
// chevron; tinted while selected.
class InventoryRow : public QAbstractButton
{
public:
    // A row holds finished texts and its selected state from creation on. It has no setters, so a
    // change of data or selection is shown by making a new row.
    InventoryRow(QString title, QString detail, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_title(std::move(title))
        , m_detail(std::move(detail))
        , m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_title);
    }

    QSize sizeHint() const override { return {kListWidth, 66}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The selection tint wins over the hover tint, so a selected row looks the same under the
        // pointer.
        if (m_selected)
            painter.fillRect(rect(), CV::withAlpha(maintenanceAccent(this), 0.16));
        else if (underMouse() && isEnabled())
            painter.fillRect(rect(), CV::withAlpha(CV::ink(this), 0.05));
        // The 34 pixels kept free on the right hold the chevron, which is 18 wide and starts 28
        // from the edge.
        const QRect area = rect().adjusted(14, 8, -34, -8);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(isEnabled() ? CV::ink(this) : CV::muted(this));
        const QFontMetrics metrics(font);
        // Elides by total length for two lines, less 20 pixels for the space lost where the line
        // breaks. A row 306 wide has 258 for text, so the title is cut at 496.
        const QString title = metrics.elidedText(m_title, Qt::ElideRight, area.width() * 2 - 20);
        const QRect titleBox = painter.boundingRect(area, Qt::TextWordWrap, title);
        // Wrapping can still need a third line when long words break badly. The cap holds the
        // title's box to two lines, so the detail below it keeps its place within the row.
        const int titleHeight = std::min(titleBox.height(), metrics.lineSpacing() * 2);
        painter.drawText(QRect(area.left(), area.top(), area.width(), titleHeight),
                         Qt::TextWordWrap, title);
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(CV::muted(this));
        const QFontMetrics small(font);
        // Drawing at a point places the baseline, hence the ascent is added to put the top of the
        // detail text 2 pixels under the title.
        painter.drawText(QPoint(area.left(), area.top() + titleHeight + small.ascent() + 2),
                         small.elidedText(m_detail, Qt::ElideRight, area.width()));
        painter.drawPixmap(
            rect().right() - 28, rect().center().y() - 9,
            maintenanceIcon(QStringLiteral("chevron_right"), CV::muted(this), 18).pixmap(18, 18));
        painter.setPen(CV::border(this));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }

private:
    QString m_title;
    QString m_detail;
    bool m_selected;
};

// A free coroutine and not a lambda with captures: its parameter is copied into the coroutine's
// frame and stays alive across the wait, whereas captures would go with the lambda object. A
// screen that no longer exists has nothing to object to, so the answer is yes.
QCoro::Task<bool> closeGuardOf(QPointer<MaintenanceInventoryScreen> screen)
{
    if (!screen)
        co_return true;
    const bool yes = co_await screen->canClose();
    co_return yes;
}

// Answers true whether or not leave() acted. During a save or an import leave() does nothing, and
// the screen stays where it is.
QCoro::Task<bool> backStepOf(QPointer<MaintenanceInventoryScreen> screen)
{
    if (screen)
        screen->leave();
    co_return true;
}

} // namespace

// Builds the fixed widgets once, in the order state, bars, list, details. The signals are
// connected before the first load, and refresh() comes after the last widget because it touches
// nearly all of them.
MaintenanceInventoryScreen::MaintenanceInventoryScreen(MaintenanceScreenContext screen,
                                                       QString resource, QWidget *parent)
    : QWidget(parent)
    , m_screen(std::move(screen))
{
    setObjectName(QStringLiteral("maintenance-inventory"));
    setFocusPolicy(Qt::StrongFocus);
    applyMaintenanceTheme(this);
    // The cast gives null when the repository is not of the resource kind. The state is a child of
    // the screen and calls back through its two signals, connected just below.
    m_state = new MaintenanceInventoryState(
        dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository),
        m_screen.bootstrap.selectedClientId, std::move(resource), m_screen.onSessionExpired, this);
    connect(m_state, &MaintenanceInventoryState::changed, this, [this] { scheduleRefresh(); });
    connect(m_state, &MaintenanceInventoryState::message, this,
            [this](const QString &text) { showMessage(text); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("maintenance-inventory-bar"));
    bar->setMinimumHeight(52);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("maintenance-inventory-close"));
    m_close->setToolTip(QStringLiteral("Back"));
    m_close->setAutoRaise(true);
    m_close->setIcon(maintenanceIcon(QStringLiteral("arrow_back"), CV::ink(this), 22));
    connect(m_close, &QToolButton::clicked, this, [this] { leave(); });
    barRow->addWidget(m_close);
    barRow->addWidget(textLabel(QStringLiteral("Inventory and purchasing"), bar, 18, 600), 1);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("maintenance-inventory-refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh inventory"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(maintenanceIcon(QStringLiteral("refresh"), CV::ink(this), 22));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->load(); });
    barRow->addWidget(m_refresh);
    layout->addWidget(bar);

    auto *chipsScroll = new QScrollArea(this);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget follows the width of the area, and the stretch after the last chip takes
    // up the spare room. When the chips need more width than there is, the row scrolls sideways.
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFixedHeight(48);
    auto *chips = new QWidget(chipsScroll);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(12, 6, 12, 6);
    chipRow->setSpacing(8);
    for (const QString &key : maintenanceInventoryResources()) {
        auto *chip = new QPushButton(maintenanceInventoryLabel(key), chips);
        chip->setObjectName(QStringLiteral("maintenance-inventory-chip-") + key);
        chip->setCheckable(true);
        chip->setProperty("resource", key);
        // A checkable button flips its own mark on a click, so clicking the current chip would
        // clear it. The refresh queued after the change sets the marks from the state again, even
        // if the collection stayed the same.
        connect(chip, &QPushButton::clicked, this, [this, key] {
            m_state->changeResource(key);
            scheduleRefresh();
        });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch();
    chipsScroll->setWidget(chips);
    transparent(chipsScroll);
    layout->addWidget(chipsScroll);

    m_busyBar = new QProgressBar(this);
    // An empty range turns the bar into a moving busy indicator without a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(3);
    layout->addWidget(m_busyBar);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("maintenance-inventory-error"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 8, 14, 8);
    auto *info = new QLabel(m_banner);
    info->setPixmap(maintenanceIcon(QStringLiteral("info"), QColor(0xFFC0392B), 20).pixmap(20, 20));
    bannerRow->addWidget(info);
    m_bannerText = textLabel({}, m_banner);
    m_bannerText->setObjectName(QStringLiteral("maintenance-inventory-error-text"));
    bannerRow->addWidget(m_bannerText, 1);
    m_retry = button(QStringLiteral("Retry"), QStringLiteral("maintenance-inventory-retry"), false,
                     m_banner);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->load(); });
    bannerRow->addWidget(m_retry);
    layout->addWidget(m_banner);

    auto *body = new QWidget(this);
    auto *bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);

    m_listColumn = new QWidget(body);
    auto *list = new QVBoxLayout(m_listColumn);
    list->setContentsMargins(12, 8, 12, 0);
    list->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_listColumn);
    m_search->setObjectName(QStringLiteral("maintenance-inventory-search"));
    m_search->setMaxLength(200);
    m_search->addAction(maintenanceIcon(QStringLiteral("search"), CV::muted(this), 18),
                        QLineEdit::LeadingPosition);
    // Listens to textEdited, which reports typing but not setText(), so the refresh can write the
    // state's search text into the box without it coming back as an edit. Typing just stores the
    // text here, while Return or the arrow button starts the load.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_state->load(); });
    searchRow->addWidget(m_search, 1);
    m_searchGo = new QToolButton(m_listColumn);
    m_searchGo->setObjectName(QStringLiteral("maintenance-inventory-search-go"));
    m_searchGo->setToolTip(QStringLiteral("Search inventory"));
    m_searchGo->setAutoRaise(true);
    m_searchGo->setIcon(maintenanceIcon(QStringLiteral("arrow_forward"), CV::ink(this), 20));
    connect(m_searchGo, &QToolButton::clicked, this, [this] { m_state->load(); });
    searchRow->addWidget(m_searchGo);
    list->addLayout(searchRow);
    m_create = button({}, QStringLiteral("maintenance-inventory-create"), true, m_listColumn,
                      QStringLiteral("add"));
    connect(m_create, &QPushButton::clicked, this, [this] { edit(true); });
    list->addWidget(m_create);
    auto *fileRow = new QHBoxLayout;
    m_import = button(QStringLiteral("Import file"), QStringLiteral("maintenance-inventory-import"),
                      false, m_listColumn, QStringLiteral("upload_file"));
    connect(m_import, &QPushButton::clicked, this, [this] { importFile(); });
    fileRow->addWidget(m_import);
    m_export = button(QStringLiteral("Export / template"),
                      QStringLiteral("maintenance-inventory-export"), false, m_listColumn,
                      QStringLiteral("download"));
    m_export->setToolTip(QStringLiteral("Export catalogue or template"));
    auto *menu = new QMenu(m_export);
    menu->setObjectName(QStringLiteral("maintenance-inventory-export-menu"));
    const QList<QPair<QString, QString>> entries {
        {QStringLiteral("export:xlsx"), QStringLiteral("Export catalogue XLSX")},
        {QStringLiteral("export:csv"), QStringLiteral("Export catalogue CSV")},
        {QStringLiteral("template:xlsx"), QStringLiteral("Import template XLSX")},
        {QStringLiteral("template:csv"), QStringLiteral("Import template CSV")}};
    // The value is the part before and after the colon, such as "template:csv", and goes to the
    // state as it stands. The lambda takes its own copy, since the loop's binding ends with each
    // turn.
    for (const auto &[value, label] : entries) {
        QAction *action = menu->addAction(label);
        action->setData(value);
        connect(action, &QAction::triggered, this,
                [this, value = value] { m_state->exportFile(value); });
    }
    m_export->setMenu(menu);
    fileRow->addWidget(m_export);
    list->addLayout(fileRow);
    m_loadingBar = new QProgressBar(m_listColumn);
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setTextVisible(false);
    m_loadingBar->setFixedHeight(3);
    list->addWidget(m_loadingBar);
    m_rowsScroll = new QScrollArea(m_listColumn);
    m_rowsScroll->setFrameShape(QFrame::NoFrame);
    m_rowsScroll->setWidgetResizable(true);
    m_rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transparent(m_rowsScroll);
    list->addWidget(m_rowsScroll, 1);
    bodyRow->addWidget(m_listColumn);

    // A one pixel wide widget filled with the border colour serves as the line between the
    // columns, and is hidden in the narrow layout.
    m_divider = new QWidget(body);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, CV::border(this));
    m_divider->setPalette(line);
    bodyRow->addWidget(m_divider);

    m_detailsColumn = new QWidget(body);
    auto *detailsLayout = new QVBoxLayout(m_detailsColumn);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(0);
    m_back = button({}, QStringLiteral("maintenance-inventory-back"), false, m_detailsColumn,
                    QStringLiteral("arrow_back"));
    m_back->setFlat(true);
    // Clearing the selection is what brings the list back in the narrow layout, where refresh()
    // shows one column according to whether something is selected.
    connect(m_back, &QPushButton::clicked, this, [this] { m_state->clearSelection(); });
    detailsLayout->addWidget(m_back, 0, Qt::AlignLeft);
    m_detailsScroll = new QScrollArea(m_detailsColumn);
    m_detailsScroll->setFrameShape(QFrame::NoFrame);
    m_detailsScroll->setWidgetResizable(true);
    m_detailsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transparent(m_detailsScroll);
    detailsLayout->addWidget(m_detailsScroll, 1);
    bodyRow->addWidget(m_detailsColumn, 1);
    layout->addWidget(body, 1);

    refresh();
    m_state->load();
}

MaintenanceInventoryScreen::~MaintenanceInventoryScreen()
{
    m_state->close();
    // An open dialog hands its guard back as it goes: while the guard's
    // slot still exists.
    qDeleteAll(findChildren<MaintenanceInventoryEditor *>());
}

// Refuses outright while work is running, agrees when no editor is open, and otherwise leaves the
// answer to the open editor's own question.
QCoro::Task<bool> MaintenanceInventoryScreen::canClose()
{
    if (m_state->busy() || m_state->importing())
        co_return false;
    if (!m_editorGuard)
        co_return true;
    // A copy is held for the length of the wait, because the member may be emptied when the dialog
    // goes while its question is still pending.
    const MaintenanceInventoryEditor::Guard guard = m_editorGuard;
    const bool yes = co_await guard();
    co_return yes;
}

// The check that needs no waiting, and a stricter one than canClose(): an open editor counts as
// not ready even when nothing in it was changed, since finding that out could mean asking the
// user.
bool MaintenanceInventoryScreen::canPrepareUpdate() const
{
    return !m_state->closed() && !m_state->busy() && !m_state->importing() && !m_editorGuard;
}

// Does nothing while the state is busy or importing, so the back button, Escape and the back step
// can't abandon running work. Otherwise it just emits the signal, and the code that opened the
// screen takes the route down.
void MaintenanceInventoryScreen::leave()
{
    if (m_state->busy() || m_state->importing())
        return;
    Q_EMIT finished();
}

void MaintenanceInventoryScreen::showMessage(const QString &text)
{
    // Without a messenger above this widget the message is dropped silently.
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar({.message = text, .duration = 4s});
}

// Merges several changes in one turn of the event loop into a single refresh. The delay has a
// second purpose: a refresh deletes the rows and the details, and running it straight from a click
// would destroy the button whose signal is still being handled.
void MaintenanceInventoryScreen::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change arising during it queues another one and is
        // not lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Brings the widgets in line with the state and holds no data of its own except the id last shown.
// The order matters in the second half: focus and scroll positions are read before the rows and
// details are replaced, and put back afterwards.
void MaintenanceInventoryScreen::refresh()
{
    const MaintenanceInventoryState &state = *m_state;
    const bool busy = state.busy();
    const QString &resource = state.resource();
    m_close->setEnabled(!busy && !state.importing());
    m_refresh->setEnabled(!busy && !state.loading());
    for (QPushButton *chip : std::as_const(m_chips)) {
        const bool current = chip->property("resource").toString() == resource;
        chip->setChecked(current);
        chip->setEnabled(!busy);
        chip->setStyleSheet(maintenanceButtonSheet(this, current));
    }
    m_busyBar->setVisible(busy);
    m_banner->setVisible(state.error().has_value());
    m_bannerText->setText(state.error().value_or(QString()));
    m_retry->setEnabled(!busy);
    // Writing the same text again would move the cursor to the end while the user is typing, so
    // the box is touched only when it differs from the state.
    if (m_search->text() != state.search())
        m_search->setText(state.search());
    m_search->setPlaceholderText(QStringLiteral("Search ")
                                 + maintenanceInventoryLabel(resource).toLower());
    m_search->setEnabled(!busy);
    m_searchGo->setEnabled(!busy);
    // With no page loaded an empty value stands in, whose lookups yield no permission and no
    // actions, so the create, import and export buttons stay hidden.
    const MaintenanceValue page = state.page().value_or(MaintenanceValue());
    m_create->setText(maintenanceInventoryNewLabel(resource));
    m_create->setVisible(page[u"can_create"].isTrue());
    m_create->setEnabled(!busy);
    const QStringList pageActions = actionsOf(page);
    // Both file buttons need the catalogue, a loaded page and the matching action name in that
    // page.
    const bool catalogue = resource == u"catalogue" && state.page();
    m_import->setVisible(catalogue && pageActions.contains(u"import"_qs));
    m_export->setVisible(catalogue && pageActions.contains(u"export"_qs));
    m_import->setEnabled(!busy);
    m_export->setEnabled(!busy);
    m_loadingBar->setVisible(state.loading());
    const bool wide = width() >= kWide;
    const bool selected = state.selectedId().has_value();
    // Narrow shows the list until something is selected and then the details. The width limits are
    // lifted there, because the 330 pixels meant for the side column would leave the rest of the
    // window empty.
    m_listColumn->setVisible(wide || !selected);
    m_listColumn->setMaximumWidth(wide ? kListWidth : QWIDGETSIZE_MAX);
    m_listColumn->setMinimumWidth(wide ? kListWidth : 0);
    m_divider->setVisible(wide);
    m_detailsColumn->setVisible(wide || selected);
    m_back->setVisible(!wide && selected);
    m_back->setText(maintenanceInventoryLabel(resource));
    m_back->setEnabled(!busy);
    // The rows and details are made again: the user's place in them and
    // the keyboard focus stay.
    QWidget *focused = QApplication::focusWidget();
    // Has to be found out before the rebuild, which may delete the focused widget, such as the row
    // just clicked or the kit count box.
    const bool focusInside = focused && isAncestorOf(focused);
    const int rowsAt = m_rowsScroll->verticalScrollBar()->value();
    const int detailsAt = m_detailsScroll->verticalScrollBar()->value();
    // Compared before the stored id is overwritten. Another item starts at the top of its details,
    // while a refresh of the same one keeps its scroll position.
    const bool sameItem = m_shownId == state.selectedId();
    m_shownId = state.selectedId();
    refreshRows();
    // takeWidget() hands the ownership back, so the old pane is deleted here. On the first pass
    // there is none, and deleting null does nothing.
    delete m_detailsScroll->takeWidget();
    QWidget *pane = details();
    m_detailsScroll->setWidget(pane);
    // Has to follow setWidget(), which switches the background fill on. Before it, the call would
    // be undone and the pane would cover the surface painted by the page.
    pane->setAutoFillBackground(false);
    // Waits a turn so that the new contents are laid out and the scroll bars have their ranges.
    // Set at once, the values would be clamped to ranges that are not yet right. A position beyond
    // a shorter list ends at its last point.
    QTimer::singleShot(0, this, [this, rowsAt, detailsAt, sameItem] {
        m_rowsScroll->verticalScrollBar()->setValue(rowsAt);
        if (sameItem)
            m_detailsScroll->verticalScrollBar()->setValue(detailsAt);
    });
    // If the rebuild removed the focused widget, the screen takes the focus itself, which keeps
    // Escape working. Focus that survived, for example in the search box, is left alone.
    if (focusInside && !QApplication::focusWidget())
        setFocus();
}

// Builds the new rows completely and then swaps them for the old ones. Nothing outside may keep a
// pointer to a row, since the next refresh deletes it.
void MaintenanceInventoryScreen::refreshRows()
{
    const MaintenanceInventoryState &state = *m_state;
    const bool busy = state.busy();
    const QString &resource = state.resource();
    auto *rows = new QWidget(m_rowsScroll);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const MaintenanceValue page = state.page().value_or(MaintenanceValue());
    const MaintenanceValue::List items = mapsOf(page[u"items"]);
    for (const MaintenanceValue &item : items) {
        const QString id = maintenanceText(item[u"id"]);
        const MaintenanceValue &data = item[u"data"];
        // The second line starts with subtitle and status, and two collections add to it: orders
        // their total, catalogue parts the stock on hand with its unit. Blank parts vanish in
        // joined().
        QStringList second {maintenanceText(item[u"subtitle"]),
                            maintenanceInventoryStatusLabel(item[u"status"])};
        if (resource == u"purchase_orders")
            second.append(maintenanceCurrency(data[u"total"]));
        if (resource == u"catalogue")
            second.append(maintenanceNumber(data[u"on_hand"]) + u' '
                          + maintenanceText(data[u"unit_label"]) + QStringLiteral(" on hand"));
        // Comparing the optional id with the text is false when nothing is selected, so no
        // separate test is needed.
        auto *row = new InventoryRow(maintenanceText(item[u"title"]), joined(second),
                                     state.selectedId() == id, rows);
        row->setObjectName(QStringLiteral("maintenance-inventory-row-") + id);
        row->setEnabled(!busy);
        // The id is captured by value, because the page and its items are local copies that end
        // with this method.
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_state->select(id); });
        column->addWidget(row);
    }
    // A null cursor means there is nothing further to fetch, and it is also what an absent page
    // gives. The button is disabled during a load, so a second click can't ask for the same page
    // twice.
    if (!page[u"next_cursor"].isNull()) {
        QPushButton *more = button(QStringLiteral("Load more"),
                                   QStringLiteral("maintenance-inventory-load-more"), false, rows);
        more->setEnabled(!state.loading() && !busy);
        connect(more, &QPushButton::clicked, this, [this] { m_state->load(true); });
        column->addWidget(more);
    }
    // The order of the cases decides the text: a running load comes first, then a page that never
    // arrived, and "No suppliers found." is said only for a page that did arrive without items.
    if (items.empty()) {
        QString empty;
        if (state.loading())
            empty = QStringLiteral("Loading inventory\u2026");
        else if (!state.page())
            empty = QStringLiteral("Inventory is unavailable.");
        else
            empty = QStringLiteral("No ") + maintenanceInventoryLabel(resource).toLower()
                + QStringLiteral(" found.");
        QLabel *label = textLabel(empty, rows, 13, 400, true);
        label->setObjectName(QStringLiteral("maintenance-inventory-empty"));
        label->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(label);
    }
    column->addStretch();
    // Deletes the previous rows together with their connections. This is why row clicks reach the
    // refresh through the queue.
    delete m_rowsScroll->takeWidget();
    m_rowsScroll->setWidget(rows);
    rows->setAutoFillBackground(false);
}

// Returns a new pane that the caller puts in the scroll area, which then owns it. The early
// returns cover no selection, a selection still loading and one that failed, in that order, so the
// code after them may read the item.
QWidget *MaintenanceInventoryScreen::details()
{
    const MaintenanceInventoryState &state = *m_state;
    const QString &resource = state.resource();
    // Made in the scroll area, so that its texts read the theme there.
    auto *pane = new QWidget(m_detailsScroll);
    pane->setObjectName(QStringLiteral("maintenance-inventory-details"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    // Adds one message centred between two stretches and returns the pane, so that a case can end
    // with a single return.
    const auto centred = [&](const QString &text) {
        QLabel *label = textLabel(text, pane, 14, 400, true);
        label->setObjectName(QStringLiteral("maintenance-inventory-details-text"));
        label->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(label);
        column->addStretch();
        return pane;
    };
    if (!state.selectedId())
        return centred(maintenanceInventoryEmptyDetails(resource));
    if (state.selecting()) {
        column->addStretch();
        column->addWidget(maintenanceSpinner(pane), 0, Qt::AlignCenter);
        column->addStretch();
        return pane;
    }
    if (!state.showsSelected())
        return centred(QStringLiteral("Details could not load. Refresh to try again."));
    // References into the state, good for building the pane but not for keeping. The click
    // handlers below therefore capture the screen, or a copy of the value they need.
    const MaintenanceValue &item = state.item();
    const MaintenanceValue &data = item[u"data"];
    const bool busy = state.busy();
    QLabel *title = textLabel(maintenanceText(item[u"title"]), pane, 22, 600);
    title->setObjectName(QStringLiteral("maintenance-inventory-details-title"));
    column->addWidget(title);
    column->addWidget(textLabel(joined({maintenanceText(item[u"subtitle"]),
                                        maintenanceInventoryStatusLabel(item[u"status"])}),
                                pane, 13, 400, true));
    const QStringList actions = actionsOf(item);
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    // An action the item doesn't name gets no button at all. One that is named but can't be used
    // now, because the state is busy or its extra condition fails, is shown disabled.
    const auto offer = [&](const QString &action, const QString &label, bool filled,
                           const QString &icon, bool enabled, std::function<void()> run) {
        if (!actions.contains(action))
            return;
        QPushButton *made = button(label, QStringLiteral("maintenance-inventory-action-") + action,
                                   filled, pane, icon);
        made->setEnabled(!busy && enabled);
        connect(made, &QPushButton::clicked, this, std::move(run));
        actionRow->addWidget(made);
    };
    // An order without lines can't be marked as ordered: the button stays visible but disabled,
    // and the text under "Order lines" tells what to add.
    const bool hasLines = !data[u"lines"].items().empty();
    offer(u"save"_qs, u"Edit details"_qs, false, u"edit"_qs, true, [this] { edit(false); });
    offer(u"add_line"_qs, resource == u"kits" ? u"Add kit part"_qs : u"Add order line"_qs, true,
          u"add"_qs, true, [this] { addLine(); });
    offer(u"order"_qs, u"Mark as ordered"_qs, true, u"shopping_cart_checkout"_qs, hasLines,
          [this] { order(); });
    offer(u"receive"_qs, u"Receive goods"_qs, true, u"inbox"_qs, true, [this] { receive(); });
    // Made apart from the others so that it is flat and has no icon, which sets it off from the
    // normal steps of an order.
    if (actions.contains(u"cancel"_qs)) {
        QPushButton *cancel
            = button(QStringLiteral("Cancel order"),
                     QStringLiteral("maintenance-inventory-action-cancel"), false, pane);
        cancel->setFlat(true);
        cancel->setEnabled(!busy);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelOrder(); });
        actionRow->addWidget(cancel);
    }
    actionRow->addStretch();
    column->addLayout(actionRow);

    const bool removable = actions.contains(u"remove_line"_qs);
    // Shared by kits and orders. Entries that are not objects are skipped before the test for
    // emptiness, so a list of nothing but such entries shows the hint text.
    const auto lines = [&](const QString &emptyText) {
        const MaintenanceValue::List all = mapsOf(data[u"lines"]);
        if (all.empty())
            column->addWidget(textLabel(emptyText, pane, 13, 400, true));
        for (const MaintenanceValue &line : all)
            column->addWidget(lineCard(line, removable, pane));
    };
    if (resource == u"suppliers") {
        // A missing lead time is written as "0 days", so this row is always there for a supplier.
        // The other facts are left out when blank.
        const MaintenanceValue &lead = data[u"lead_time_days"];
        column->addWidget(facts({{u"Contact"_qs, maintenanceText(data[u"contact_name"])},
                                 {u"Email"_qs, maintenanceText(data[u"email"])},
                                 {u"Phone"_qs, maintenanceText(data[u"phone"])},
                                 {u"Typical lead time"_qs,
                                  (lead.isNull() ? u"0"_qs : maintenanceText(lead)) + u" days"_qs},
                                 {u"Notes"_qs, maintenanceText(data[u"notes"])}},
                                pane));
    } else if (resource == u"locations") {
        column->addWidget(facts({{u"Physical site"_qs, maintenanceText(data[u"site_name"])},
                                 {u"Default store"_qs, maintenanceText(data[u"is_default"])}},
                                pane));
    } else if (resource == u"kits") {
        const QString description = maintenanceText(data[u"description"]);
        if (!description.isEmpty())
            column->addWidget(textLabel(description, pane, 14));
        column->addWidget(textLabel(QStringLiteral("Parts per kit"), pane, 16, 600));
        lines(QStringLiteral("Add parts and their required quantity to build this service kit."));
        column->addWidget(kitPlan(item, pane));
    } else if (resource == u"catalogue") {
        // Without a stock figure the value is empty and facts() drops the row. Otherwise the unit
        // label would stand there with no number.
        const MaintenanceValue &onHand = data[u"on_hand"];
        column->addWidget(facts({{u"SKU"_qs, maintenanceText(data[u"sku"])},
                                 {u"Category"_qs, maintenanceText(data[u"category"])},
                                 {u"On hand"_qs,
                                  onHand.isNull() ? QString()
                                                  : maintenanceNumber(onHand) + u' '
                                          + maintenanceText(data[u"unit_label"])},
                                 {u"Unit price"_qs, maintenanceCurrency(data[u"unit_price"])}},
                                pane));
    } else {
        // The remaining case is a purchase order. An order not yet placed has no "Ordered" row,
        // while a missing delivery date is given the words "Not set".
        const MaintenanceValue &ordered = data[u"ordered_at"];
        column->addWidget(facts(
            {{u"Supplier"_qs, maintenanceText(data[u"supplier"])},
             {u"Expected delivery"_qs, maintenanceDate(data[u"expected_date"], u"Not set"_qs)},
             {u"Ordered"_qs, ordered.isNull() ? QString() : maintenanceDateTime(ordered)},
             {u"Notes"_qs, maintenanceText(data[u"notes"])}},
            pane));
        column->addWidget(textLabel(QStringLiteral("Order lines"), pane, 16, 600));
        lines(QStringLiteral("Add catalogue parts before marking this order as ordered."));
        QLabel *total = textLabel(
            QStringLiteral("Order total  ") + maintenanceCurrency(data[u"total"]), pane, 15, 600);
        total->setObjectName(QStringLiteral("maintenance-inventory-order-total"));
        total->setAlignment(Qt::AlignRight);
        column->addWidget(total);
    }
    column->addStretch();
    return pane;
}

// One card for a line of a kit or an order. A kit line shows its quantity per kit, and an order
// line the quantity, cost and total, where the total is the line's own figure and not worked out
// here.
QWidget *MaintenanceInventoryScreen::lineCard(const MaintenanceValue &line, bool removable,
                                              QWidget *parent)
{
    const QString &resource = m_state->resource();
    const QString id = maintenanceText(line[u"id"]);
    QFrame *box = card(QStringLiteral("maintenance-inventory-line-") + id, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(maintenanceInventoryLineName(line), box, 14, 600));
    if (resource == u"kits")
        texts->addWidget(textLabel(
            maintenanceNumber(line[u"quantity"]) + QStringLiteral(" per kit"), box, 12, 400, true));
    else
        texts->addWidget(textLabel(maintenanceNumber(line[u"quantity"]) + QStringLiteral(" \u00D7 ")
                                       + maintenanceCurrency(line[u"unit_cost"])
                                       + QStringLiteral(" = ")
                                       + maintenanceCurrency(line[u"total"]),
                                   box, 12, 400, true));
    if (resource == u"purchase_orders") {
        // A line without a location shows "Default store", matching the optional location field of
        // the line form.
        const MaintenanceValue &location = line[u"location"];
        texts->addWidget(textLabel(
            maintenanceNumber(line[u"received"]) + QStringLiteral(" received \u00B7 ")
                + maintenanceNumber(line[u"outstanding"]) + QStringLiteral(" outstanding \u00B7 ")
                + (location.isNull() ? QStringLiteral("Default store") : maintenanceText(location)),
            box, 12, 400, true));
    }
    row->addLayout(texts, 1);
    if (removable) {
        auto *remove = new QToolButton(box);
        remove->setObjectName(QStringLiteral("maintenance-inventory-remove-line-") + id);
        remove->setToolTip(QStringLiteral("Remove line"));
        remove->setAutoRaise(true);
        remove->setIcon(maintenanceIcon(QStringLiteral("delete"), CV::muted(this), 20));
        remove->setEnabled(!m_state->busy());
        // The whole line is copied into the handler, as the state may have replaced the item by
        // the time of the click.
        connect(remove, &QToolButton::clicked, this, [this, line] { removeLine(line); });
        row->addWidget(remove);
    }
    return box;
}

// Shows the stock needed for a number of kits. The figures come ready from the "shortfall" list of
// the state's detail, and nothing is calculated here except whether there is something to order.
QWidget *MaintenanceInventoryScreen::kitPlan(const MaintenanceValue &item, QWidget *parent)
{
    const bool busy = m_state->busy();
    auto *plan = new QWidget(parent);
    auto *column = new QVBoxLayout(plan);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(textLabel(QStringLiteral("Plan stock for this service"), plan, 16, 600));
    column->addWidget(
        textLabel(QStringLiteral("Compare the kit requirement with stock across all "
                                 "stores. The purchase plan orders only the shortfall."),
                  plan, 13, 400, true));
    auto *row = new QHBoxLayout;
    auto *countColumn = new QVBoxLayout;
    countColumn->setSpacing(2);
    countColumn->addWidget(textLabel(QStringLiteral("Number of kits"), plan, 12, 400, true));
    // Filled from the state and written back on each edit, so the typed count survives the
    // rebuilding of the pane around it.
    auto *count = new QLineEdit(m_state->kitCount(), plan);
    count->setObjectName(QStringLiteral("maintenance-inventory-kit-count"));
    count->setFixedWidth(160);
    count->setEnabled(!busy);
    connect(count, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state->setKitCount(text); });
    // Selects the item already selected, which sends the request back through the state. Typing a
    // new count by itself leaves the figures below as they were until this runs.
    const auto recalculate = [this] {
        if (m_state->selectedId())
            m_state->select(*m_state->selectedId());
    };
    connect(count, &QLineEdit::returnPressed, this, recalculate);
    countColumn->addWidget(count);
    row->addLayout(countColumn);
    QPushButton *again = button(QStringLiteral("Recalculate"),
                                QStringLiteral("maintenance-inventory-recalculate"), false, plan);
    again->setEnabled(!busy);
    connect(again, &QPushButton::clicked, this, recalculate);
    row->addWidget(again, 0, Qt::AlignBottom);
    row->addStretch();
    column->addLayout(row);
    bool shortfall = false;
    const MaintenanceValue detail = m_state->detail().value_or(MaintenanceValue());
    for (const MaintenanceValue &entry : mapsOf(detail[u"shortfall"])) {
        // One entry above zero is enough: shortfalls of 0 and "2.5" give true, 0 and 0 give false.
        // The value may be a number or text, and one that can't be read counts as 0.
        shortfall = shortfall || maintenanceInventoryNumber(entry[u"shortfall"]).value_or(0) > 0;
        QFrame *box = card(QStringLiteral("maintenance-inventory-shortfall"), plan);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->addWidget(textLabel(maintenanceText(entry[u"part"]), box, 14, 600));
        lines->addWidget(textLabel(
            maintenanceNumber(entry[u"needed"]) + QStringLiteral(" required \u00B7 ")
                + maintenanceNumber(entry[u"on_hand"]) + QStringLiteral(" on hand \u00B7 ")
                + maintenanceNumber(entry[u"shortfall"]) + QStringLiteral(" to order"),
            box, 12, 400, true));
        column->addWidget(box);
    }
    if (actionsOf(item).contains(u"plan_po"_qs)) {
        QPushButton *order = button(QStringLiteral("Create shortfall purchase order"),
                                    QStringLiteral("maintenance-inventory-plan"), true, plan,
                                    QStringLiteral("shopping_cart"));
        // The action must be permitted for the button to appear, and there must be a shortfall for
        // it to be enabled, because the plan orders just the missing parts.
        order->setEnabled(!busy && shortfall);
        connect(order, &QPushButton::clicked, this, [this] { planOrder(); });
        column->addWidget(order, 0, Qt::AlignLeft);
    }
    return plan;
}

void MaintenanceInventoryScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

void MaintenanceInventoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The choice between the wide and narrow layout is made in refresh(). Going through the queue
    // means that a stream of resize events while dragging doesn't rebuild the panes for each one.
    scheduleRefresh();
}

void MaintenanceInventoryScreen::keyPressEvent(QKeyEvent *event)
{
    // Reached when the focused child leaves the key alone. Accepting the event keeps Escape from
    // travelling on to the parent, even when leave() does nothing because work is running.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Opens the screen and finishes when its route does. The result is none in every case, including a
// context without a navigator, where nothing is opened.
QCoro::Task<std::optional<QString>> showMaintenanceInventoryScreen(QWidget *context,
                                                                   MaintenanceScreenContext screen,
                                                                   MaintenanceToolRequest request)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Copied before the context is moved into the screen, because they are needed here both to
    // register and, after the route has ended, to withdraw.
    const auto registerGuard = screen.registerCloseGuard;
    const auto registerReadiness = screen.registerCloseGuardReadiness;
    const auto registerBackStep = screen.registerBackStep;
    auto *page = new MaintenanceInventoryScreen(std::move(screen), request.resource, navigator);
    page->hide();
    // The page can be destroyed while this coroutine waits, so the callbacks and the code after
    // the wait look at it through this pointer and not through the raw one.
    QPointer<MaintenanceInventoryScreen> watched(page);
    auto *route = new Route(QStringLiteral("maintenance-inventory"), page);
    QPointer<Route> shown(route);
    // Pops only while this route is on top, so a repeated signal, or one sent with another route
    // above, doesn't take down the wrong page.
    QObject::connect(page, &MaintenanceInventoryScreen::finished, route, [shown] {
        if (shown && shown->isCurrent() && shown->navigator())
            shown->navigator()->pop(QVariant());
    });
    const std::function<QCoro::Task<bool>()> guard = [watched] { return closeGuardOf(watched); };
    // A screen that is gone counts as ready, in line with closeGuardOf(), which then answers yes.
    const std::function<bool()> ready
        = [watched] { return !watched || watched->canPrepareUpdate(); };
    if (registerGuard)
        registerGuard(guard);
    if (registerReadiness)
        registerReadiness(guard, ready);
    if (registerBackStep)
        registerBackStep([watched] { return backStepOf(watched); });
    // The task starts running at the call, so the route is being pushed while the page is shown
    // and given the focus. Awaiting it first would put off both until the route had ended.
    QCoro::Task<QVariant> pushed = navigator->push(route);
    page->show();
    page->setFocus();
    co_await std::move(pushed);
    // Closes the state once the route has ended, if the page still exists. Otherwise the screen's
    // destructor has already done it.
    if (watched)
        watched->state()->close();
    if (registerBackStep)
        registerBackStep({});
    // Withdraws the registrations made above. With a readiness function the same guard is passed
    // again with an empty check, and the plain guard function is given an empty guard only when
    // there is no readiness function.
    if (registerReadiness)
        registerReadiness(guard, {});
    else if (registerGuard)
        registerGuard({});
    co_return std::nullopt;
}

void addMaintenanceInventoryScreens(MaintenanceScreens &screens, QPointer<QWidget> host)
{
    // Ties every collection key to the same opener, and the key in the request then decides which
    // collection the screen starts with.
    addMaintenanceToolScreens(screens, maintenanceInventoryResources(), host,
                              showMaintenanceInventoryScreen);
}
