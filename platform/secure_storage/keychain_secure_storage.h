#pragma once

#include "platform/secure_storage/secure_storage.h"

#include <chrono>

// Secure storage in the Secret Service keyring (gnome-keyring, KWallet) of
// the signed-in user, through QtKeychain. Values are never stored in the
// clear: when no keyring answers, calls fail instead of falling back.
class KeychainSecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    // A keyring that is locked may show its own unlock prompt, so the wait
    // for an answer is long by default.
    explicit KeychainSecureStorage(QObject *parent = nullptr,
                                   QString service = QStringLiteral("corvessen"),
                                   std::chrono::milliseconds answerLimit = std::chrono::minutes(2));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_answerLimit;
};
