#pragma once

#include "app/widgets/cv_card.h"

#include <functional>
#include <memory>

class CVButton;
class PrestartChecklist;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The cards after the questions: meter readings, the observer, the
// documents to read and the signature. Each shows the checklist's state on
// refresh() and reports edits through its callback.

class PrestartMetersCard : public CVCard
{
    Q_OBJECT
public:
    PrestartMetersCard(std::shared_ptr<PrestartChecklist> checklist, QString brandName,
                       std::function<void()> onEdited, QWidget *parent = nullptr);
    void refresh();

private:
    std::shared_ptr<PrestartChecklist> m_checklist;
    QLineEdit *m_hours = nullptr;
    QLineEdit *m_kilometres = nullptr;
    QLabel *m_backwards = nullptr;
};

class PrestartObserverCard : public CVCard
{
    Q_OBJECT
public:
    PrestartObserverCard(std::shared_ptr<PrestartChecklist> checklist,
                         std::function<void()> onEdited, QWidget *parent = nullptr);
    // The observer list may arrive after the card was built.
    void refresh();

private:
    std::shared_ptr<PrestartChecklist> m_checklist;
    std::function<void()> m_onEdited;
    QLabel *m_none = nullptr;
    QComboBox *m_choice = nullptr;
};

class PrestartDocumentsCard : public CVCard
{
    Q_OBJECT
public:
    // `open` runs the viewer for the document at that position.
    PrestartDocumentsCard(std::shared_ptr<PrestartChecklist> checklist,
                          std::function<void(int)> open, std::function<void()> onEdited,
                          QWidget *parent = nullptr);
    void refresh();

private:
    std::shared_ptr<PrestartChecklist> m_checklist;
    QList<CVButton *> m_buttons;
    QList<QCheckBox *> m_boxes;
};

class PrestartSignatureCard : public CVCard
{
    Q_OBJECT
public:
    explicit PrestartSignatureCard(std::shared_ptr<PrestartChecklist> checklist,
                                   QWidget *parent = nullptr);
};
