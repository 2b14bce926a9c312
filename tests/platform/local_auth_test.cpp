/*
 * Tests password checks through PAM at three levels: the checker that gives a verdict, the reading
 * of an account's state from a shadow file, and the authentication object that prompts the user.
 * PamConfig writes its own service files into a temporary folder, so the results do not hang on
 * the machine's PAM services. The prompt tests start authenticate(), catch the dialog from the
 * promptShown signal, act on it as a user would, and then await the task for the outcome.
 */
#include "platform/local_auth/account_password.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/pam_password_checker.h"
#include "platform/local_auth/password_prompt_dialog.h"
#include "tests/support/async.h"
#include "toolkit/widgets/window_palette.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using Verdict = PamPasswordChecker::Verdict;

// Holds a space and a letter that takes two bytes in UTF-8, so a wrong encoding or a cut at the
// space would show as a rejection. It is pasted between single quotes in the shell script below
// and so must not contain one.
const QString kRightPassword = QStringLiteral("right pässword");

// A private PAM configuration: services that always allow, always deny, one
// that really reads the password through our conversation (pam_exec hands it
// to a script on stdin; stacked as Debian's common-auth stacks pam_unix), and
// two that cannot check anyone: pam_unix asked about an unknown user, and a
// module that does not exist.
class PamConfig
{
public:
    PamConfig()
    {
        write(QStringLiteral("corvessen-permit"), "auth required pam_permit.so\n");
        write(QStringLiteral("corvessen-deny"), "auth required pam_deny.so\n");
        write(QStringLiteral("corvessen-unix"), "auth required pam_unix.so\n");
        write(QStringLiteral("corvessen-missing-module"), "auth required pam_corvessen_none.so\n");
        const QString script = m_dir.filePath(QStringLiteral("check-password.sh"));
        // The command substitution reads all of stdin, tr drops the NUL, and the exit status of
        // the comparison becomes the result of pam_exec.
        write(QStringLiteral("check-password.sh"),
              "#!/bin/sh\n"
              "# pam_exec writes the password with a trailing NUL.\n"
              "[ \"$(tr -d '\\000')\" = '"
                  + kRightPassword.toUtf8() + "' ]\n");
        // pam_exec runs the script as a program, so it needs the execute bit.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // On success, success=1 skips one line, the pam_deny, and lands on pam_permit. Any other
        // result is ignored, so the stack goes on to pam_deny, where requisite ends it with a
        // refusal. Adding or removing a line here changes where the jump lands.
        write(QStringLiteral("corvessen-password"),
              "auth [success=1 default=ignore] pam_exec.so quiet expose_authtok " + script.toUtf8()
                  + "\n"
                    "auth requisite pam_deny.so\n"
                    "auth required pam_permit.so\n");
    }

    QString path() const { return m_dir.path(); }
    // The tests run as whoever runs them, often root with a locked password:
    // the account's state is the test's to say.
    PamPasswordChecker checker(const QString &service,
                               AccountPassword account = AccountPassword::Usable) const
    {
        // The lambda ignores the user name and captures the state by value, so it stays valid
        // after this call returns.
        return PamPasswordChecker(service, path(), [account](const QString &) { return account; });
    }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so the content is on disk
        // before write() returns.
        file.write(content);
    }

    // Deletes the folder when destroyed, so a PamConfig must outlive the use of the checkers it
    // hands out.
    QTemporaryDir m_dir;
};

// One call to the checker: service, password and account state going in, the verdict coming out.
// The defaults describe the common case, a usable account of the user running the tests.
struct CheckCase
{
    const char *service;
    QString password;
    Verdict expected;
    AccountPassword account = AccountPassword::Usable;
    // Null: the user running the tests.
    const char *user = nullptr;
    // Whether canCheck() can tell beforehand; by default, unless Unavailable.
    std::optional<bool> checkable = std::nullopt;
};

class PamPasswordCheckerTest : public ::testing::TestWithParam<CheckCase>
{
};

} // namespace

TEST_P(PamPasswordCheckerTest, givesThePamVerdictAndWipesThePassword)
{
    const PamConfig config;
    const CheckCase &c = GetParam();
    const PamPasswordChecker checker = config.checker(QString::fromLatin1(c.service), c.account);
    const QString user
        = c.user ? QString::fromLatin1(c.user) : PamPasswordChecker::currentUserName();
    // A named, modifiable copy, because check() empties the array it is given and the test looks
    // at it afterwards.
    QByteArray password = c.password.toUtf8();

    EXPECT_EQ(checker.check(user, password), c.expected);
    EXPECT_TRUE(password.isEmpty());
    // Without an explicit value, Accepted and Rejected both mean that the check was possible, and
    // Unavailable that it was not. It is asked after check() on purpose or not, the answer must be
    // the same: a missing module still gives true after the try has failed.
    EXPECT_EQ(checker.canCheck(user), c.checkable.value_or(c.expected != Verdict::Unavailable));
}

// The account state is weighed before PAM. Locked and Empty give Unavailable even with a service
// or password that would pass, while Unknown leaves the decision to PAM. An empty password against
// a usable account is an ordinary wrong one and gives Rejected.
INSTANTIATE_TEST_SUITE_P(
    Services, PamPasswordCheckerTest,
    ::testing::Values(CheckCase {"corvessen-permit", QStringLiteral("anything"), Verdict::Accepted},
                      CheckCase {"corvessen-deny", QStringLiteral("anything"), Verdict::Rejected},
                      CheckCase {"corvessen-password", kRightPassword, Verdict::Accepted},
                      CheckCase {"corvessen-password", QStringLiteral("wrong"), Verdict::Rejected},
                      CheckCase {"corvessen-password", QString(), Verdict::Rejected},
                      CheckCase {"no-such-service", QStringLiteral("anything"),
                                 Verdict::Unavailable},
                      // Accounts without a usable password never reach PAM, even one that
                      // lets everyone in.
                      CheckCase {"corvessen-permit", QStringLiteral("anything"),
                                 Verdict::Unavailable, AccountPassword::Locked},
                      CheckCase {"corvessen-password", kRightPassword, Verdict::Unavailable,
                                 AccountPassword::Empty},
                      CheckCase {"corvessen-password", kRightPassword, Verdict::Accepted,
                                 AccountPassword::Unknown},
                      // Services that start but cannot authenticate the user: only the try
                      // tells.
                      CheckCase {"corvessen-unix", QStringLiteral("anything"), Verdict::Unavailable,
                                 AccountPassword::Unknown, "corvessen-no-such-user", true},
                      CheckCase {"corvessen-missing-module", QStringLiteral("anything"),
                                 Verdict::Unavailable, AccountPassword::Usable, nullptr, true}));

// The second colon-separated field decides. A leading "*" or "!" means Locked, even when a hash
// follows as for bob; an empty field means Empty, and a hash means Usable. A user without a line,
// like erin, and a file that does not exist both give Unknown.
TEST(AccountPassword, readsTheStateOfTheAccountFromTheShadowFile)
{
    QTemporaryDir dir;
    const QString shadow = dir.filePath(QStringLiteral("shadow"));
    QFile file(shadow);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root:*:20228:0:99999:7:::\n"
               "alice:$y$j9T$salt$hash:20228:0:99999:7:::\n"
               "bob:!$6$salt$hash:20228:0:99999:7:::\n"
               "carol::20228:0:99999:7:::\n"
               "dave:!!:20228::::::\n");
    // Closed before the reads below, since buffered lines would not be in the file yet.
    file.close();

    const std::vector<std::pair<QString, AccountPassword>> cases {
        {QStringLiteral("root"), AccountPassword::Locked},
        {QStringLiteral("alice"), AccountPassword::Usable},
        {QStringLiteral("bob"), AccountPassword::Locked},
        {QStringLiteral("carol"), AccountPassword::Empty},
        {QStringLiteral("dave"), AccountPassword::Locked},
        {QStringLiteral("erin"), AccountPassword::Unknown},
    };
    for (const auto &[user, expected] : cases)
        EXPECT_EQ(systemAccountPassword(user, shadow), expected) << user.toStdString();
    EXPECT_EQ(systemAccountPassword(QStringLiteral("root"), dir.filePath(QStringLiteral("none"))),
              AccountPassword::Unknown);
}

namespace {

// What the user does at each prompt: type a password and submit, or cancel;
// or submit and cancel while the password is being checked.
struct Answer
{
    // No value means cancelling at this prompt. That differs from an empty string, which would be
    // submitted as a password.
    std::optional<QString> password;
    bool cancelWhileChecking = false;
};

struct PromptCase
{
    const char *name;
    std::vector<Answer> answers;
    bool expected;
};

class PamLocalAuthenticationTest : public ::testing::TestWithParam<PromptCase>
{
protected:
    // Lives in the fixture so that the service files stay in place until the test body has
    // finished with them.
    PamConfig config;
};

// Takes the QPointer by reference, so each poll sees a dialog that has appeared or been deleted in
// the meantime. Waiting for the enabled field keeps the next answer from being typed before the
// prompt accepts input.
bool readyForAnswer(const QPointer<PasswordPromptDialog> &dialog)
{
    return QTest::qWaitFor(
        [&] { return dialog && dialog->isVisible() && dialog->passwordField()->isEnabled(); },
        5000);
}

// Compares the exact visible text, so a change to the dialog's wording has to be made here too.
// The visibility test keeps a hidden label from counting.
bool showsFailure(const PasswordPromptDialog &dialog)
{
    const auto labels = dialog.findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->isVisible()
            && label->text() == QStringLiteral("The password is incorrect. Try again.");
    });
}

} // namespace

TEST_P(PamLocalAuthenticationTest, answersWhetherTheUserProvedWhoTheyAre)
{
    PamLocalAuthentication authentication(nullptr,
                                          config.checker(QStringLiteral("corvessen-password")));
    QPointer<PasswordPromptDialog> dialog;
    // Connected before authenticate() is called, because the signal comes during that call.
    QObject::connect(&authentication, &PamLocalAuthentication::promptShown,
                     [&](PasswordPromptDialog *shown) { dialog = shown; });
    ASSERT_TRUE(authentication.isSupported());

    auto task = authentication.authenticate(QStringLiteral("Unlock Corvessen"));
    // No event loop has run since the call, so this also demands that the prompt is shown before
    // the task first suspends.
    ASSERT_TRUE(dialog);
    for (std::size_t i = 0; i < GetParam().answers.size(); ++i) {
        const Answer &answer = GetParam().answers[i];
        ASSERT_TRUE(readyForAnswer(dialog)) << "prompt " << i;
        // Only a prompt that follows a wrong password has a failure to show. The same dialog is
        // used for all tries, as the pointer is set once per promptShown signal.
        if (i > 0) {
            EXPECT_TRUE(showsFailure(*dialog)) << "prompt " << i;
        }
        if (!answer.password) {
            dialog->reject();
            continue;
        }
        dialog->passwordField()->setText(*answer.password);
        dialog->submit();
        // Follows submit() with no wait between, so the cancellation comes before the dialog can
        // learn the verdict. The case uses the right password and still expects false: the
        // cancellation wins.
        if (answer.cancelWhileChecking)
            dialog->reject();
    }

    EXPECT_EQ(awaitTask(std::move(task), 15s), GetParam().expected);
    // The QPointer turns null only when the dialog is deleted, so a merely hidden prompt fails
    // here. The wait gives a deferred deletion the event loop it needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000)) << "the prompt stayed";
}

// A wrong password leads to another try, up to three: wrong then right gives true, and a third
// wrong one ends the task with false. Cancelling gives false at whatever try it happens.
INSTANTIATE_TEST_SUITE_P(
    Prompts, PamLocalAuthenticationTest,
    ::testing::Values(
        PromptCase {"rightPassword", {{kRightPassword}}, true},
        PromptCase {"wrongThenRight", {{QStringLiteral("wrong")}, {kRightPassword}}, true},
        PromptCase {
            "threeWrong",
            {{QStringLiteral("wrong")}, {QStringLiteral("wrong")}, {QStringLiteral("wrong")}},
            false},
        PromptCase {"cancelled", {{std::nullopt}}, false},
        PromptCase {"cancelledWhileChecking", {{kRightPassword, true}}, false},
        PromptCase {"wrongThenCancelled", {{QStringLiteral("wrong")}, {std::nullopt}}, false}),
    [](const ::testing::TestParamInfo<PromptCase> &info) { return std::string(info.param.name); });

TEST(PasswordPromptDialog, takesTheAppsWindowPalette)
{
    QPalette themed;
    themed.setColor(QPalette::Window, QColor(0x23, 0x23, 0x23));
    // This value is shared by the whole process. Setting it to nullopt further down shows that an
    // existing dialog follows the change, and also keeps the theme from reaching later tests.
    windowPalette().setValue(themed);
    PasswordPromptDialog dialog(QStringLiteral("Unlock"), QStringLiteral("user"));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0x23, 0x23, 0x23));
    windowPalette().setValue(std::nullopt);
    EXPECT_EQ(dialog.palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Window));
}

TEST(PamLocalAuthentication, isNotSupportedWhereNoPasswordCanBeCheckedBeforehand)
{
    const PamConfig config;
    // The braced list lives as long as the loop, so the reference stays valid. The two checkers
    // fail for different reasons, one for its service and one for its account.
    for (const PamPasswordChecker &checker :
         {config.checker(QStringLiteral("no-such-service")),
          config.checker(QStringLiteral("corvessen-password"), AccountPassword::Locked)}) {
        PamLocalAuthentication authentication(nullptr, checker);
        bool prompted = false;
        QObject::connect(&authentication, &PamLocalAuthentication::promptShown,
                         [&] { prompted = true; });
        EXPECT_FALSE(authentication.isSupported());
        // An exception and not false, so a caller can tell "nobody can be checked here" from "the
        // user did not prove it". It has to come without any prompt.
        EXPECT_THROW(awaitTask(authentication.authenticate(QStringLiteral("Unlock"))),
                     LocalAuthNotSupportedException);
        EXPECT_FALSE(prompted);
    }
}

TEST(PamLocalAuthentication, becomesUnsupportedWhenThePromptFindsTheAccountCannotBeChecked)
{
    const PamConfig config;
    PamLocalAuthentication authentication(
        nullptr, config.checker(QStringLiteral("corvessen-missing-module")));
    QPointer<PasswordPromptDialog> dialog;
    QObject::connect(&authentication, &PamLocalAuthentication::promptShown,
                     [&](PasswordPromptDialog *shown) { dialog = shown; });
    // The service file exists and the account is usable, so nothing speaks against it yet; the
    // missing module only shows when a password is tried.
    ASSERT_TRUE(authentication.isSupported());

    auto task = authentication.authenticate(QStringLiteral("Unlock"));
    ASSERT_TRUE(readyForAnswer(dialog));
    dialog->passwordField()->setText(kRightPassword);
    dialog->submit();

    EXPECT_THROW(awaitTask(std::move(task), 15s), LocalAuthNotSupportedException);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000)) << "the prompt stayed";
    // The failed try is remembered: the same object that reported support above no longer does.
    EXPECT_FALSE(authentication.isSupported());
}
