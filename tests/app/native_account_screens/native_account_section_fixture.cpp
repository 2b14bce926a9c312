/*
 * Signs the demo's manager in, builds a transport and an account client on that session, and shows
 * a window whose navigator is ready for pages. SetUp runs the base fixture first, because the
 * sign-in needs its demo, and finishes loading the client before a test can open a section.
 * TearDown goes the other way, dropping the window and its widgets before the client, transport
 * and engine they work with. The theme is shared by the whole process, so it is cleared to keep
 * one test's choice out of the next.
 */
#include "tests/app/native_account_screens/native_account_section_fixture.h"

#include "app/widgets/cv_theme_host.h"

namespace {

// Takes the key by value so that it lives in the coroutine's own frame, whatever happens to the
// caller's string.
QCoro::Task<std::optional<QString>> sessionValue(QString value)
{
    std::optional<QString> session = value;
    co_return session;
}

QCoro::Task<bool> refuseRotation(QString, QString)
{
    co_return false;
}

} // namespace

void NativeAccountScreensTest::SetUp()
{
    DemoPlatformTest::SetUp();
    engine = std::make_unique<UiEngine>();
    files = new ChosenFiles;
    engine->registerPlugin(files);
    session = demo().signIn(kOwnId).key;
    const QString key = session;
    transport = std::make_shared<NativeAccountTransport>(
        SavedTabsAccount {.origin = demo().origin(), .websiteUserId = kOwnId}, key,
        [] { return true; }, [key] { return sessionValue(key); }, refuseRotation);
    api = std::make_unique<NativeAccountApi>(
        transport, QUrl(QStringLiteral("https://training.test/training/")));
    awaitTask(api->load(), kLimit);

    window = std::make_unique<SnackBarMessenger>();
    navigator = new Navigator;
    window->setChild(navigator);
    window->resize(900, 760);
    window->show();
}

void NativeAccountScreensTest::TearDown()
{
    window.reset();
    api.reset();
    transport.reset();
    engine.reset();
    platformTheme().setValue(std::nullopt);
}

void NativeAccountScreensTest::showPage(QWidget *content)
{
    navigator->push(new Route(QStringLiteral("account-page"), new CVThemeHost(content, true)));
}

void NativeAccountScreensTest::click(const QString &name)
{
    auto *button = waitFor<QAbstractButton>(name);
    // ASSERT leaves just this helper. The calling test carries on, so a missing button can show up
    // as later failures too.
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

void NativeAccountScreensTest::setTheme(CVTheme theme)
{
    platformTheme().setValue(theme);
    QCoreApplication::processEvents();
}
