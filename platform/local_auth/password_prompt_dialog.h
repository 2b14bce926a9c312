#pragma once

#include <QByteArray>
#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks the signed-in user for their password. Submitting does not close the
// dialog: its owner checks the password and either closes it or shows a
// failure and lets the user try again. answered() comes once per round; a
// round starts when the dialog opens and again at setBusy(false).
class PasswordPromptDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordPromptDialog(const QString &reason, const QString &userName, QWidget *parent = nullptr);

    // The entered password as UTF-8; the field is cleared. The caller wipes it.
    QByteArray takePassword();
    // While busy, the inputs are disabled (cancelling stays possible, but is
    // only seen as the dialog being hidden). setBusy(false) starts a new round.
    void setBusy(bool busy);
    void showFailure(const QString &message);

    QLineEdit *passwordField() const { return m_password; }

Q_SIGNALS:
    // The user submitted (true) or cancelled (false).
    void answered(bool submitted);

public Q_SLOTS:
    void submit();
    void reject() override;

private:
    QLineEdit *m_password = nullptr;
    QLabel *m_failure = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    bool m_answered = false;
};
