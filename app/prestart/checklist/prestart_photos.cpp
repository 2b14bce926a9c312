/*
 * Gets a photo from the host's capture channel, or from a file chooser when no host answers, and
 * copies it into the photo folder. Both ways end in store(), which does the file work on a
 * background worker and returns the new id and path. The host is then told to discard its own
 * file, whether or not the copy succeeded. The object must be owned by a shared_ptr, because
 * capture() holds on to itself while it waits.
 */
#include "app/prestart/checklist/prestart_photos.h"

#include "toolkit/foundation/background_task.h"

#include "app/prestart/checklist/prestart_draft.h"
#include "platform/file_picker/file_picker.h"
#include "toolkit/engine/method_channel.h"

#include <QPointer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>
#include <QVariantMap>

namespace {

const QString kChannel = QStringLiteral("corvessen/prestart_photos");

QStringList imageFilters()
{
    QStringList patterns;
    // Each format is listed in lower and upper case, such as *.png and *.PNG, for choosers that
    // match names by case.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format)
                 << QStringLiteral("*.") + QString::fromLatin1(format).toUpper();
    return {QStringLiteral("Images (%1)").arg(patterns.join(u' '))};
}

QCoro::Task<std::optional<QString>> pickWithPlatform(QPointer<FilePicker> picker)
{
    // A picker that is already gone counts as a cancelled choice.
    if (!picker)
        co_return std::nullopt;
    FilePickOptions options;
    options.title = QStringLiteral("Choose a photo");
    options.nameFilters = imageFilters();
    const QStringList chosen = co_await picker->pickFiles(std::move(options));
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace

PrestartPhotos::PrestartPhotos(QString folder, ChooseFile chooseFile, UiEngine *engine)
    : m_folder(std::move(folder))
    , m_chooseFile(std::move(chooseFile))
    , m_channel(std::make_unique<MethodChannel>(kChannel, MethodChannel::Side::Library,
                                                engine ? engine : UiEngine::instance()))
{
    if (!m_chooseFile) {
        UiEngine *used = engine ? engine : UiEngine::instance();
        QPointer<FilePicker> picker = used ? used->plugin<FilePicker>() : nullptr;
        // The lambda is no coroutine itself: it hands the pointer on as an argument, which the
        // coroutine keeps in its own frame.
        m_chooseFile = [picker] { return pickWithPlatform(picker); };
    }
}

// Defined here, where MethodChannel is a complete type, as the unique_ptr needs to delete it.
PrestartPhotos::~PrestartPhotos() = default;

QCoro::Task<std::optional<CapturedPhoto>> PrestartPhotos::capture()
{
    return captureWith(shared_from_this());
}

QCoro::Task<std::optional<CapturedPhoto>>
PrestartPhotos::captureWith(std::shared_ptr<PrestartPhotos> self)
{
    QVariant path;
    // C++ allows no co_await inside a catch block, so the handler only sets a flag and the
    // fallback runs after it. Other channel errors go on to the caller.
    bool hostless = false;
    try {
        path = co_await self->m_channel->invokeMethod(QStringLiteral("capture"));
    } catch (const MissingPluginException &) {
        hostless = true;
    }
    if (hostless)
        co_return co_await pick(self);
    if (path.isNull() || path.toString().isEmpty())
        co_return std::nullopt;
    std::optional<CapturedPhoto> photo;
    // Held back until the host has been told to discard its file, then thrown again; otherwise a
    // failed copy would skip that step.
    std::exception_ptr failure;
    try {
        photo = co_await self->store(path.toString());
    } catch (...) {
        failure = std::current_exception();
    }
    const QVariantMap discard {{QStringLiteral("path"), path}};
    try {
        co_await self->m_channel->invokeMethod(QStringLiteral("discardCapture"), discard);
    } catch (const std::exception &) {
        // The host keeps or drops its own file; the copy is what counts.
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return photo;
}

QCoro::Task<std::optional<CapturedPhoto>> PrestartPhotos::pick(std::shared_ptr<PrestartPhotos> self)
{
    const std::optional<QString> chosen = co_await self->m_chooseFile();
    if (!chosen)
        co_return std::nullopt;
    const QFileInfo info(*chosen);
    // A file of exactly 52,428,800 bytes still passes. A missing file has size 0, so it passes too
    // and is refused by the isFile() test below.
    if (info.size() > kPickLimit)
        throw PlatformException(QStringLiteral("capture_too_large"), kTooLarge);
    QImageReader reader(*chosen);
    if (!info.isFile() || !reader.canRead())
        throw PlatformException(QStringLiteral("capture_failed"), kNotOpened);
    CapturedPhoto photo = co_await self->store(*chosen);
    co_return photo;
}

QCoro::Task<CapturedPhoto> PrestartPhotos::store(QString source) const
{
    // The worker gets its own copies of the folder and the source path and never touches this
    // object.
    QCoro::Task<CapturedPhoto> copying
        = runInBackground(backgroundWorkers(), [folder = m_folder, source] {
              const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
              if (!QDir().mkpath(folder))
                  throw PhotoStoreError("The photo folder could not be created.");
              QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
              const QString target = QDir(folder).filePath(draftPhotoFileName(id, source));
              if (!QFile::copy(source, target)) {
                  // A failed copy may leave part of a file behind. The name holds a fresh UUID, so
                  // this removes no earlier photo.
                  QFile::remove(target);
                  throw PhotoStoreError("The photo could not be copied.");
              }
              QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
              return CapturedPhoto {id, QFileInfo(target).absoluteFilePath()};
          });
    CapturedPhoto photo = co_await std::move(copying);
    co_return photo;
}

void PrestartPhotos::discard(const CapturedPhoto &photo)
{
    if (!photo.file.isEmpty())
        QFile::remove(photo.file);
}
