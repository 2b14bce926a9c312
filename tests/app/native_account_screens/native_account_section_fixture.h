#pragma once

#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_transport.h"
#include "app/widgets/cv_theme.h"
#include "platform/file_picker/file_picker.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"
#include "tools/demo_platform/routes/account_routes.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

// Stands in for the desktop's file dialogs: hands back the path a test set.
class ChosenFiles : public FilePicker
{
    Q_OBJECT

public:
    using FilePicker::FilePicker;

    QCoro::Task<QStringList> pickFiles(FilePickOptions options) override
    {
        picked = options;
        QStringList chosen;
        if (open)
            chosen << *open;
        co_return chosen;
    }

    QCoro::Task<std::optional<QString>> saveFile(FileSaveOptions options) override
    {
        suggested = options.suggestedName;
        std::optional<QString> chosen = save;
        co_return chosen;
    }

    std::optional<QString> open;
    std::optional<QString> save;
    std::optional<FilePickOptions> picked;
    QString suggested;
};

// My account opened for the demo's manager as the boot screen opens it: a
// transport for the signed-in session, the profile read through the
// account client, and a window with a navigator and snack bars to push the
// sections and documents on.
class NativeAccountScreensTest : public DemoPlatformTest
{
protected:
    static constexpr auto kLimit = std::chrono::seconds(20);
    static constexpr qint64 kOwnId = DemoPlatformFixture::kDemoManagerId;

    void SetUp() override;
    void TearDown() override;

    static DemoAccountPages &pages() { return demo().state().feature<DemoAccountPages>(); }

    // Shows `content` as the navigator's page.
    void showPage(QWidget *content);
    // The visible widget named `name` on the topmost route, once it is
    // there (a redrawn view's old widgets linger hidden until deleted).
    template<class T = QWidget> T *waitFor(const QString &name)
    {
        T *found = nullptr;
        awaitCondition(
            [&] {
                found = nullptr;
                Route *top = navigator->currentRoute();
                for (T *candidate : top ? top->findChildren<T *>(name) : QList<T *>()) {
                    if (candidate->isVisible()) {
                        found = candidate;
                        break;
                    }
                }
                return found != nullptr;
            },
            kLimit);
        return found;
    }
    void click(const QString &name);
    void setTheme(CVTheme theme);

    std::unique_ptr<UiEngine> engine;
    ChosenFiles *files = nullptr;
    std::shared_ptr<NativeAccountTransport> transport;
    std::shared_ptr<NativeAccountApi> api;
    std::unique_ptr<SnackBarMessenger> window;
    Navigator *navigator = nullptr;
    QString session;
};
