/*
 * Turns an account document's bytes into a file that other applications can read, then offers it
 * for saving, opening or copying. Writing settles the name first, then the extension that the
 * bytes justify, and last puts the file in a folder of its own; whether an extension was found
 * decides if the dialog offers opening at all. One object under the application holds the folders,
 * so they outlive the dialog and go together. The dialog reaches the picker and the desktop only
 * through the two target functions.
 */
#include "app/native_account/screens/native_account_share.h"

#include "app/native_account/native_account_exception.h"
#include "app/native_account/screens/native_account_labels.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/private_files.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kFallbackName = QStringLiteral("account-document");
// Used both for making the folders and for sweeping them at a later start, so the two must keep
// the same text.
const QString kFolderPrefix = QStringLiteral("corvessen-account-");

// Keeps the shared files' folders until sign-out or the end of the
// application: the application a file was handed to may read it after the
// screen closed.
class SharedFolders : public QObject
{
public:
    // The list keeps ownership, and the pointer is valid until removeAll(); a growing list moves
    // the owning pointers, not the folders. Null when the folder could not be made, and then
    // nothing is kept.
    static QTemporaryDir *fresh()
    {
        SharedFolders *folders = instance(true);
        auto folder = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
        if (!folder->isValid())
            return nullptr;
        folders->m_folders.push_back(std::move(folder));
        return folders->m_folders.back().get();
    }

    // Destroying a QTemporaryDir deletes its directory with the files in it, so clearing the list
    // is the whole removal. The holder is not made just for this, and it can take new folders
    // afterwards.
    static void removeAll()
    {
        if (SharedFolders *folders = instance(false))
            folders->m_folders.clear();
    }

private:
    using QObject::QObject;

    static SharedFolders *instance(bool make)
    {
        // Turns null by itself when the application deletes its child, so a late call does not
        // reach a deleted holder.
        static QPointer<SharedFolders> folders;
        if (!folders && make)
            folders = new SharedFolders(qApp);
        return folders;
    }

    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

// The pictures the desktop's viewers show and nothing more: no SVG, whose
// scripts a browser would run.
std::optional<QString> pictureExtension(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Judged by the contents alone: a JPEG sent as image/png still gives "jpg".
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg")
        return QStringLiteral("jpg");
    if (format == "png" || format == "gif" || format == "webp" || format == "bmp")
        return QString::fromLatin1(format);
    return std::nullopt;
}

bool isPlainUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // NUL is valid UTF-8, so the bytes 61 00 decode without an error and are refused only by the
    // second test.
    return !decoder.hasError() && !text.contains(QChar(0));
}

// The extension a document may be opened under, from its type as checked
// against its bytes: a PDF (as the document screen takes one, beginning
// "%PDF-"), a picture of the common formats, UTF-8 plain text. None for
// anything else, whatever the platform called it.
std::optional<QString> openableExtension(const QByteArray &bytes, const QString &fileName,
                                         const QString &contentType)
{
    const QString type = contentType.toLower();
    // The claim and the bytes must agree. A claim that the bytes do not bear out falls through to
    // the later tests: "x.pdf" sent as text/plain with ordinary text ends as "txt".
    if ((type.contains(u"pdf") || fileName.endsWith(u".pdf", Qt::CaseInsensitive))
        && bytes.startsWith("%PDF-"))
        return QStringLiteral("pdf");
    if (type.startsWith(u"image/"))
        return pictureExtension(bytes);
    if (type == u"text/plain" && isPlainUtf8(bytes))
        return QStringLiteral("txt");
    return std::nullopt;
}

// `name` ending in `extension`: kept when it already does (in any case),
// else with its last extension, if any, replaced.
QString withExtension(const QString &name, const QString &extension)
{
    const QFileInfo info(name);
    if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0
        || (extension == u"jpg" && info.suffix().compare(u"jpeg", Qt::CaseInsensitive) == 0))
        return name;
    // Only the last suffix goes: "scan.v2.png" with "jpg" becomes "scan.v2.jpg", and "scan"
    // becomes "scan.jpg".
    const QString base = info.suffix().isEmpty() ? name : info.completeBaseName();
    return (base.isEmpty() ? kFallbackName : base) + u'.' + extension;
}

QString safeName(QString name)
{
    // Trimmed before the tests, so that " .profile" is caught as a hidden name.
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)))
        return kFallbackName;
    return name;
}

// Serves the shared file and a saved copy alike. QSaveFile writes to a temporary file and puts it
// in place on commit(), so a failed or short write leaves a file already at `path` as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed to the owner before the first byte is written, so the contents do not pass through
    // a file with wider rights.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size() && file.commit();
}

// Throws when the engine or its file picker is missing. As this is a coroutine, the exception
// comes out where the caller awaits it.
QCoro::Task<std::optional<QString>> pickWithPlatform(FileSaveOptions options)
{
    UiEngine *engine = UiEngine::instance();
    QPointer<FilePicker> picker = engine ? engine->plugin<FilePicker>() : nullptr;
    if (!picker)
        throw NativeAccountException(QStringLiteral("Saving files is unavailable on this device."));
    std::optional<QString> chosen = co_await picker->saveFile(std::move(options));
    co_return chosen;
}

// Offers the file's address and, for text or a picture that decodes, its contents too. The address
// points into the shared folder, so pasting the file works only while that folder exists.
void copyToClipboard(const NativeAccountSharedFile &file)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file.path)});
    if (file.contentType.startsWith(u"text/"))
        data->setText(QString::fromUtf8(file.bytes));
    else if (file.contentType.startsWith(u"image/")) {
        const QImage image = QImage::fromData(file.bytes);
        if (!image.isNull())
            data->setImageData(image);
    }
    QApplication::clipboard()->setMimeData(data);
}

void showSnack(QWidget *context, const QString &message)
{
    if (SnackBarMessenger *messenger = context ? SnackBarMessenger::of(context) : nullptr)
        messenger->showSnackBar(SnackBar {.message = message, .duration = 4s});
}

// The dialog's body: the file's name, the three choices and a line for a
// choice that failed. Closes with true once a choice was carried out.
class ShareChoices : public QWidget
{
public:
    ShareChoices(NativeAccountSharedFile file, NativeAccountShareTargets targets, QWidget *parent)
        : QWidget(parent)
        , m_file(std::move(file))
        , m_targets(std::move(targets))
    {
        setObjectName(QStringLiteral("native-account-share"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(nativeAccountLabel(QStringLiteral("Save or share"),
                                             NativeAccountText::heading, this, 18));
        column->addWidget(nativeAccountLabel(m_file.fileName, NativeAccountText::muted, this));
        m_save = nativeAccountButton(
            QStringLiteral("Save a copy"), QStringLiteral("save_alt"),
            QStringLiteral("native-account-share-save"), true, [this] { saveCopy(); }, this);
        column->addWidget(m_save);
        if (m_file.openable) {
            column->addWidget(nativeAccountButton(
                QStringLiteral("Open with the default application"), QStringLiteral("open_in_new"),
                QStringLiteral("native-account-share-open"), true, [this] { open(); }, this));
        }
        column->addWidget(nativeAccountButton(
            QStringLiteral("Copy"), QStringLiteral("content_copy"),
            QStringLiteral("native-account-share-copy"), true, [this] { copy(); }, this));
        m_error = nativeAccountLabel({}, NativeAccountText::error, this);
        m_error->setObjectName(QStringLiteral("native-account-share-error"));
        m_error->hide();
        column->addWidget(m_error);
        auto *cancel = new CVButton(
            QStringLiteral("Cancel"), [this] { close(false); }, this);
        cancel->setObjectName(QStringLiteral("native-account-share-cancel"));
        cancel->setQuiet(true);
        column->addWidget(cancel, 0, Qt::AlignRight);
        setMinimumWidth(360);
        setMaximumWidth(480);
    }

private:
    void failed(const QString &message)
    {
        m_error->setText(message);
        m_error->show();
    }

    void close(bool done)
    {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop(done);
    }

    // A failure shows the message and leaves the dialog open for another try, a cancelled picker
    // leaves it open without a message, and a written copy closes it. A second press while the
    // picker is awaited does nothing.
    QCoro::Task<void> saveCopy()
    {
        if (m_saving)
            co_return;
        m_saving = true;
        // The dialog can be destroyed while the picker is awaited; after that, members may be used
        // only once this pointer was checked.
        QPointer<ShareChoices> self(this);
        const NativeAccountSharedFile file = m_file;
        FileSaveOptions options;
        options.title = QStringLiteral("Save a copy");
        options.suggestedName = file.fileName;
        std::optional<QString> target;
        bool unavailable = false;
        try {
            target = co_await m_targets.chooseSaveLocation(std::move(options));
        } catch (...) {
            // Only noted here, because showing the message touches the dialog, which may be gone
            // by now. An empty target function throws as well and ends up here.
            unavailable = true;
        }
        if (!self)
            co_return;
        m_saving = false;
        if (unavailable || (target && !writeFile(*target, file.bytes))) {
            failed(QStringLiteral("Could not save a copy. Please try again."));
            co_return;
        }
        if (!target)
            co_return;
        showSnack(parentWidget(), QStringLiteral("Saved a copy."));
        close(true);
    }

    void open()
    {
        if (!m_file.openable)
            return;
        // A missing function counts as a failed open. The dialog then stays, so the file can still
        // be saved or copied.
        if (!m_targets.openFile || !m_targets.openFile(QUrl::fromLocalFile(m_file.path))) {
            failed(QStringLiteral("No application could open this file."));
            return;
        }
        close(true);
    }

    void copy()
    {
        copyToClipboard(m_file);
        showSnack(parentWidget(), QStringLiteral("Copied."));
        close(true);
    }

    NativeAccountSharedFile m_file;
    NativeAccountShareTargets m_targets;
    CVButton *m_save = nullptr;
    QLabel *m_error = nullptr;
    bool m_saving = false;
};

} // namespace

NativeAccountSharedFile writeNativeAccountSharedFile(const QByteArray &bytes, QString fileName,
                                                     QString contentType)
{
    // The type test sees the name already checked, and the extension changes only after it. A PDF
    // sent as application/pdf under "report.jar" is written as "report.pdf" and may be opened; a
    // "page.html" sent as text/html keeps its name and may not.
    QString name = safeName(std::move(fileName));
    const std::optional<QString> extension = openableExtension(bytes, name, contentType);
    if (extension)
        name = withExtension(name, *extension);
    QTemporaryDir *folder = SharedFolders::fresh();
    const QString path = folder ? QDir(folder->path()).filePath(name) : QString();
    if (!folder || !writeFile(path, bytes))
        throw NativeAccountException(
            QStringLiteral("Could not open the save or share options. Please try again."));
    return {path, name, std::move(contentType), bytes, extension.has_value()};
}

void removeNativeAccountSharedFiles()
{
    SharedFolders::removeAll();
}

void sweepStaleNativeAccountSharedFiles(const QString &parent)
{
    sweepOwnTemporaryFolders(parent, kFolderPrefix);
}

NativeAccountShareTargets NativeAccountShareTargets::platform()
{
    NativeAccountShareTargets targets;
    targets.chooseSaveLocation = pickWithPlatform;
    targets.openFile = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return targets;
}

QCoro::Task<void> showNativeAccountShareDialog(QWidget *context, NativeAccountSharedFile file,
                                               NativeAccountShareTargets targets)
{
    // The builder holds its own copies and each body it makes copies them again, so the dialog
    // does not depend on this call's arguments.
    CVBuilder content = [file = std::move(file), targets = std::move(targets)](QWidget *parent) {
        return new ShareChoices(file, targets, parent);
    };
    QCoro::Task<QVariant> shown = showCVDialog(context, std::move(content));
    co_await std::move(shown);
}
