#pragma once

#include "platform/local_auth/local_authentication.h"
#include "platform/local_auth/pam_password_checker.h"

class PasswordPromptDialog;

// Local authentication as a password prompt for the signed-in OS user,
// checked by PAM (service "login" unless told otherwise) off the UI thread.
// The user may try up to three times per prompt. An account whose password
// cannot be checked at all (none, locked, unknown to the service) makes it
// unsupported: from the start when that can be told without a password,
// otherwise from the first prompt where PAM says so.
class PamLocalAuthentication : public LocalAuthentication
{
    Q_OBJECT
public:
    explicit PamLocalAuthentication(QObject *parent = nullptr,
                                    PamPasswordChecker checker = PamPasswordChecker());

    bool isSupported() const override;
    QCoro::Task<bool> authenticate(QString reason) override;

Q_SIGNALS:
    // The prompt of authenticate(), once shown.
    void promptShown(PasswordPromptDialog *dialog);

private:
    PamPasswordChecker m_checker;
    bool m_cannotCheck = false;
};
