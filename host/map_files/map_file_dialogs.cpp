#include "host/map_files/map_file_dialogs.h"

#include "platform/file_picker/save_folder.h"
#include "toolkit/foundation/latch.h"

#include <QFileDialog>

#include <memory>

QCoro::Task<std::optional<QString>> QtMapFileDialogs::chooseSavePath(QPointer<QWidget> parent,
                                                                     QString proposedName)
{
    auto *dialog = new QFileDialog(parent.data());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(saveDialogFolder());
    dialog->selectFile(proposedName);
    QCoro::Task<std::optional<QString>> chosen = run(dialog);
    std::optional<QString> path = co_await std::move(chosen);
    if (path)
        rememberSaveFolder(*path);
    co_return path;
}

QCoro::Task<std::optional<QString>> QtMapFileDialogs::chooseSpreadsheet(QPointer<QWidget> parent)
{
    auto *dialog = new QFileDialog(parent.data());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Name filters match case-sensitively here; the channel checks the
    // extension itself in any case.
    dialog->setNameFilter(tr("Spreadsheets (*.csv *.CSV *.xlsx *.XLSX)"));
    return run(dialog);
}

QCoro::Task<std::optional<QString>> QtMapFileDialogs::run(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    const auto finished = Latch<>::create();
    auto chosen = std::make_shared<std::optional<QString>>();
    // The dialog dies with its parent window; that ends the wait as a cancel.
    connect(dialog, &QObject::destroyed, [finished] { finished->complete(); });
    connect(dialog, &QDialog::finished, dialog, [dialog, finished, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            *chosen = files.first();
        finished->complete();
    });
    dialog->open();
    Q_EMIT dialogShown(dialog);

    co_await Latch<>::wait(finished);
    if (guard)
        guard->deleteLater();
    co_return *chosen;
}
