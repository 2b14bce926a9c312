#pragma once

#include <QByteArray>
#include <QImage>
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

// The most pixels a picture may have for its thumbnail to be made.
inline constexpr qint64 kMaintenanceChecklistThumbnailPixels = 40'000'000;

// An 88 by 88 thumbnail of the picture, cropped to fill, with rounded
// corners; transparent when the bytes hold no picture it can read. Safe
// on any thread.
QImage maintenanceChecklistThumbnail(const QByteArray &picture);

// The inspection checklist of a work order being completed or saved: the
// progress, one block per question (Yes or No, notes, photos), the repair
// outcome, the final readings and, where the guide asks, the signature.
void buildMaintenanceCompletionChecklist(MaintenanceRecordForm &form,
                                         const MaintenanceChecklistHooks &hooks);
