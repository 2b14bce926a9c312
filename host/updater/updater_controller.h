#pragma once

#include "host/updater/appcast.h"
#include "host/updater/updater_user_driver.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Where updates come from and what they are checked against.
struct UpdaterSettings
{
    // The https appcast feed.
    QUrl feedUrl;
    // The 32-byte Ed25519 key whose signature every download must carry.
    QByteArray publicKey;
    // This build's version, compared with the feed's.
    QString currentVersion;
    // Where verified downloads are saved for the user.
    QString downloadDirectory;
};

// A download that checked out and is kept for the user.
struct VerifiedUpdate
{
    QString path;
    // What the package itself says it is.
    QString version;
};

// One user-started update check at a time: reads the feed, asks the user,
// downloads a newer version, verifies its signature and saves it for the
// user's package tools. Nothing downloaded is ever run or opened here.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaximumDownloadBytes = 512LL * 1024 * 1024;

    UpdaterController(UpdaterSettings settings, std::unique_ptr<UpdaterUserDriver> driver,
                      QObject *parent = nullptr);
    ~UpdaterController() override;

    const UpdaterSettings &settings() const { return m_settings; }
    bool isChecking() const { return m_checking; }

    // The whole check as the menu item runs it; ignored while one runs.
    void checkForUpdates();
    // The same, for callers that wait for its end.
    QCoro::Task<> runCheck();

    // The newest release newer than this build, or none. Throws
    // UpdaterException when the feed cannot be read.
    QCoro::Task<std::optional<AppcastItem>> findUpdate();
    // Streams the release's file into the download folder, then, off the
    // UI thread, checks that it carries the key's signature and is a Debian
    // package whose own version is newer than this build: the feed's word
    // for the version is not taken, since a feed can offer an older signed
    // package as a new one. Only then does the file take the download's own
    // (cleaned) name, replacing no file. Throws UpdaterException when it
    // cannot be downloaded, is not properly signed, is not newer or cannot
    // be kept; nothing of it stays then.
    QCoro::Task<VerifiedUpdate> downloadVerified(AppcastItem item);

Q_SIGNALS:
    void checkStarted();
    void checkFinished();

private:
    static QCoro::Task<> runSession(QPointer<UpdaterController> self);

    UpdaterSettings m_settings;
    std::unique_ptr<UpdaterUserDriver> m_driver;
    QNetworkAccessManager m_network;
    bool m_checking = false;
};
