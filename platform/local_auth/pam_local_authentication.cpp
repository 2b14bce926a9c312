#include "platform/local_auth/pam_local_authentication.h"

#include "platform/delete_later.h"
#include "platform/local_auth/password_prompt_dialog.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kMaxAttempts = 3;

// The password moves into the worker, which wipes it once PAM is done.
QCoro::Task<PamPasswordChecker::Verdict> checkOffThread(PamPasswordChecker checker, QString user,
                                                        QByteArray password)
{
    auto work
        = [checker = std::move(checker), user = std::move(user),
           password = std::move(password)]() mutable { return checker.check(user, password); };
    co_return co_await QtConcurrent::run(std::move(work));
}

} // namespace

PamLocalAuthentication::PamLocalAuthentication(QObject *parent, PamPasswordChecker checker)
    : LocalAuthentication(parent)
    , m_checker(std::move(checker))
{ }

bool PamLocalAuthentication::isSupported() const
{
    return !m_cannotCheck && m_checker.canCheck(PamPasswordChecker::currentUserName());
}

QCoro::Task<bool> PamLocalAuthentication::authenticate(QString reason)
{
    if (!isSupported())
        throw LocalAuthNotSupportedException();
    const QString user = PamPasswordChecker::currentUserName();
    const PamPasswordChecker checker = m_checker;
    const QPointer<PamLocalAuthentication> self(this);

    // The prompt belongs to this coroutine, so that nothing else can delete it
    // while it is awaited.
    detail::DeleteLaterPtr<PasswordPromptDialog> dialog(new PasswordPromptDialog(reason, user));
    auto answer = qCoro(dialog.get(), &PasswordPromptDialog::answered);
    dialog->open();
    Q_EMIT promptShown(dialog.get());

    for (int attempt = 1;; ++attempt) {
        if (!co_await std::move(answer))
            co_return false;
        const auto verdict = co_await checkOffThread(checker, user, dialog->takePassword());
        // Cancelled while PAM was busy.
        if (dialog->isHidden())
            co_return false;
        if (verdict == PamPasswordChecker::Verdict::Accepted) {
            dialog->accept();
            co_return true;
        }
        if (verdict == PamPasswordChecker::Verdict::Unavailable) {
            if (self)
                self->m_cannotCheck = true;
            dialog->reject();
            throw LocalAuthNotSupportedException();
        }
        if (attempt == kMaxAttempts) {
            dialog->reject();
            co_return false;
        }
        answer = qCoro(dialog.get(), &PasswordPromptDialog::answered);
        dialog->setBusy(false);
        dialog->showFailure(QStringLiteral("The password is incorrect. Try again."));
    }
}
