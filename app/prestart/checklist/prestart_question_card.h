#pragma once

#include "app/widgets/cv_card.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class PrestartChecklist;
class QuestionImageCache;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class AnswerTile;

// One question of the checklist: its reference image, number, title and
// context, "CRITICAL" when it must be Yes, the answers, then notes and
// photos where they are asked for, and the work-order note of a No.
class PrestartQuestionCard : public CVCard
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(bool yes, bool stillOperates)> choose;
        std::function<void(const QString &notes)> describe;
        std::function<void()> addPhoto;
        std::function<void(int photo)> replacePhoto;
        std::function<void(int photo)> removePhoto;
        std::function<void(bool withoutPhoto)> setWithoutPhoto;
        std::function<void(bool unavailable)> referenceImageUnavailable;
    };

    PrestartQuestionCard(std::shared_ptr<PrestartChecklist> checklist, int index, Actions actions,
                         std::shared_ptr<QuestionImageCache> images, const QUrl &imageBase,
                         QWidget *parent = nullptr);

    // Shows the question's state; rebuilds only the parts whose inputs changed.
    void refresh(bool capturing);
    int index() const { return m_index; }

private:
    void rebuildPhotos(bool capturing);

    std::shared_ptr<PrestartChecklist> m_checklist;
    int m_index;
    Actions m_actions;
    AnswerTile *m_yes = nullptr;
    AnswerTile *m_no = nullptr;
    AnswerTile *m_still = nullptr;
    QWidget *m_details = nullptr;
    QWidget *m_notesBox = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_notesError = nullptr;
    QWidget *m_photos = nullptr;
    QVBoxLayout *m_photoColumn = nullptr;
    QWidget *m_workOrder = nullptr;
    std::optional<bool> m_shownAnswer;
    QStringList m_shownPhotos;
    bool m_shownWithoutPhoto = false;
    bool m_shownCapturing = false;
    bool m_built = false;
};
