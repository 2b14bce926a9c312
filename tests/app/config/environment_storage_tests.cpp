/*
 * Asks for the documents and support directories through a UiEngine and compares them with Qt's
 * own locations, then repeats the requests with no directory plugin registered.
 */
#include "app/config/environment_storage.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/support/async.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace {

TEST(EnvironmentStorage, reportsThePlatformsDirectories)
{
    UiEngine engine;
    // The requests name no engine; the plugin registered here is what answers them.
    engine.registerPlugin(new StandardAppDirectories);
    EXPECT_EQ(awaitTask(environmentDocumentsDirectory()),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(awaitTask(environmentSupportDirectory()),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

TEST(EnvironmentStorage, failsWithoutADirectoryService)
{
    // With nothing to answer, the task ends in an exception, not in an empty path.
    UiEngine engine;
    EXPECT_THROW(awaitTask(environmentDocumentsDirectory()), PlatformException);
    EXPECT_THROW(awaitTask(environmentSupportDirectory()), PlatformException);
}

} // namespace
