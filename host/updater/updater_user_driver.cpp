/*
 * Shows the stages of an update check in message boxes that open without blocking. The notices
 * come from replaceMessage(), which remembers the current box in m_message and schedules the
 * former one for deletion. askToDownload() instead owns its box for the length of the coroutine
 * and waits for its finished signal. In each case showPlainText() has to run after the texts are
 * set and before the box opens.
 */
#include "host/updater/updater_user_driver.h"

#include "platform/delete_later.h"
#include "toolkit/widgets/window_palette.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QString displayedApplicationName()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Corvessen") : name;
}

// Every text of the box as plain text: a version or a file name from the
// feed could otherwise be read as markup with live links.
void showPlainText(QMessageBox *box)
{
    box->setTextFormat(Qt::PlainText);
    // setTextFormat() on the box covers only its main text. The informative text has a label of
    // its own, which exists only once that text was set, so the labels are searched for here.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace

DialogUpdaterUserDriver::~DialogUpdaterUserDriver()
{
    delete m_message;
}

QMessageBox *DialogUpdaterUserDriver::replaceMessage()
{
    // Deletion waits for the event loop, so a box that is still inside one of its own handlers is
    // not destroyed under it.
    if (m_message)
        m_message->deleteLater();
    auto *box = new QMessageBox(QApplication::activeWindow());
    followWindowPalette(box);
    // The box frees itself when the user closes it, since the show functions do not wait for that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(displayedApplicationName());
    m_message = box;
    return box;
}

void DialogUpdaterUserDriver::showUpToDate(const QString &currentVersion)
{
    QMessageBox *box = replaceMessage();
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("You’re up-to-date!"));
    box->setInformativeText(QStringLiteral("%1 %2 is currently the newest version available.")
                                .arg(displayedApplicationName(), currentVersion));
    showPlainText(box);
    box->open();
}

QCoro::Task<bool> DialogUpdaterUserDriver::askToDownload(AppcastItem item, QString currentVersion)
{
    // Clears away a notice left from an earlier check. The question itself is not stored in
    // m_message, so replaceMessage() cannot delete it while the coroutine waits.
    if (m_message)
        m_message->deleteLater();
    detail::DeleteLaterPtr<QMessageBox> box(new QMessageBox(QApplication::activeWindow()));
    followWindowPalette(box.get());
    box->setWindowTitle(displayedApplicationName());
    box->setIcon(QMessageBox::Question);
    box->setText(
        QStringLiteral("A new version of %1 is available!").arg(displayedApplicationName()));
    // One arg() call fills all three places together, so a "%3" within the feed's version text is
    // not replaced in turn.
    box->setInformativeText(
        QStringLiteral("%1 %2 is now available—you have %3. Would you like to download it now?")
            .arg(displayedApplicationName(), item.displayVersion(), currentVersion));
    QPushButton *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Remind Me Later"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    showPlainText(box.get());
    // The wait is set up before the box opens, so the signal cannot come too early to be noticed.
    auto finished = qCoro(box.get(), &QDialog::finished);
    box->open();
    co_await std::move(finished);
    // Only the Download button gives true; Escape or closing the window counts as a no.
    co_return box->clickedButton() == download;
}

void DialogUpdaterUserDriver::showReadyToInstall(const QString &version, const QString &filePath)
{
    QMessageBox *box = replaceMessage();
    box->setIcon(QMessageBox::Information);
    box->setText(
        QStringLiteral("%1 %2 is ready to install.").arg(displayedApplicationName(), version));
    box->setInformativeText(
        QStringLiteral("The update was downloaded and its signature verified. Install it with "
                       "your package manager:\n%1")
            .arg(filePath));
    QPushButton *show = box->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    // Only the folder is opened: installing stays with the user's package tools.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
    // open() returns at once and the click comes later, so the handler keeps its own copy of the
    // address.
    QObject::connect(show, &QPushButton::clicked, box,
                     [folder] { QDesktopServices::openUrl(folder); });
    showPlainText(box);
    box->open();
}

void DialogUpdaterUserDriver::showError(const QString &message)
{
    QMessageBox *box = replaceMessage();
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Update Error!"));
    // The message is shown unchanged, so whoever throws an UpdaterException has to word it for the
    // user.
    box->setInformativeText(message);
    showPlainText(box);
    box->open();
}
