// Save or share: the document goes into a private temporary folder of its
// own, and a copy is saved where the user chooses.
#include "app/native_account/screens/native_account_document_screen.h"
#include "app/native_account/screens/native_account_section_view.h"
#include "tests/app/native_account_screens/native_account_section_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

class NativeAccountDocumentTest : public NativeAccountScreensTest
{
protected:
    NativeAccountDocumentScreen *openDocument(const QUrl &url,
                                              NativeAccountShareTargets targets
                                              = NativeAccountShareTargets::platform())
    {
        auto *screen = new NativeAccountDocumentScreen(transport, url, std::move(targets));
        showPage(screen);
        EXPECT_TRUE(awaitCondition([screen] { return !screen->loading(); }, kLimit));
        return screen;
    }

    QUrl historyDownload()
    {
        NativeAccountSectionView view(api, NativeAccountSection::history, {});
        return view.historyDownloadUrl();
    }
};

TEST_F(NativeAccountDocumentTest, saveOrShareWritesTheFileIntoAPrivateFolder)
{
    QStringList openedFiles;
    NativeAccountShareTargets targets = NativeAccountShareTargets::platform();
    targets.openFile = [&openedFiles](const QUrl &url) {
        openedFiles << url.toLocalFile();
        return true;
    };
    NativeAccountDocumentScreen *screen = openDocument(historyDownload(), targets);
    ASSERT_TRUE(screen->download()) << screen->error().value_or(QString()).toStdString();
    // A page is shared as the text it reads as.
    const bool page = screen->download()->contentType == u"text/html"_s;
    const QByteArray bytes = page ? screen->shownText().toUtf8() : screen->download()->bytes;
    const QString name = page ? u"account-history.txt"_s : screen->download()->fileName;

    click(u"native-account-document-share"_s);
    EXPECT_TRUE(screen->sharing());
    click(u"native-account-share-open"_s);
    ASSERT_EQ(openedFiles.size(), 1);
    const QFileInfo shared(openedFiles.first());
    EXPECT_EQ(shared.fileName(), name);
    EXPECT_EQ(std::filesystem::status(shared.path().toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    QFile written(shared.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    ASSERT_TRUE(awaitCondition([screen] { return !screen->sharing(); }, kLimit));

    QTemporaryDir target;
    files->save = target.filePath(u"copy.csv"_s);
    click(u"native-account-document-share"_s);
    click(u"native-account-share-save"_s);
    ASSERT_TRUE(awaitCondition([screen] { return !screen->sharing(); }, kLimit));
    EXPECT_EQ(files->suggested, name);
    QFile copy(*files->save);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
    EXPECT_EQ(window->currentMessage(), u"Saved a copy."_s);
}

TEST_F(NativeAccountDocumentTest, aDocumentNobodyOfferedIsRefusedWithTryAgain)
{
    NativeAccountDocumentScreen *screen
        = openDocument(demo().origin().resolved(QUrl(u"/media/never-offered.pdf"_s)));
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), u"That account document is not available. Reopen its section."_s);
    EXPECT_NE(waitFor(u"native-account-document-retry"_s), nullptr);
    EXPECT_FALSE(waitFor(u"native-account-document-share"_s)->isEnabled());
}

} // namespace
