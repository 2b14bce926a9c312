/*
 * Shows one maintenance record in a scrolling pane: a header, the actions or a read-only line,
 * tabs, links and the blocks of the current tab. The constructor, a tab change and a theme change
 * all end in build, which discards the old body and makes a new one from m_record and m_tab. The
 * tab and a scroll offset per tab are kept in a memory object that can be shared, so another pane
 * on the same record can resume there. m_pendingScroll holds an offset back until the new blocks
 * have enough height for it. Nothing is edited here: buttons pass an action or resource name to
 * the callbacks in m_actions.
 */
#include "app/maintenance/records/maintenance_record_inspector.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_action_bar.h"
#include "app/maintenance/records/maintenance_inspector_entries.h"
#include "app/maintenance/records/maintenance_record_rows.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Names a role, not a colour; the colour is looked up in the theme each time the label is painted
// anew.
enum class Ink { main, muted };

// Platform texts are shown as they stand, never as markup.
QLabel *text(const QString &shown, int pixelSize, int weight, Ink ink, QWidget *parent)
{
    auto *label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    // The palette is fetched again on each run, so a repaint changes the text colour and leaves
    // the other roles as they are by then.
    const auto paint = [label, ink] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         ink == Ink::muted ? CV::muted(label) : CV::ink(label));
        label->setPalette(palette);
    };
    paint();
    new CVThemeDependency(label, paint);
    return label;
}

QLabel *muted(const QString &shown, QWidget *parent)
{
    return text(shown, 13, 400, Ink::muted, parent);
}

// An empty onClick is allowed and makes a click do nothing, which the "More" button uses because
// its menu does the work. The style sheet is read from the parent's theme once, at creation, so
// the button has to be made again when the theme changes; build does that.
QPushButton *button(const QString &label, const QString &objectName, bool enabled,
                    std::function<void()> onClick, QWidget *parent, bool filled = false)
{
    // "&" would mark a shortcut letter ("Quotes & invoices").
    auto *made = new QPushButton(CV::literalLabel(label), parent);
    made->setObjectName(objectName);
    made->setStyleSheet(maintenanceButtonSheet(parent, filled));
    made->setEnabled(enabled);
    made->setCursor(Qt::PointingHandCursor);
    QObject::connect(made, &QPushButton::clicked, made, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return made;
}

// Returns a widget whose layout is a QVBoxLayout without margins. columnOf depends on exactly
// that.
QWidget *stacked(QWidget *parent, int spacing = 0)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return body;
}

// The cast is unchecked: pass only widgets made by stacked, as any other layout type would be
// undefined behaviour.
QVBoxLayout *columnOf(QWidget *body)
{
    return static_cast<QVBoxLayout *>(body->layout());
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // Same pattern as in text: colour the line now, then hand the same function to the theme
    // dependency for later changes.
    const auto paint = [line] { setMaintenanceTextColour(line, CV::border(line)); };
    paint();
    new CVThemeDependency(line, paint);
    return line;
}

// One row of a list block: its title, then its facts.
QWidget *entry(const QString &title, const MaintenanceEntryFacts &facts, QWidget *parent)
{
    QWidget *body = stacked(parent, 6);
    // An empty title or an empty fact list adds no widget, so an entry can consist of either one
    // alone.
    if (!title.isEmpty())
        columnOf(body)->addWidget(text(title, 14, 500, Ink::main, body));
    if (!facts.isEmpty())
        columnOf(body)->addWidget(new MaintenanceFacts(facts, body));
    return body;
}

using EntryBuilder = std::function<QWidget *(const MaintenanceValue &row, QWidget *parent)>;

// A titled block with one entry per map of `rows`, dividers between them.
QWidget *entries(const QString &title, const QList<MaintenanceValue> &rows,
                 const EntryBuilder &build, QWidget *parent,
                 const QString &empty = QStringLiteral("No records yet."))
{
    QWidget *body = stacked(parent, 10);
    // With no rows the loop below does not run, and the block holds just this sentence.
    if (rows.isEmpty())
        columnOf(body)->addWidget(muted(empty, body));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The divider goes before each row but the first, so three rows get two dividers and none
        // hangs at an end.
        if (i > 0)
            columnOf(body)->addWidget(divider(body));
        columnOf(body)->addWidget(build(rows.at(i), body));
    }
    return new MaintenanceBlock(title, body, parent);
}

QWidget *description(const QString &title, const MaintenanceValue &value, QWidget *parent)
{
    // The block is shown even without a text, with a sentence in its place, so the reader can tell
    // that nothing was recorded.
    QString shown = maintenanceText(value);
    if (shown.isEmpty())
        shown = QStringLiteral("No details recorded.");
    QLabel *label = muted(shown, parent);
    // Lets the user select and copy the text with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return new MaintenanceBlock(title, label, parent);
}

QWidget *facts(const QString &title, MaintenanceEntryFacts shown, QWidget *parent)
{
    return new MaintenanceBlock(title, new MaintenanceFacts(std::move(shown), parent), parent);
}

// The result wraps formatted text for display, so it is not meant for further arithmetic.
MaintenanceValue numberOf(const MaintenanceValue &value)
{
    return maintenanceNumber(value);
}

// A thin bar of answered questions: the accent over the border colour.
class ProgressLine : public QWidget
{
public:
    // The fraction is limited to 0 through 1, so the fill can never be wider than the track. It is
    // fixed for the life of the widget; a new value needs a new bar.
    ProgressLine(double fraction, QWidget *parent)
        : QWidget(parent)
        , m_fraction(std::clamp(fraction, 0.0, 1.0))
    {
        setFixedHeight(6);
        setAccessibleName(QStringLiteral("Inspection progress"));
    }

protected:
    // The track is drawn first and the fill over it. On a width of 200 with a fraction of 0.25 the
    // fill is 50 pixels wide; its height of 6 has to match the fixed height set in the
    // constructor.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        painter.setBrush(CV::border(this));
        painter.drawRoundedRect(track, 3, 3);
        if (m_fraction <= 0)
            return;
        painter.setBrush(maintenanceAccent(this));
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_fraction, 6)), 3,
                                3);
    }

private:
    double m_fraction;
};

// A tab of the row: the accent on a tint of the brand when selected,
// muted otherwise.
class TabButton : public QAbstractButton
{
public:
    // The buttons do not switch each other off. The selection comes from the flag given here, and
    // a click leads to a rebuild in which another button gets it.
    TabButton(const QString &label, bool selected, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        QFont bold = font();
        bold.setPixelSize(13);
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
    }

    // The text is centred, so the extra 28 pixels leave 14 on each side.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 34}; }

protected:
    // A press on the selected tab keeps it selected.
    void nextCheckState() override { setChecked(true); }

    // QAbstractButton draws nothing itself, so both the background and the words come from here.
    // Hover and focus get no look of their own.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QColor tint = CV::brand();
            tint.setAlphaF(0.10);
            // No pen, so the tint has no outline; the rectangle is drawn one pixel inside the edge
            // to keep its smoothed corners from being cut off.
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        painter.setPen(isChecked() ? maintenanceAccent(this) : CV::muted(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Any action other than these two gets the "add" icon, so a new action works without a change
// here.
QString actionIcon(const QString &action)
{
    if (action == u"complete")
        return QStringLiteral("checklist");
    if (action == u"save")
        return QStringLiteral("edit");
    return QStringLiteral("add");
}

// Tries three sources in order: a supplier_name that is present and not null, a supplier text that
// is not blank, then the label for supplier_id. With a null supplier_name, a supplier of two
// spaces and a supplier_id, the last one decides. Without a bootstrap the id is looked up in an
// empty list, with "Not assigned" as the fallback text.
QString supplierOf(const MaintenanceValue &data, const MaintenanceBootstrap *bootstrap)
{
    if (data.contains(u"supplier_name") && !data[u"supplier_name"].isNull())
        return maintenanceText(data[u"supplier_name"]);
    const QString named = maintenanceText(data[u"supplier"]);
    if (!named.trimmed().isEmpty())
        return named;
    return maintenanceChoiceLabel(data[u"supplier_id"],
                                  bootstrap ? bootstrap->suppliers : QList<MaintenanceChoice>(),
                                  QStringLiteral("Not assigned"));
}

} // namespace

// Serves as the pane's object name and as its key in the memory. The section is part of it so that
// equal ids in two sections do not share a tab and scroll offset.
QString maintenanceInspectorStorageId(const MaintenanceRecord &record)
{
    return QStringLiteral("maintenance-inspector-") + maintenanceSectionName(record.section) + u'-'
        + record.id;
}

// The order is a contract: the positions are the values of m_tab that addOrderContent and
// addPartContent branch on, and selectTab(1) in checklistProgress means the orders' "Checklist".
// Moving a title means changing those too. A section with an empty list has no tab row and stays
// on tab 0.
QStringList maintenanceInspectorTabs(MaintenanceSection section)
{
    if (section == MaintenanceSection::orders)
        return {QStringLiteral("Overview"), QStringLiteral("Checklist"), QStringLiteral("Costs"),
                QStringLiteral("Activity")};
    if (section == MaintenanceSection::parts)
        return {QStringLiteral("Stock"), QStringLiteral("Details"), QStringLiteral("Purchasing")};
    return {};
}

// m_storageId is computed from m_record, so the record must be initialised first. Without a memory
// from the caller the pane makes its own, and tab and offsets then last only as long as the pane.
MaintenanceRecordInspector::MaintenanceRecordInspector(
    MaintenanceRecord record, std::optional<MaintenanceBootstrap> bootstrap,
    MaintenanceDetailsActions actions, std::shared_ptr<MaintenanceInspectorMemory> memory,
    QWidget *parent)
    : QScrollArea(parent)
    , m_record(std::move(record))
    , m_bootstrap(std::move(bootstrap))
    , m_actions(std::move(actions))
    , m_memory(memory ? std::move(memory) : std::make_shared<MaintenanceInspectorMemory>())
    , m_storageId(maintenanceInspectorStorageId(m_record))
{
    setObjectName(m_storageId);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    const qsizetype tabs = maintenanceInspectorTabs(m_record.section).size();
    // A remembered tab is forced into the range the section has now: 0 to 3 for four tabs. With no
    // tabs, max(0, 1) - 1 gives 0, which keeps the clamp's upper bound from falling below its
    // lower one.
    m_tab = std::clamp(m_memory->tab(m_storageId), 0, int(std::max<qsizetype>(tabs, 1) - 1));
    QScrollBar *bar = verticalScrollBar();
    // While an offset is pending, movements of the bar come from the rebuild and not from the
    // user. Storing them would overwrite the very offset that is to be restored.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_pendingScroll == 0)
            m_memory->setScroll(listKey(), value);
    });
    // The blocks of a tab are laid out after they are made: the remembered
    // offset is applied once there is room for it.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_pendingScroll == 0)
            return;
        // With 500 pending and a maximum of 200, the bar goes to 200 and keeps waiting; once the
        // maximum reaches 800, it goes to 500. The pending value is cleared before the bar moves,
        // so the final position is stored as usual.
        const int target = m_pendingScroll;
        if (maximum >= target)
            m_pendingScroll = 0;
        verticalScrollBar()->setValue(std::min(target, maximum));
    });
    // Colours and button sheets are read from the theme where the pane is
    // placed, and again when the theme changes.
    new CVThemeDependency(this, [this] { build(); });
    // Comes last because it reads the tab chosen above and needs the scroll handlers connected
    // before the first layout changes the range.
    build();
}

// Depends on m_tab, so each tab has its own offset and m_tab has to be set before the key is used.
QString MaintenanceRecordInspector::listKey() const
{
    return m_storageId + u'-' + QString::number(m_tab);
}

// A tab that is already shown or does not exist is ignored, so clicking the selected tab costs no
// rebuild and keeps the scroll position.
void MaintenanceRecordInspector::selectTab(int tab)
{
    if (tab == m_tab || tab < 0 || tab >= maintenanceInspectorTabs(m_record.section).size())
        return;
    // The tab changes before build runs, because build reads the new tab's offset through listKey.
    m_tab = tab;
    m_memory->setTab(m_storageId, tab);
    build();
}

// Replaces the whole body instead of updating parts, so no block has to keep itself in step with
// the tab or the theme. Pointers to widgets of the old body must not be kept across a call.
void MaintenanceRecordInspector::build()
{
    // Read first: taking the old blocks away scrolls to the top.
    const int remembered = m_memory->scroll(listKey());
    // Set before the old body is taken away: a jump to the top then happens while an offset is
    // pending and is not stored over it.
    m_pendingScroll = remembered;
    // The press that asked for the new tab is still running in the old one.
    if (QWidget *old = takeWidget())
        old->deleteLater();
    // Under the inspector from the start, so that it reads its theme.
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(header(body));
    // The action bar, the tabs and the links each return null when they have nothing to show, and
    // then take no place or spacing in the column.
    if (QWidget *bar = actionBar(body))
        column->addWidget(bar);
    if (QWidget *tabs = tabRow(body))
        column->addWidget(tabs);
    if (QWidget *links = resourceLinks(body))
        column->addWidget(links);
    addContent(column, body);
    // Takes up the spare height when the pane is taller than its content, so the blocks stay at
    // the top.
    column->addStretch(1);
    // Inserting a widget into a scroll area switches its background fill on, so switching it off
    // has to come after this call.
    setWidget(body);
    // The pane paints the surface behind it.
    body->setAutoFillBackground(false);
    // The new blocks may have set the range already, and the offset with it.
    if (remembered == 0)
        verticalScrollBar()->setValue(0);
}

QWidget *MaintenanceRecordInspector::header(QWidget *parent)
{
    QWidget *body = stacked(parent, 6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // The id takes all the spare width, which pushes the status to the right edge.
    top->addWidget(muted(maintenanceDisplayId(m_record.section, m_record.id), body), 1);
    if (!m_record.status.isEmpty())
        top->addWidget(new MaintenanceStatus(m_record.status, body), 0,
                       Qt::AlignRight | Qt::AlignVCenter);
    columnOf(body)->addLayout(top);
    QLabel *title = text(m_record.title, 20, 600, Ink::main, body);
    title->setObjectName(QStringLiteral("maintenance-inspector-title-") + m_record.id);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    columnOf(body)->addWidget(title);
    if (!m_record.subtitle.isEmpty())
        columnOf(body)->addWidget(muted(m_record.subtitle, body));
    return body;
}

// Has three outcomes: a lock line for a record that cannot be edited, null when there is no bar or
// no editor to open, and otherwise a wrapping row of buttons. The edit right is tested first, so
// the lock line shows even where no action would be offered.
QWidget *MaintenanceRecordInspector::actionBar(QWidget *parent)
{
    if (!m_record.canEdit) {
        auto *line = new QWidget(parent);
        line->setObjectName(QStringLiteral("maintenance-inspector-read-only-") + m_record.id);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *lock = new QLabel(line);
        lock->setPixmap(
            maintenanceIcon(QStringLiteral("lock"), CV::muted(parent), 16).pixmap(16, 16));
        row->addWidget(lock);
        row->addWidget(muted(QStringLiteral("Read-only access"), line), 1);
        return line;
    }
    // Without the record editor there is nothing an action could open.
    const std::optional<MaintenanceActionBar> bar = maintenanceActionBar(m_record, m_tab);
    if (!bar || !m_actions.edit)
        return nullptr;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("maintenance-inspector-actions-") + m_record.id);
    auto *wrap = new CVWrapLayout(8, 8, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Builds one click handler per action name. The callback is copied into it, so a handler does
    // not reach back into the inspector when it runs.
    const auto run = [edit = m_actions.edit](const QString &action) {
        return [edit, action] { edit(action); };
    };
    const QString prefix = QStringLiteral("maintenance-inspector-action-");
    if (!bar->primary.isEmpty()) {
        // When actions are disabled, the buttons are still built and shown greyed out instead of
        // being left out.
        QPushButton *primary = button(maintenanceActionLabel(bar->primary),
                                      prefix + bar->primary + u'-' + m_record.id, m_actions.enabled,
                                      run(bar->primary), row, true);
        // The filled button stands on the brand colour, so its icon takes the colour meant for
        // that background and not the normal ink.
        primary->setIcon(maintenanceIcon(actionIcon(bar->primary), CV::onColour(CV::brand()), 16));
        wrap->addWidget(primary);
    }
    for (const QString &action : bar->secondary)
        wrap->addWidget(button(maintenanceActionLabel(action), prefix + action + u'-' + m_record.id,
                               m_actions.enabled, run(action), row));
    if (!bar->menu.isEmpty()) {
        // Gets no click handler: a button with a menu opens the menu when pressed.
        QPushButton *more = button(QStringLiteral("More"),
                                   QStringLiteral("maintenance-inspector-more-") + m_record.id,
                                   m_actions.enabled, {}, row);
        more->setToolTip(QStringLiteral("More actions"));
        // The drop-down arrow after the word.
        more->setIcon(maintenanceIcon(QStringLiteral("arrow_drop_down"), CV::ink(parent), 16));
        more->setLayoutDirection(Qt::RightToLeft);
        // The menu belongs to the button and its items to the menu, so all of them go with the
        // body at the next build.
        auto *menu = new QMenu(more);
        for (const QString &action : bar->menu) {
            QAction *item = menu->addAction(maintenanceActionLabel(action));
            item->setObjectName(prefix + action + u'-' + m_record.id);
            connect(item, &QAction::triggered, menu, run(action));
        }
        more->setMenu(menu);
        wrap->addWidget(more);
    }
    return row;
}

// The tabs sit in a scroll area of their own, so a narrow pane scrolls them sideways while the
// pane itself never scrolls horizontally.
QWidget *MaintenanceRecordInspector::tabRow(QWidget *parent)
{
    const QStringList tabs = maintenanceInspectorTabs(m_record.section);
    if (tabs.isEmpty())
        return nullptr;
    auto *strip = new QWidget(parent);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int i = 0; i < tabs.size(); ++i) {
        auto *tab = new TabButton(tabs.at(i), i == m_tab, strip);
        tab->setObjectName(
            QStringLiteral("maintenance-inspector-tab-%1-%2").arg(i).arg(m_record.id));
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(tab);
    }
    row->addStretch(1);
    auto *scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("maintenance-inspector-tabs-") + m_record.id);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setWidget(strip);
    strip->setAutoFillBackground(false);
    // Room for a scroll bar is reserved whether or not it shows. With tabs 34 pixels high and a
    // bar of 14 the strip gets 48, so the bar does not cover the tabs when it appears.
    scroller->setFixedHeight(strip->sizeHint().height()
                             + scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return scroller;
}

// Needs both a callback to open a resource and the bootstrap from which the links are worked out.
// The links also depend on the tab, so they are made again on each build.
QWidget *MaintenanceRecordInspector::resourceLinks(QWidget *parent)
{
    if (!m_actions.openResource || !m_bootstrap)
        return nullptr;
    const QList<QPair<QString, QString>> links
        = maintenanceResourceLinks(m_record, m_tab, *m_bootstrap);
    if (links.isEmpty())
        return nullptr;
    auto *row = new QWidget(parent);
    auto *wrap = new CVWrapLayout(8, 8, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The resource name is copied into each handler under its own name, since the loop's binding
    // is gone by the time of the click.
    for (const auto &[resource, label] : links)
        wrap->addWidget(button(
            label, QStringLiteral("maintenance-inspector-link-") + resource + u'-' + m_record.id,
            m_actions.enabled,
            [open = m_actions.openResource, resource = resource] { open(resource); }, row));
    return row;
}

// Sections without a case show the header, actions and links but no blocks below them.
void MaintenanceRecordInspector::addContent(QVBoxLayout *column, QWidget *parent)
{
    switch (m_record.section) {
    case MaintenanceSection::orders:
        addOrderContent(column, parent);
        return;
    case MaintenanceSection::guides:
        addGuideContent(column, parent);
        return;
    case MaintenanceSection::parts:
        addPartContent(column, parent);
        return;
    default:
        return;
    }
}

// The cases follow the order of maintenanceInspectorTabs; tab 0, the overview, is the default
// branch.
void MaintenanceRecordInspector::addOrderContent(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &data = m_record.data;
    switch (m_tab) {
    case 1:
        // True asks for the order's view: the progress block comes first, and the pills are chosen
        // for an order.
        addQuestions(column, parent, true);
        column->addWidget(
            facts(QStringLiteral("Sign-off"),
                  {{QStringLiteral("Signature required"), data[u"signature_required"]},
                   {QStringLiteral("Completed"), maintenanceDateTime(data[u"completed_at"])}},
                  parent));
        return;
    case 2:
        addCosts(column, parent);
        return;
    case 3:
        // Each comment becomes one entry with its note as the title. It reads "Resolved" when its
        // cleared member is true and "Open" in any other case.
        column->addWidget(entries(
            QStringLiteral("Handover notes"), maintenanceRows(data, u"comments"),
            [](const MaintenanceValue &comment, QWidget *into) {
                return entry(
                    maintenanceText(comment[u"notes"]),
                    {{QStringLiteral("Recorded"), maintenanceDateTime(comment[u"created_at"])},
                     {QStringLiteral("By"), comment[u"created_by_name"]},
                     {QStringLiteral("Status"),
                      comment[u"cleared"].isTrue() ? QStringLiteral("Resolved")
                                                   : QStringLiteral("Open")}},
                    into);
            },
            parent, QStringLiteral("No handover notes yet.")));
        return;
    default:
        column->addWidget(description(QStringLiteral("Reported issue"), data[u"details"], parent));
        column->addWidget(
            facts(QStringLiteral("Work order"),
                  {{QStringLiteral("Assigned to"), maintenanceAssignee(m_record, bootstrap())},
                   {QStringLiteral("Priority"), m_record.priority},
                   {QStringLiteral("Engine hours"),
                    maintenanceReading(data[u"engine_hours"], QStringLiteral("hours"))},
                   {QStringLiteral("Odometer"),
                    maintenanceReading(data[u"odometer"], QStringLiteral("km"))},
                   {QStringLiteral("Guide"), maintenanceGuideName(m_record, bootstrap())},
                   {QStringLiteral("Service agreement"), data[u"covered_by_contract"]},
                   {QStringLiteral("Created"), maintenanceDateTime(data[u"created_at"])},
                   {QStringLiteral("Completed"), maintenanceDateTime(data[u"completed_at"])}},
                  parent));
        // The same block also opens the "Checklist" tab, where addQuestions adds it.
        column->addWidget(checklistProgress(parent));
        return;
    }
}

// Guides have no tabs, so all their blocks stand on one page.
void MaintenanceRecordInspector::addGuideContent(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &data = m_record.data;
    column->addWidget(description(QStringLiteral("Guide details"), data[u"description"], parent));
    column->addWidget(facts(QStringLiteral("Evidence & readings"),
                            {{QStringLiteral("Signature required"), data[u"signature_required"]},
                             {QStringLiteral("Update engine hours"), data[u"allow_hours_update"]},
                             {QStringLiteral("Update odometer"), data[u"allow_kms_update"]},
                             {QStringLiteral("Active"), data[u"active"]}},
                            parent));
    // False leaves out the progress block: a guide lists questions, and answers are counted for
    // orders alone.
    addQuestions(column, parent, false);
    // A missing list and an empty one differ: without a list the block is left out, while an empty
    // list shows it with "No records yet."
    if (!data[u"assigned_assets"].isList())
        return;
    column->addWidget(entries(
        QStringLiteral("Assigned assets"), maintenanceRows(data, u"assigned_assets"),
        [](const MaintenanceValue &asset, QWidget *into) {
            const QString label = maintenanceText(asset[u"label"]);
            return entry(label.isEmpty() ? maintenanceText(asset[u"name"]) : label, {}, into);
        },
        parent));
}

// Tab 1 shows the details, tab 2 the purchasing, and any other value falls through to the stock
// view at the end. The first two return early, so a new tab needs its own branch before that end.
void MaintenanceRecordInspector::addPartContent(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &data = m_record.data;
    // Made once because two tabs end their fact lists with these levels: the catalogue and the
    // available stock.
    const MaintenanceEntryFacts levels {
        {QStringLiteral("Reorder minimum"), numberOf(data[u"reorder_min"])},
        {QStringLiteral("Target level"), numberOf(data[u"reorder_max"])}};
    if (m_tab == 1) {
        column->addWidget(
            description(QStringLiteral("Part details"), data[u"description"], parent));
        MaintenanceEntryFacts catalogue {
            {QStringLiteral("Part number"), data[u"sku"]},
            {QStringLiteral("Category"), data[u"category"]},
            {QStringLiteral("Supplier"), supplierOf(data, bootstrap())},
            {QStringLiteral("Unit"), data[u"unit_label"]},
            {QStringLiteral("Sale price"), maintenanceCurrency(data[u"unit_price"])}};
        catalogue.append(levels);
        column->addWidget(facts(QStringLiteral("Catalogue"), catalogue, parent));
        return;
    }
    if (m_tab == 2) {
        column->addWidget(entries(
            QStringLiteral("Purchase orders"), maintenanceRows(data, u"purchase_orders"),
            [](const MaintenanceValue &order, QWidget *into) {
                return entry(maintenancePurchaseOrderTitle(order),
                             maintenancePurchaseOrderFacts(order), into);
            },
            parent));
        column->addWidget(entries(
            QStringLiteral("Service kits"), maintenanceRows(data, u"kits"),
            [](const MaintenanceValue &kit, QWidget *into) {
                return entry(maintenanceText(kit[u"label"]),
                             {{QStringLiteral("Quantity per kit"), numberOf(kit[u"quantity"])}},
                             into);
            },
            parent));
        return;
    }
    // Joins the number and the unit with a space, as in "12 pcs". Without a unit that would be "12
    // " with a trailing space, which trimmed takes off.
    MaintenanceEntryFacts available {
        {QStringLiteral("On hand"),
         (maintenanceNumber(maintenanceOnHand(data)) + u' ' + maintenanceText(data[u"unit_label"]))
             .trimmed()}};
    available.append(levels);
    column->addWidget(facts(QStringLiteral("Available stock"), available, parent));
    column->addWidget(entries(
        QStringLiteral("Stock by location"), maintenanceRows(data, u"stock"),
        [](const MaintenanceValue &stock, QWidget *into) {
            return entry(maintenanceText(stock[u"location"]),
                         {{QStringLiteral("On hand"), numberOf(stock[u"quantity"])},
                          {QStringLiteral("Unit cost"), maintenanceCurrency(stock[u"unit_cost"])}},
                         into);
        },
        parent));
    column->addWidget(entries(
        QStringLiteral("Movement ledger"), maintenanceRows(data, u"movements"),
        [](const MaintenanceValue &movement, QWidget *into) {
            return entry(
                maintenanceHumanised(movement[u"kind"]),
                {{QStringLiteral("Quantity"), numberOf(movement[u"quantity"])},
                 {QStringLiteral("Recorded"), maintenanceDateTime(movement[u"occurred_at"])},
                 {QStringLiteral("Reason"), movement[u"reason"]}},
                into);
        },
        parent));
}

// A question counts as answered when its answer is a boolean, so a "no" counts as much as a "yes"
// and a null does not. Answers of true, false and null read "2 of 3 answered" and fill two thirds
// of the bar.
QWidget *MaintenanceRecordInspector::checklistProgress(QWidget *parent)
{
    const QList<MaintenanceValue> questions = maintenanceRows(m_record.data, u"questions");
    const auto answered
        = std::count_if(questions.cbegin(), questions.cend(), [](const MaintenanceValue &question) {
              return question[u"answer"].isBool();
          });
    QWidget *body = stacked(parent, 10);
    QLabel *summary
        = text(questions.isEmpty()
                   ? QStringLiteral("No checklist questions")
                   : QStringLiteral("%1 of %2 answered").arg(answered).arg(questions.size()),
               14, 400, Ink::main, body);
    summary->setObjectName(QStringLiteral("maintenance-inspector-progress-text-") + m_record.id);
    columnOf(body)->addWidget(summary);
    // The test also guards the division: without questions it would be zero by zero, which the
    // clamp in ProgressLine cannot repair.
    if (!questions.isEmpty()) {
        auto *bar = new ProgressLine(double(answered) / double(questions.size()), body);
        bar->setObjectName(QStringLiteral("maintenance-inspector-progress-bar-") + m_record.id);
        columnOf(body)->addWidget(bar);
    }
    // Offered only when the record can be completed. The button stays enabled even when m_actions
    // is disabled, because it just switches the tab; on the "Checklist" tab itself selectTab
    // ignores the click.
    if (m_record.hasAction(u"complete")) {
        QPushButton *review = button(
            QStringLiteral("Review checklist"),
            QStringLiteral("maintenance-inspector-review-") + m_record.id, true,
            [this] { selectTab(1); }, body);
        // Replaces the sheet that button set, turning the push button into a plain link in the
        // accent colour.
        review->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;"
                                             "color:%1;font-weight:600;padding:4px 0}")
                                  .arg(maintenanceAccent(parent).name()));
        review->setIcon(
            maintenanceIcon(QStringLiteral("arrow_forward"), maintenanceAccent(parent), 16));
        // The arrow after the words, the button at the start of the line.
        review->setLayoutDirection(Qt::RightToLeft);
        // The button runs right to left, and a layout mirrors AlignLeft by the direction of the
        // widget it places. AlignAbsolute prevents that; without it the button would sit at the
        // right edge.
        columnOf(body)->addWidget(review, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    }
    auto *block = new MaintenanceBlock(QStringLiteral("Inspection progress"), body, parent);
    block->setObjectName(QStringLiteral("maintenance-inspector-progress-") + m_record.id);
    return block;
}

// Shared by orders and guides. Context, pills and notes are each left out when empty, so a bare
// question takes just its title line.
void MaintenanceRecordInspector::addQuestions(QVBoxLayout *column, QWidget *parent, bool isOrder)
{
    if (isOrder)
        column->addWidget(checklistProgress(parent));
    const QList<MaintenanceValue> questions = maintenanceRows(m_record.data, u"questions");
    QWidget *body = stacked(parent, 20);
    if (questions.isEmpty())
        columnOf(body)->addWidget(muted(QStringLiteral("No questions in this guide."), body));
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const MaintenanceValue &question = questions.at(i);
        QWidget *item = stacked(body, 6);
        // Numbers are the position in the list plus one, so the first question reads "1. " before
        // its title; they are not stored with the question.
        columnOf(item)->addWidget(text(QString::number(i + 1) + QStringLiteral(". ")
                                           + maintenanceText(question[u"title"]),
                                       14, 600, Ink::main, item));
        const QString context = maintenanceText(question[u"context"]);
        if (!context.isEmpty())
            columnOf(item)->addWidget(muted(context, item));
        // The pills depend on isOrder, so the same question can carry different ones in a guide
        // and in an order.
        const QStringList pills = maintenanceQuestionPills(question, isOrder);
        if (!pills.isEmpty()) {
            auto *row = new QWidget(item);
            auto *wrap = new CVWrapLayout(6, 6, row);
            wrap->setContentsMargins(0, 0, 0, 0);
            for (const QString &pill : pills)
                wrap->addWidget(new MaintenanceStatus(pill, row));
            columnOf(item)->addWidget(row);
        }
        const QString notes = maintenanceText(question[u"notes"]);
        if (!notes.isEmpty())
            columnOf(item)->addWidget(text(notes, 13, 400, Ink::main, item));
        columnOf(body)->addWidget(item);
    }
    column->addWidget(new MaintenanceBlock(QStringLiteral("Inspection checklist"), body, parent));
}

// The total is the record's own figure and is not added up from the part and labour lines below,
// so the two can differ when the data does.
void MaintenanceRecordInspector::addCosts(QVBoxLayout *column, QWidget *parent)
{
    const MaintenanceValue &data = m_record.data;
    QWidget *total = stacked(parent, 6);
    QLabel *amount = text(maintenanceCurrency(data[u"total"]), 24, 600, Ink::main, total);
    amount->setObjectName(QStringLiteral("maintenance-inspector-total-") + m_record.id);
    columnOf(total)->addWidget(amount);
    // The sentence is added below the amount and does not replace it: a covered order still shows
    // its total.
    if (data[u"covered_by_contract"].isTrue())
        columnOf(total)->addWidget(muted(QStringLiteral("Covered by a service agreement"), total));
    column->addWidget(new MaintenanceBlock(QStringLiteral("Work order total"), total, parent));
    column->addWidget(entries(
        QStringLiteral("Parts"), maintenanceRows(data, u"parts"),
        [](const MaintenanceValue &line, QWidget *into) {
            return entry(maintenanceText(line[u"description"]), maintenancePartLineFacts(line),
                         into);
        },
        parent));
    column->addWidget(entries(
        QStringLiteral("Labour"), maintenanceRows(data, u"labour"),
        [](const MaintenanceValue &line, QWidget *into) {
            return entry(maintenanceText(line[u"description"]), maintenanceLabourLineFacts(line),
                         into);
        },
        parent));
}
