#include "platform/local_auth/password_prompt_dialog.h"

#include "toolkit/widgets/window_palette.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string.h>

PasswordPromptDialog::PasswordPromptDialog(const QString &reason, const QString &userName,
                                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Authentication required"));
    setModal(true);
    followWindowPalette(this);

    auto *reasonLabel = new QLabel(reason, this);
    reasonLabel->setWordWrap(true);
    reasonLabel->setTextFormat(Qt::PlainText);

    auto *userLabel = new QLabel(userName, this);
    userLabel->setTextFormat(Qt::PlainText);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User:"), userLabel);
    form->addRow(QStringLiteral("Password:"), m_password);

    m_failure = new QLabel(this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->hide();

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Unlock"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PasswordPromptDialog::submit);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &PasswordPromptDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(reasonLabel);
    layout->addLayout(form);
    layout->addWidget(m_failure);
    layout->addWidget(m_buttons);
    m_password->setFocus();
}

QByteArray PasswordPromptDialog::takePassword()
{
    QString text = m_password->text();
    // setText() rather than clear(): it also drops the undo history, which
    // holds every typed character.
    m_password->setText(QString());
    QByteArray password = text.toUtf8();
    explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return password;
}

void PasswordPromptDialog::setBusy(bool busy)
{
    m_password->setEnabled(!busy);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!busy);
    if (busy)
        return;
    m_answered = false;
    m_password->setFocus();
}

void PasswordPromptDialog::submit()
{
    if (m_answered)
        return;
    m_answered = true;
    setBusy(true);
    Q_EMIT answered(true);
}

void PasswordPromptDialog::showFailure(const QString &message)
{
    m_failure->setText(message);
    m_failure->show();
}

void PasswordPromptDialog::reject()
{
    QDialog::reject();
    if (m_answered)
        return;
    m_answered = true;
    Q_EMIT answered(false);
}
