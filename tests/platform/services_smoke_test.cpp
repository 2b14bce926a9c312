#include "platform/accessibility/desktop_accessibility.h"
#include "platform/connectivity/network_information_connectivity.h"
#include "platform/deep_links/deep_links.h"
#include "platform/directories/standard_app_directories.h"
#include "platform/file_picker/dialog_file_picker.h"
#include "platform/local_auth/local_authentication.h"
#include "platform/platform_plugins.h"
#include "platform/secure_storage/secure_storage.h"
#include "platform/url_launcher/desktop_url_launcher.h"
#include "platform/web_auth/web_auth_plugin.h"
#include "platform/web_auth/web_auth_session.h"
#include "tests/support/async.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct LaunchCase
{
    const char *url;
    bool launched;
};

class DesktopUrlLauncherTest : public ::testing::TestWithParam<LaunchCase>
{
protected:
    void SetUp() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    void TearDown() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    static constexpr const char *kSchemes[]
        = {"http", "https", "mailto", "tel", "file", "corvessen-auth", "javascript", "ftp"};
    UrlCatcher catcher;
};

// What the dialog's own "Open" or "Save" button does.
void accept(QDialog *dialog)
{
    dialog->accept();
}

} // namespace

// Every scheme is caught before it reaches the desktop, so the test sees what
// would have been handed out.
TEST_P(DesktopUrlLauncherTest, handsOutOnlyTheSchemesItLaunches)
{
    DesktopUrlLauncher launcher;
    const QUrl url(QString::fromLatin1(GetParam().url));
    EXPECT_EQ(launcher.canLaunch(url), GetParam().launched);
    EXPECT_EQ(launcher.launch(url), GetParam().launched);
    EXPECT_EQ(catcher.opened.size(), GetParam().launched ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Urls, DesktopUrlLauncherTest,
                         ::testing::Values(LaunchCase {"https://fleet.example/help", true},
                                           LaunchCase {"http://fleet.example/", true},
                                           LaunchCase {"mailto:support@fleet.example", true},
                                           LaunchCase {"tel:+61400000000", true},
                                           LaunchCase {"file:///tmp/report.csv", false},
                                           LaunchCase {"corvessen-auth://auth?token=x", false},
                                           LaunchCase {"javascript:alert(1)", false},
                                           LaunchCase {"ftp://files.example/", false}));

TEST(StandardAppDirectories, applicationSupportExistsOnceAskedFor)
{
    StandardAppDirectories directories;
    const QString support = directories.applicationSupport();
    EXPECT_TRUE(support.startsWith(QDir::homePath())) << support.toStdString();
    EXPECT_TRUE(QDir(support).exists());
    EXPECT_FALSE(directories.documents().isEmpty());
    EXPECT_FALSE(directories.temporary().isEmpty());
}

TEST(NetworkInformationConnectivity, startsOnlineWhereNothingSaysOtherwise)
{
    NetworkInformationConnectivity connectivity;
    EXPECT_TRUE(connectivity.isOnline());
}

TEST(DialogFilePicker, returnsTheChosenFilesOrNothing)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    DialogFilePicker picker;
    QPointer<QFileDialog> dialog;
    QObject::connect(&picker, &DialogFilePicker::dialogShown,
                     [&](QFileDialog *shown) { dialog = shown; });

    auto picked = picker.pickFiles({.title = QStringLiteral("Import"),
                                    .nameFilters = {QStringLiteral("CSV (*.csv)")},
                                    .startDirectory = dir.path()});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(report);
    accept(dialog);
    EXPECT_EQ(awaitTask(std::move(picked)), QStringList {report});

    auto cancelled = picker.pickFiles({.allowMultiple = true, .startDirectory = dir.path()});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->reject();
    EXPECT_TRUE(awaitTask(std::move(cancelled)).isEmpty());

    auto saved = picker.saveFile({.title = QStringLiteral("Export"),
                                  .suggestedName = QStringLiteral("trips.csv"),
                                  .startDirectory = dir.path()});
    ASSERT_TRUE(dialog);
    accept(dialog);
    EXPECT_EQ(awaitTask(std::move(saved)), dir.filePath(QStringLiteral("trips.csv")));

    auto notSaved = picker.saveFile(
        {.suggestedName = QStringLiteral("trips.csv"), .startDirectory = dir.path()});
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_EQ(awaitTask(std::move(notSaved)), std::nullopt);
}

TEST(PlatformPlugins, everyServiceIsRegisteredWithTheEngine)
{
    UiEngine engine;
    registerPlatformPlugins(engine);
    registerWebAuthSession(engine);
    EXPECT_TRUE(engine.plugin<SecureStorage>());
    EXPECT_TRUE(engine.plugin<WebAuthSession>());
    EXPECT_TRUE(engine.plugin<LocalAuthentication>());
    EXPECT_TRUE(engine.plugin<DeepLinks>());
    EXPECT_TRUE(engine.plugin<Connectivity>());
    EXPECT_TRUE(engine.plugin<AppDirectories>());
    EXPECT_TRUE(engine.plugin<UrlLauncher>());
    EXPECT_TRUE(engine.plugin<FilePicker>());
    EXPECT_TRUE(engine.plugin<DesktopAccessibility>());
}

#include "services_smoke_test.moc"
