/*
 * Runs a full page as a route of a navigator and builds the small widgets such pages share.
 * showMaintenanceToolPage() hands the tab a close guard, a readiness check and a back step, waits
 * until the route is gone, withdraws them and returns the order the page finished with. Those
 * callbacks hold the page and route through QPointer, as the tab may call them after either is
 * deleted. A page fills itself by calling replaceContent(), adding to the column it gets, then
 * calling showContent().
 */
#include "app/maintenance/records/maintenance_tool_page.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes the pointer by value so that the coroutine keeps its own copy while the page asks the
// user.
QCoro::Task<bool> askGuard(QPointer<MaintenanceToolPage> page)
{
    // A page that is already gone has nothing left to lose, so the tab may close.
    if (!page)
        co_return true;
    const bool yes = co_await page->confirmClose();
    co_return yes;
}

// The tab's back step: an open dialog over the page goes first, else the
// page closes as its back control does.
QCoro::Task<bool> backStep(QPointer<MaintenanceToolPage> page, QPointer<Route> route)
{
    // False means nothing was done here. Once the dialog or the page has been asked, the answer is
    // true, even if the page then refuses to close.
    if (!page || !route || !route->navigator())
        co_return false;
    if (!route->isCurrent()) {
        page->dismissOver();
        co_return true;
    }
    co_await page->requestClose();
    co_return true;
}

} // namespace

QCoro::Task<std::optional<QString>> showMaintenanceToolPage(MaintenanceToolPage *page,
                                                            QString routeName,
                                                            MaintenanceScreenContext screen)
{
    // The page's parent must itself be the navigator; a page placed deeper in the widget tree is
    // deleted and ends with no order.
    Navigator *navigator = page ? qobject_cast<Navigator *>(page->parentWidget()) : nullptr;
    if (!navigator) {
        delete page;
        co_return std::nullopt;
    }
    // Hidden until it is pushed, so the page does not appear before its route is in place.
    page->hide();
    QPointer<MaintenanceToolPage> watched(page);
    auto *route = new Route(routeName, page);
    QPointer<Route> shown(route);
    // Shared between this coroutine and the handler below, and still readable once page and route
    // are deleted. It stays empty if the route goes without finished() being emitted.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(page, &MaintenanceToolPage::finished, route,
                     [shown, chosen](const std::optional<QString> &order) {
                         *chosen = order;
                         // pop() takes off the topmost route, so it is called only while that is
                         // this page's own; otherwise it would close whatever lies above.
                         if (shown && shown->isCurrent() && shown->navigator())
                             shown->navigator()->pop(true);
                     });
    const std::function<QCoro::Task<bool>()> guard = [watched] { return askGuard(watched); };
    const std::function<bool()> ready
        = [watched] { return !watched || watched->canPrepareUpdate(); };
    if (screen.registerCloseGuard)
        screen.registerCloseGuard(guard);
    if (screen.registerCloseGuardReadiness)
        screen.registerCloseGuardReadiness(guard, ready);
    if (screen.registerBackStep)
        screen.registerBackStep([watched, shown] { return backStep(watched, shown); });
    // A QCoro task starts at once, so the push is under way before the page is shown and focused.
    // Awaiting it straight away would leave the page hidden until its route had ended.
    QCoro::Task<QVariant> pushed = navigator->push(route);
    page->show();
    page->setFocus();
    co_await std::move(pushed);
    // From here the page may be deleted, so only this coroutine's own copies are used. The empty
    // function takes back the back step.
    if (screen.registerBackStep)
        screen.registerBackStep({});
    if (screen.registerCloseGuardReadiness)
        screen.registerCloseGuardReadiness(guard, {});
    else if (screen.registerCloseGuard)
        screen.registerCloseGuard({});
    const std::optional<QString> order = *chosen;
    co_return order;
}

// Pops whatever is on top of the navigator, not the page by name. backStep() therefore calls it
// only when the page's route is not the current one.
void MaintenanceToolPage::dismissOver()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->requestPop();
}

void MaintenanceToolPage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // A child QWidget draws no background of its own by default, so without this the widgets
    // beneath would show through.
    painter.fillRect(rect(), CV::surface(this));
}

QVBoxLayout *MaintenanceToolPage::replaceContent()
{
    // The outer layout is made once and kept; each later call swaps only the content widget inside
    // it.
    if (!m_body) {
        m_body = new QVBoxLayout(this);
        m_body->setContentsMargins(0, 0, 0, 0);
        m_body->setSpacing(0);
    }
    if (m_content) {
        m_content->hide();
        m_body->removeWidget(m_content);
        // Detaching takes the old controls out of the page's child tree, so findChild() no longer
        // meets two with the same object name.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Needs a replaceContent() call first, which makes both the layout and the content. Adding the
// widget only now keeps a half-built page from being laid out.
void MaintenanceToolPage::showContent()
{
    m_body->addWidget(m_content);
}

QLabel *maintenanceToolLabel(const QString &text, QWidget *parent, qreal size, int weight,
                             bool muted)
{
    auto *label = new QLabel(text, parent);
    // Plain text shows a title such as "<b>Pump" as typed, where Qt's automatic format could read
    // it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    setMaintenanceTextColour(label, muted ? CV::muted(parent) : CV::ink(parent));
    return label;
}

QPushButton *maintenanceToolButton(const QString &label, const QString &key, bool filled,
                                   bool enabled, QWidget *parent)
{
    // "&" would mark a shortcut letter.
    auto *button = new QPushButton(CV::literalLabel(label), parent);
    // The key serves as the object name, by which a control can be looked up on the page.
    button->setObjectName(key);
    button->setStyleSheet(maintenanceButtonSheet(parent, filled));
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton *maintenanceToolIcon(const QString &icon, const QString &tooltip, const QString &key,
                                 bool enabled, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(maintenanceIcon(icon, CV::ink(parent)));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    return button;
}

QLabel *maintenanceToolError(const QString &text, QWidget *parent)
{
    QLabel *label = maintenanceToolLabel(text, parent);
    setMaintenanceTextColour(label, kMaintenanceRed);
    return label;
}

QProgressBar *maintenanceToolProgress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Equal minimum and maximum make Qt show a moving busy bar with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

QScrollArea *maintenanceToolScroller(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so labels wrap to fit; this matters because the
    // horizontal scroll bar is off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and content both stay unfilled, so the surface painted by the page shows through
    // them.
    area->viewport()->setAutoFillBackground(false);
    // setWidget() turns the content's own background on.
    area->setWidget(content);
    content->setAutoFillBackground(false);
    return area;
}

QWidget *maintenanceToolBar(const QString &title, QWidget *back, QList<QWidget *> actions,
                            QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("maintenance-tool-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    if (back)
        row->addWidget(back);
    QLabel *heading = maintenanceToolLabel(title, bar, 15, 600);
    heading->setObjectName(QStringLiteral("maintenance-tool-title"));
    heading->setWordWrap(false);
    // With its width hint ignored, a long title is cut off instead of pushing the actions out of
    // the bar. The stretch below gives it the space that is left.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(heading, 1);
    for (QWidget *action : actions)
        row->addWidget(action);
    return bar;
}

QCoro::Task<bool> askMaintenanceTool(QWidget *context, QString title, QStringList lines,
                                     QString confirm, QString confirmKey, QString cancel)
{
    // With no navigator there is nowhere to ask, which counts as a refusal.
    if (!context || !Navigator::of(context))
        co_return false;
    // Built before it is awaited: g++ 12 destroys a lambda with captures
    // twice when it is made inside a co_await expression.
    const CVBuilder build = [title, lines, confirm, confirmKey, cancel](QWidget *parent) {
        auto *content = new QWidget(parent);
        content->setMaximumWidth(520);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        CVTextStyle heading = CV::heading(parent);
        heading.size = 20;
        layout->addWidget(heading.label(title, content));
        for (const QString &line : lines) {
            QLabel *text = CV::body(parent).label(line, content);
            text->setWordWrap(true);
            layout->addWidget(text);
        }
        layout->addSpacing(8);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        // Each button pops the dialog with its answer, and that value becomes the result of the
        // awaited task.
        auto *no = new CVButton(cancel, [content] { Navigator::of(content)->pop(false); });
        no->setObjectName(QStringLiteral("maintenance-tool-cancel"));
        no->setColour(CV::field(parent));
        auto *yes = new CVButton(confirm, [content] { Navigator::of(content)->pop(true); });
        yes->setObjectName(confirmKey.isEmpty() ? QStringLiteral("maintenance-tool-confirm")
                                                : confirmKey);
        buttons->addWidget(no);
        buttons->addWidget(yes);
        layout->addLayout(buttons);
        return content;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant answer = co_await std::move(dialog);
    // A dialog dismissed without a value leaves an invalid QVariant, which toBool() turns into
    // false, the same as cancelling.
    co_return answer.toBool();
}

QWidget *maintenanceToolRow(QList<QWidget *> widgets, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget *widget : widgets)
        line->addWidget(widget);
    // The trailing stretch takes the spare width, so the widgets stay together at the left.
    line->addStretch(1);
    return box;
}
