/*
 * Shows how far a pre-start checklist has come and lets the operator send it. The constructor
 * builds the widgets once; after that refresh() reads the answers from the shared checklist, takes
 * the gates and online states from its caller, and sets texts, colours, visibility and the submit
 * action together. The footer does not watch the checklist, so whoever changes an answer or a gate
 * has to call refresh() again. setOnlineActions() adds two more buttons, whose visibility
 * refresh() then controls as well.
 */
#include "app/prestart/checklist/prestart_checklist_footer.h"

#include "app/prestart/checklist/prestart_result_screen.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PrestartChecklistFooter::PrestartChecklistFooter(std::shared_ptr<PrestartChecklist> checklist,
                                                 std::function<void()> submit, QWidget *parent)
    : QWidget(parent)
    , m_checklist(std::move(checklist))
    , m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("prestart-footer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    m_outcomeRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_outcomeRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_dot = new QLabel(QStringLiteral("●"), m_outcomeRow);
    row->addWidget(m_dot);
    m_outcome = new QLabel(m_outcomeRow);
    m_outcome->setObjectName(QStringLiteral("prestart-outcome"));
    row->addWidget(m_outcome);
    row->addStretch(1);
    m_reason = CV::small(this).label(QString(), m_outcomeRow);
    m_reason->setObjectName(QStringLiteral("prestart-reason"));
    m_reason->setWordWrap(false);
    m_reason->setStyleSheet(QStringLiteral("color: #C0392B;"));
    row->addWidget(m_reason);
    column->addWidget(m_outcomeRow);
    // The button starts with an empty action; it gets m_submit from the first refresh() that
    // allows submitting.
    m_button = new CVButton(QStringLiteral("Complete pre-start"), {}, this);
    m_button->setObjectName(QStringLiteral("prestart-submit"));
    column->addWidget(m_button);
}

QString PrestartChecklistFooter::outcomeLabel(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("Pass");
    case PrestartOutcome::successNo:
        return QStringLiteral("Pass with defect");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral("Fail");
}

QColor PrestartChecklistFooter::outcomeColour(PrestartOutcome outcome)
{
    return PrestartResultScreen::colourOf(outcome);
}

void PrestartChecklistFooter::setOnlineActions(std::function<void()> reconnect,
                                               std::function<void()> close)
{
    m_reconnect = new CVButton(QStringLiteral("Reconnect"), std::move(reconnect), this);
    m_reconnect->setObjectName(QStringLiteral("prestart-reconnect"));
    m_reconnect->setQuiet(true);
    m_reconnect->hide();
    layout()->addWidget(m_reconnect);
    m_close = new CVButton(QStringLiteral("Close checklist"), std::move(close), this);
    m_close->setObjectName(QStringLiteral("prestart-close"));
    m_close->setQuiet(true);
    m_close->hide();
    layout()->addWidget(m_close);
}

namespace {

// The first match wins: with busy, waiting and messageIsError all set, the label is "Waiting for
// connection…". Without busy, waiting changes nothing.
QString submitLabel(const ChecklistGates &gates, const PrestartFooterOnline &online)
{
    if (gates.busy && online.waiting)
        return QStringLiteral("Waiting for connection…");
    if (gates.busy)
        return QStringLiteral("Saving…");
    if (online.messageIsError)
        return QStringLiteral("Try again");
    if (online.checksSubmission)
        return QStringLiteral("Check submission");
    return QStringLiteral("Complete pre-start");
}

} // namespace

void PrestartChecklistFooter::refresh(const ChecklistGates &gates,
                                      const PrestartFooterOnline &online)
{
    const bool answered = m_checklist->allAnswered();
    m_outcomeRow->setVisible(answered);
    // Stays empty while a question is open, which gives the button the brand colour below.
    std::optional<QColor> colour;
    if (answered) {
        const PrestartOutcome outcome = m_checklist->outcome();
        colour = outcomeColour(outcome);
        // A style sheet polishes again even when unchanged: only on a new colour.
        const QString style = QStringLiteral("color: %1; font-weight: 600;").arg(colour->name());
        // The dot and the text get the same sheet together, so comparing one covers both.
        if (m_outcome->styleSheet() != style) {
            m_dot->setStyleSheet(style);
            m_outcome->setStyleSheet(style);
        }
        m_outcome->setText(QStringLiteral("Outcome: ") + outcomeLabel(outcome));
        // The reason sits inside the outcome row, so an old one is hidden with the row while an
        // answer is missing.
        const std::optional<QString> reason = m_checklist->blockedReason();
        m_reason->setText(reason.value_or(QString()));
        m_reason->setVisible(reason.has_value());
    }
    m_button->setColour(colour ? *colour : CV::brand());
    m_button->setLabel(submitLabel(gates, online));
    // setOnlineActions() creates both buttons, so testing one pointer covers the other. Both are
    // null when it was not called.
    if (m_reconnect) {
        m_reconnect->setVisible(online.reconnect);
        m_close->setVisible(online.blocked);
    }
    // An empty function takes the action away while submitting is not allowed. m_submit itself is
    // copied, so a later refresh() can hand it out again.
    m_button->setOnPressed(m_checklist->canSubmit(gates) ? m_submit : std::function<void()>());
}

void PrestartChecklistFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::cardColour(this));
    if (!CV::glassIsRenderable(this)) {
        painter.setPen(CV::border(this));
        painter.drawLine(rect().topLeft(), rect().topRight());
    }
}
