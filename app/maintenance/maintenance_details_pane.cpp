/*
 * Shows the details of one record and swaps between three stacked pages: a spinner, a holder for
 * message states, and a scroll area for the record itself. setState is the entry point: it stores
 * the state, picks the page, and uses a text key in m_shownKey to decide whether the widgets on
 * show can stay or must be rebuilt. showRecord asks the matching view in the screens table for a
 * widget and builds a plain block when it gets none. setHeader reads the section from the stored
 * state, so its wording follows the last setState. Closing and retrying go out through the
 * callbacks.
 */
#include "app/maintenance/maintenance_details_pane.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The 2-pixel bar over the record while it reloads or an action of it
// runs, as the record list draws its own.
class LoadingBar : public QWidget
{
public:
    explicit LoadingBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("maintenance-details-progress"));
        // The layout keeps these two pixels only while the bar is visible, so showing it moves the
        // page below down by two.
        setFixedHeight(2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor track = CV::brand();
        track.setAlphaF(0.25);
        painter.fillRect(rect(), track);
        // The solid part is the middle third and does not move: at width 300 it covers x 100 to
        // 199 over the pale track.
        painter.fillRect(QRect(width() / 3, 0, width() / 3, height()), CV::brand());
    }
};

} // namespace

MaintenanceDetailsPane::MaintenanceDetailsPane(const MaintenanceScreens *screens, QWidget *parent)
    : QWidget(parent)
    , m_screens(screens)
{
    setObjectName(QStringLiteral("maintenance-details"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(8, 4, 4, 4);
    m_back = new QPushButton(m_header);
    m_back->setObjectName(QStringLiteral("maintenance-rule-details-back"));
    m_back->setFlat(true);
    // The callback is looked up at click time, so the owner may set or replace onClose after
    // construction. The close button works the same way.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    headerRow->addWidget(m_back);
    m_headerTitle = CV::small(this).label({}, m_header);
    m_headerTitle->setWordWrap(false);
    headerRow->addWidget(m_headerTitle, 1);
    m_close = new CVIconButton(QStringLiteral("close"), QStringLiteral("Close details"),
                               QSize(36, 36), 18, m_header);
    m_close->setObjectName(QStringLiteral("maintenance-rule-details-close"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    headerRow->addWidget(m_close);
    column->addWidget(m_header);
    // The header stays hidden until setHeader asks for it, so a pane used without the split shows
    // no buttons.
    m_header->hide();
    m_progress = new LoadingBar(this);
    m_progress->hide();
    column->addWidget(m_progress);
    m_stack = new QStackedWidget(this);
    m_spinner = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(maintenanceSpinner(m_spinner), 0, Qt::AlignCenter);
    // The first page added becomes the current one, so the spinner is on show until setState
    // chooses another page.
    m_stack->addWidget(m_spinner);
    m_stateHolder = new QWidget(m_stack);
    auto *holderLayout = new QVBoxLayout(m_stateHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_stateHolder);
    m_recordArea = new QScrollArea(m_stack);
    m_recordArea->setWidgetResizable(true);
    m_recordArea->setFrameShape(QFrame::NoFrame);
    // The viewport must not fill itself, or it would cover the surface colour that paintEvent
    // draws for the whole pane.
    m_recordArea->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_recordArea);
    column->addWidget(m_stack, 1);
}

void MaintenanceDetailsPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
    // The separator lies on the header's own last pixel row, so it takes no extra space and goes
    // away with the header.
    if (m_header->isVisible())
        painter.fillRect(QRect(0, m_header->geometry().bottom(), width(), 1), CV::border(this));
}

void MaintenanceDetailsPane::setHeader(bool shown, bool full)
{
    // Read from the stored state: call setState first when the section changes, or the texts name
    // the previous one.
    const bool rules = m_state.section == MaintenanceSection::rules;
    m_header->setVisible(shown);
    m_back->setVisible(full);
    m_back->setText(
        QStringLiteral("‹  ")
        + (rules ? QStringLiteral("Back to rules") : QStringLiteral("Back to notifications")));
    // In full form the back button already says where the user is, so the title is left empty, but
    // its label still stretches and keeps the close button at the right.
    m_headerTitle->setText(full        ? QString()
                               : rules ? QStringLiteral("Rule details")
                                       : QStringLiteral("Notification details"));
}

void MaintenanceDetailsPane::replaceState(QWidget *state)
{
    QLayout *layout = m_stateHolder->layout();
    // takeAt hands over the layout item but not its widget, so both have to go. The widget is
    // removed with deleteLater because the call may come from inside its own retry button's
    // handler.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    layout->addWidget(state);
    m_stack->setCurrentWidget(m_stateHolder);
}

void MaintenanceDetailsPane::setState(State state)
{
    m_state = std::move(state);
    // The bar is for a record that stays readable while work goes on. A first load has the spinner
    // instead, and an error hides the bar even if loading is set.
    m_progress->setVisible(m_state.record && !m_state.error && (m_state.loading || m_state.busy));
    // Checked before the error, so a retry without a record shows the spinner even while the old
    // error is still set. Clearing the key matters: if the same error came back, an unchanged key
    // would skip replaceState and leave the spinner up.
    if (m_state.loading && !m_state.record) {
        m_shownKey.clear();
        m_shownTitle.clear();
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    // An error wins over a record that is still held. The key contains the message, so a different
    // message rebuilds the page and a repeated one leaves it alone.
    if (m_state.error) {
        const QString key = QStringLiteral("error:") + *m_state.error;
        if (key != m_shownKey) {
            m_shownKey = key;
            m_shownTitle = QStringLiteral("Details could not load");
            replaceState(
                new MaintenanceEmpty(m_shownTitle, *m_state.error, QStringLiteral("inbox"), [this] {
                    if (onRetry)
                        onRetry();
                }));
        }
        return;
    }
    if (!m_state.record) {
        if (m_shownKey != u"none") {
            m_shownKey = QStringLiteral("none");
            m_shownTitle = QStringLiteral("Select a record");
            replaceState(new MaintenanceEmpty(m_shownTitle,
                                              QStringLiteral("Choose an item to see its details."),
                                              QStringLiteral("inbox")));
        }
        return;
    }
    const MaintenanceRecord &record = *m_state.record;
    // A record's inspector turns its actions off while the record reloads;
    // the rule and notification views keep theirs.
    const bool inspected = record.section != MaintenanceSection::rules
        && record.section != MaintenanceSection::service;
    // Names what the built widgets depend on: id 12 at revision 4 with an action running ends in
    // "-12-4-busy", and when the action ends the suffix goes and the record is built again.
    // Whatever should force a rebuild has to be part of this key.
    const QString key = maintenanceSectionName(record.section) + u'-' + record.id + u'-'
        + record.revision + (m_state.busy ? QStringLiteral("-busy") : QString())
        + (inspected && m_state.loading ? QStringLiteral("-loading") : QString());
    // With an equal key the existing widget stays, which keeps its scroll position and whatever
    // the user has open in it.
    if (key == m_shownKey) {
        m_stack->setCurrentWidget(m_recordArea);
        return;
    }
    m_shownKey = key;
    m_shownTitle = record.title;
    showRecord(record, m_state.bootstrap ? &*m_state.bootstrap : nullptr);
}

void MaintenanceDetailsPane::showRecord(const MaintenanceRecord &record,
                                        const MaintenanceBootstrap *bootstrap)
{
    const bool service = record.section == MaintenanceSection::service;
    const auto &view = service ? m_screens->serviceDetails : m_screens->recordInspector;
    QWidget *shown = nullptr;
    // The view needs the bootstrap data, and it may also return null to decline. Either way the
    // block below takes over. It gets no parent because the scroll area takes ownership further
    // down.
    if (view && bootstrap)
        shown = view(nullptr, record, *bootstrap,
                     actionsFor ? actionsFor(record) : MaintenanceDetailsActions());
    if (!shown) {
        // Styles from the pane: the new widgets are not in the tree yet.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *top = new QHBoxLayout;
        QLabel *id = CV::small(this).label(maintenanceDisplayId(record.section, record.id), body);
        top->addWidget(id, 1);
        if (!record.status.isEmpty())
            top->addWidget(new MaintenanceStatus(
                service ? maintenanceServiceStatus(record.data, record.status) : record.status,
                body));
        column->addLayout(top);
        if (!record.subtitle.isEmpty())
            column->addWidget(CV::body(this).label(record.subtitle, body));
        if (service)
            column->addWidget(new MaintenanceServiceDue(record, body), 0, Qt::AlignLeft);
        for (const QString &fact : maintenanceRecordMetadata(record, bootstrap))
            column->addWidget(CV::small(this).label(fact, body));
        auto *wrapper = new QWidget;
        auto *padding = new QVBoxLayout(wrapper);
        padding->setContentsMargins(16, 16, 16, 16);
        auto *block = new MaintenanceBlock(record.title, body, wrapper);
        block->setObjectName(QStringLiteral("maintenance-record-details-") + record.id);
        padding->addWidget(block);
        padding->addStretch(1);
        shown = wrapper;
    }
    // Taken out first because setWidget would delete the old widget at once, and the action that
    // led here may have started in one of its buttons.
    if (QWidget *old = m_recordArea->takeWidget())
        old->deleteLater();
    // setWidget turns on background filling for the widget it receives, so the switch-off has to
    // come after it.
    m_recordArea->setWidget(shown);
    // The pane paints the surface behind it.
    shown->setAutoFillBackground(false);
    m_stack->setCurrentWidget(m_recordArea);
}
