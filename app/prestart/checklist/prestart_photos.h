#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class MethodChannel;
class UiEngine;

// A photo the checklist holds: a private copy named by its id.
struct CapturedPhoto
{
    QString id;
    QString file;

    bool operator==(const CapturedPhoto &) const = default;
};

// The photo folder could not take a copy.
class PhotoStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Photos for checklist answers: the host's "corvessen/prestart_photos"
// captures one (a camera or a chosen file in its own dialog); without that
// channel the user chooses an image file here. Each becomes a byte-for-byte
// copy in the photo folder (0700, files 0600) under a new id.
class PrestartPhotos : public std::enable_shared_from_this<PrestartPhotos>
{
public:
    static constexpr qint64 kPickLimit = 52'428'800;
    static inline const QString kTooLarge = QStringLiteral("Choose a photo smaller than 50 MB.");
    static inline const QString kNotOpened
        = QStringLiteral("The image could not be opened. Try again.");

    // The chosen file's path; none when the user cancelled.
    using ChooseFile = std::function<QCoro::Task<std::optional<QString>>()>;

    // Without `chooseFile`, the platform's file picker.
    explicit PrestartPhotos(QString folder, ChooseFile chooseFile = {}, UiEngine *engine = nullptr);
    ~PrestartPhotos();

    // None when the user cancelled. Host errors arrive as PlatformException
    // (the picker's refusals too, with the host's texts), copy failures as
    // PhotoStoreError.
    QCoro::Task<std::optional<CapturedPhoto>> capture();
    // The copy of `source`, made on a worker: a photo is tens of megabytes.
    QCoro::Task<CapturedPhoto> store(QString source) const;
    // Never fails.
    static void discard(const CapturedPhoto &photo);

private:
    static QCoro::Task<std::optional<CapturedPhoto>>
    captureWith(std::shared_ptr<PrestartPhotos> self);
    static QCoro::Task<std::optional<CapturedPhoto>> pick(std::shared_ptr<PrestartPhotos> self);

    QString m_folder;
    ChooseFile m_chooseFile;
    std::unique_ptr<MethodChannel> m_channel;
};
