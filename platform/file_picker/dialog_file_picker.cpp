#include "platform/file_picker/dialog_file_picker.h"

#include "platform/delete_later.h"
#include "platform/file_picker/save_folder.h"

#include <qcoro/qcorosignal.h>

#include <QFileDialog>

namespace {

using DialogPtr = detail::DeleteLaterPtr<QFileDialog>;

DialogPtr makeDialog(const QString &title, const QStringList &nameFilters,
                     const QString &startDirectory)
{
    DialogPtr dialog(new QFileDialog(nullptr, title, startDirectory));
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    return dialog;
}

} // namespace

QCoro::Task<QStringList> DialogFilePicker::pickFiles(FilePickOptions options)
{
    auto dialog = makeDialog(options.title, options.nameFilters, options.startDirectory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.allowMultiple ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    dialog->open();
    Q_EMIT dialogShown(dialog.get());

    if (co_await std::move(finished) != QDialog::Accepted)
        co_return QStringList();
    co_return dialog->selectedFiles();
}

QCoro::Task<std::optional<QString>> DialogFilePicker::saveFile(FileSaveOptions options)
{
    const QString folder
        = options.startDirectory.isEmpty() ? saveDialogFolder() : options.startDirectory;
    auto dialog = makeDialog(options.title, options.nameFilters, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.suggestedName.isEmpty())
        dialog->selectFile(options.suggestedName);
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    dialog->open();
    Q_EMIT dialogShown(dialog.get());

    if (co_await std::move(finished) != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        co_return std::nullopt;
    rememberSaveFolder(chosen.first());
    co_return chosen.first();
}
