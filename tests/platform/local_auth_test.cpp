#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/pam_password_checker.h"
#include "platform/local_auth/password_prompt_dialog.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using Verdict = PamPasswordChecker::Verdict;

const QString kRightPassword = QStringLiteral("right pässword");

// A private PAM configuration: services that always allow, always deny, and
// one that really reads the password through our conversation (pam_exec
// hands it to a script on stdin).
class PamConfig
{
public:
    PamConfig()
    {
        write(QStringLiteral("corvessen-permit"), "auth required pam_permit.so\n");
        write(QStringLiteral("corvessen-deny"), "auth required pam_deny.so\n");
        const QString script = m_dir.filePath(QStringLiteral("check-password.sh"));
        write(QStringLiteral("check-password.sh"),
              "#!/bin/sh\n"
              "# pam_exec writes the password with a trailing NUL.\n"
              "[ \"$(tr -d '\\000')\" = '"
                  + kRightPassword.toUtf8() + "' ]\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("corvessen-password"),
              "auth required pam_exec.so quiet expose_authtok " + script.toUtf8() + "\n");
    }

    QString path() const { return m_dir.path(); }
    PamPasswordChecker checker(const QString &service) const
    {
        return PamPasswordChecker(service, path());
    }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_dir;
};

struct CheckCase
{
    const char *service;
    QString password;
    Verdict expected;
};

class PamPasswordCheckerTest : public ::testing::TestWithParam<CheckCase>
{
};

} // namespace

TEST_P(PamPasswordCheckerTest, givesThePamVerdictAndWipesThePassword)
{
    const PamConfig config;
    const CheckCase &c = GetParam();
    const PamPasswordChecker checker = config.checker(QString::fromLatin1(c.service));
    QByteArray password = c.password.toUtf8();

    EXPECT_EQ(checker.check(PamPasswordChecker::currentUserName(), password), c.expected);
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(checker.canStart(PamPasswordChecker::currentUserName()),
              c.expected != Verdict::Unavailable);
}

INSTANTIATE_TEST_SUITE_P(
    Services, PamPasswordCheckerTest,
    ::testing::Values(CheckCase {"corvessen-permit", QStringLiteral("anything"), Verdict::Accepted},
                      CheckCase {"corvessen-deny", QStringLiteral("anything"), Verdict::Rejected},
                      CheckCase {"corvessen-password", kRightPassword, Verdict::Accepted},
                      CheckCase {"corvessen-password", QStringLiteral("wrong"), Verdict::Rejected},
                      CheckCase {"corvessen-password", QString(), Verdict::Rejected},
                      CheckCase {"no-such-service", QStringLiteral("anything"),
                                 Verdict::Unavailable}));

namespace {

// What the user does at each prompt: type a password and submit, or cancel;
// or submit and cancel while the password is being checked.
struct Answer
{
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
    PamConfig config;
};

bool readyForAnswer(const QPointer<PasswordPromptDialog> &dialog)
{
    return QTest::qWaitFor(
        [&] { return dialog && dialog->isVisible() && dialog->passwordField()->isEnabled(); },
        5000);
}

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
    QObject::connect(&authentication, &PamLocalAuthentication::promptShown,
                     [&](PasswordPromptDialog *shown) { dialog = shown; });
    ASSERT_TRUE(authentication.isSupported());

    auto task = authentication.authenticate(QStringLiteral("Unlock Corvessen"));
    ASSERT_TRUE(dialog);
    for (std::size_t i = 0; i < GetParam().answers.size(); ++i) {
        const Answer &answer = GetParam().answers[i];
        ASSERT_TRUE(readyForAnswer(dialog)) << "prompt " << i;
        if (i > 0) {
            EXPECT_TRUE(showsFailure(*dialog)) << "prompt " << i;
        }
        if (!answer.password) {
            dialog->reject();
            continue;
        }
        dialog->passwordField()->setText(*answer.password);
        dialog->submit();
        if (answer.cancelWhileChecking)
            dialog->reject();
    }

    EXPECT_EQ(awaitTask(std::move(task), 15s), GetParam().expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000)) << "the prompt stayed";
}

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

TEST(PamLocalAuthentication, unknownServiceIsNotSupported)
{
    const PamConfig config;
    PamLocalAuthentication authentication(nullptr,
                                          config.checker(QStringLiteral("no-such-service")));
    EXPECT_FALSE(authentication.isSupported());
    EXPECT_THROW(awaitTask(authentication.authenticate(QStringLiteral("Unlock"))),
                 LocalAuthNotSupportedException);
}
