#pragma once

#include <QString>

#include <functional>

class MaintenanceRecordForm;
class SignatureController;

// What the checklist asks of its editor.
struct MaintenanceChecklistHooks
{
    SignatureController *signature = nullptr;
    // A photo is being picked: no other pick starts.
    bool pickingPhoto = false;
    // Adds one photo to the question with this id.
    std::function<void(QString questionId)> pickPhoto;
};

// The most photos one question takes in one editor.
inline constexpr int kMaintenanceChecklistPhotos = 5;

// The inspection checklist of a work order being completed or saved: the
// progress, one block per question (Yes or No, notes, photos), the repair
// outcome, the final readings and, where the guide asks, the signature.
void buildMaintenanceCompletionChecklist(MaintenanceRecordForm &form,
                                         const MaintenanceChecklistHooks &hooks);
