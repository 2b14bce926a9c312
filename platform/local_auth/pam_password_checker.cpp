#include "platform/local_auth/pam_password_checker.h"

#include <security/pam_appl.h>

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

struct Conversation
{
    const QByteArray *user;
    const QByteArray *password;
};

char *copyReply(const QByteArray &text)
{
    return strndup(text.constData(), static_cast<size_t>(text.size()));
}

// Answers the modules' prompts: hidden prompts get the password, visible
// ones the user name; messages need no answer. PAM frees (and wipes) replies.
int converse(int count, const pam_message **messages, pam_response **responses, void *data)
{
    if (count <= 0)
        return PAM_CONV_ERR;
    const auto *conversation = static_cast<const Conversation *>(data);
    auto *replies
        = static_cast<pam_response *>(calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            replies[i].resp = copyReply(*conversation->password);
            break;
        case PAM_PROMPT_ECHO_ON:
            replies[i].resp = copyReply(*conversation->user);
            break;
        default:
            break;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

class PamSession
{
public:
    PamSession(const QString &service, const QString &confDir, const QByteArray &user,
               const pam_conv *conversation)
    {
        const QByteArray serviceName = service.toUtf8();
        const QByteArray confDirName = confDir.toUtf8();
        m_status
            = pam_start_confdir(serviceName.constData(), user.constData(), conversation,
                                confDir.isEmpty() ? nullptr : confDirName.constData(), &m_handle);
    }
    ~PamSession()
    {
        if (m_handle)
            pam_end(m_handle, m_status);
    }
    PamSession(const PamSession &) = delete;
    PamSession &operator=(const PamSession &) = delete;

    bool started() const { return m_handle && m_status == PAM_SUCCESS; }
    int authenticate()
    {
        m_status = pam_authenticate(m_handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
        return m_status;
    }

private:
    pam_handle_t *m_handle = nullptr;
    int m_status = PAM_ABORT;
};

int noConversation(int, const pam_message **, pam_response **, void *)
{
    return PAM_CONV_ERR;
}

bool hasUsablePassword(AccountPassword password)
{
    return password != AccountPassword::Empty && password != AccountPassword::Locked;
}

// What pam_authenticate()'s status means for the password tried.
PamPasswordChecker::Verdict verdictFor(int pamStatus)
{
    switch (pamStatus) {
    case PAM_SUCCESS:
        return PamPasswordChecker::Verdict::Accepted;
    case PAM_AUTH_ERR:
    case PAM_MAXTRIES:
        return PamPasswordChecker::Verdict::Rejected;
    default:
        // PAM_USER_UNKNOWN, PAM_AUTHINFO_UNAVAIL, PAM_CRED_INSUFFICIENT, a
        // missing or failing module: no password would fare better.
        return PamPasswordChecker::Verdict::Unavailable;
    }
}

} // namespace

PamPasswordChecker::PamPasswordChecker(QString service, QString confDir, AccountLookup accounts)
    : m_service(std::move(service))
    , m_confDir(std::move(confDir))
    , m_accounts(std::move(accounts))
{ }

bool PamPasswordChecker::canCheck(const QString &user) const
{
    if (user.isEmpty() || !hasUsablePassword(m_accounts(user)))
        return false;
    const pam_conv conversation {noConversation, nullptr};
    return PamSession(m_service, m_confDir, user.toUtf8(), &conversation).started();
}

PamPasswordChecker::Verdict PamPasswordChecker::check(const QString &user,
                                                      QByteArray &password) const
{
    const QByteArray userName = user.toUtf8();
    Conversation data {&userName, &password};
    const pam_conv conversation {converse, &data};
    Verdict verdict = Verdict::Unavailable;
    if (!user.isEmpty() && hasUsablePassword(m_accounts(user))) {
        PamSession session(m_service, m_confDir, userName, &conversation);
        // Proving who the user is needs authentication only; no account or
        // session management, as a screen locker does.
        if (session.started())
            verdict = verdictFor(session.authenticate());
    }
    explicit_bzero(password.data(), static_cast<size_t>(password.size()));
    password.clear();
    return verdict;
}

QString PamPasswordChecker::currentUserName()
{
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 16384));
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromUtf8(found->pw_name);
}
