#pragma once

#include "host/updater/appcast.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// What the user sees of an update check. The controller drives it; tests
// replace it to answer for the user.
class UpdaterUserDriver
{
public:
    virtual ~UpdaterUserDriver() = default;

    // This build is the newest there is.
    virtual void showUpToDate(const QString &currentVersion) = 0;
    // Asks whether to download `item`; true to go ahead.
    virtual QCoro::Task<bool> askToDownload(AppcastItem item, QString currentVersion) = 0;
    // The update was downloaded, verified and saved at `filePath`, for the
    // user to install with their package tools; `version` is the package's
    // own.
    virtual void showReadyToInstall(const QString &version, const QString &filePath) = 0;
    virtual void showError(const QString &message) = 0;
};

// The standard prompts: message boxes on the active window. What the feed
// and the download bring is shown as plain text, never as markup or links.
class DialogUpdaterUserDriver : public UpdaterUserDriver
{
public:
    DialogUpdaterUserDriver() = default;
    ~DialogUpdaterUserDriver() override;

    void showUpToDate(const QString &currentVersion) override;
    QCoro::Task<bool> askToDownload(AppcastItem item, QString currentVersion) override;
    void showReadyToInstall(const QString &version, const QString &filePath) override;
    void showError(const QString &message) override;

private:
    // One message at a time: a new one replaces what is still open.
    QMessageBox *replaceMessage();

    QPointer<QMessageBox> m_message;
};
