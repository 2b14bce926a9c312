#pragma once

#include <QWidget>

#include <memory>

class CVButton;
class PrestartDraftController;
class QLabel;
class QProgressBar;

// What the checklist's draft is doing: loading, a saved draft on offer
// with "Resume draft" and "Discard draft", saving, when it was saved, and
// a problem with "Retry".
class PrestartDraftNotice : public QWidget
{
    Q_OBJECT

public:
    // `signAgain` tells whether a resumed checklist still needs a signature.
    PrestartDraftNotice(std::shared_ptr<PrestartDraftController> drafts,
                        std::function<bool()> signAgain, QWidget *parent = nullptr);

    void refresh();
    QString statusText() const;

private:
    std::shared_ptr<PrestartDraftController> m_drafts;
    std::function<bool()> m_signAgain;
    QProgressBar *m_loading = nullptr;
    QWidget *m_offer = nullptr;
    QLabel *m_offerText = nullptr;
    CVButton *m_resume = nullptr;
    CVButton *m_discard = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_problem = nullptr;
    QLabel *m_message = nullptr;
    CVButton *m_discardUnreadable = nullptr;
};
