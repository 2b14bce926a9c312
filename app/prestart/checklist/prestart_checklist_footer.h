#pragma once

#include "app/prestart/checklist/prestart_checklist.h"

#include <QWidget>

#include <functional>
#include <memory>

class CVButton;
class QLabel;

// The footer's online states (all off for an offline checklist).
struct PrestartFooterOnline
{
    // A send waits for the live connection.
    bool waiting = false;
    // The last attempt failed and may be tried again.
    bool messageIsError = false;
    // A send's reply was lost: the button checks it.
    bool checksSubmission = false;
    // Offer "Reconnect".
    bool reconnect = false;
    // Offer only "Close checklist".
    bool blocked = false;
};

// The checklist's footer: the outcome once everything is answered, the
// first thing still missing, and the submit button.
class PrestartChecklistFooter : public QWidget
{
    Q_OBJECT

public:
    PrestartChecklistFooter(std::shared_ptr<PrestartChecklist> checklist,
                            std::function<void()> submit, QWidget *parent = nullptr);

    // `gates` as the screen and its drafts stand now.
    void refresh(const ChecklistGates &gates, const PrestartFooterOnline &online = {});
    // The text buttons of an online checklist.
    void setOnlineActions(std::function<void()> reconnect, std::function<void()> close);

    static QString outcomeLabel(PrestartOutcome outcome);
    static QColor outcomeColour(PrestartOutcome outcome);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<PrestartChecklist> m_checklist;
    std::function<void()> m_submit;
    QWidget *m_outcomeRow = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_outcome = nullptr;
    QLabel *m_reason = nullptr;
    CVButton *m_button = nullptr;
    CVButton *m_reconnect = nullptr;
    CVButton *m_close = nullptr;
};
