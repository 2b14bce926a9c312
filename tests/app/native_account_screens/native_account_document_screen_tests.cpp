// Save or share: the document goes into a private temporary folder of its
// own, and a copy is saved where the user chooses; only documents checked
// to be what they say open in another application.
#include "app/native_account/screens/native_account_document_screen.h"
#include "app/native_account/screens/native_account_section_view.h"
#include "tests/app/native_account_screens/native_account_section_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Adds ways to reach a document to the shared screens fixture. Expectations inside these helpers
// are non-fatal, so a load that times out is recorded as a failure but still returns to the test.
class NativeAccountDocumentTest : public NativeAccountScreensTest
{
protected:
    // Returns once loading has ended, with a document or with an error alike, so each test asserts
    // download() or error() itself before reading from it.
    NativeAccountDocumentScreen *openDocument(const QUrl &url,
                                              NativeAccountShareTargets targets
                                              = NativeAccountShareTargets::platform())
    {
        auto *screen = new NativeAccountDocumentScreen(transport, url, std::move(targets));
        showPage(screen);
        EXPECT_TRUE(awaitCondition([screen] { return !screen->loading(); }, kLimit));
        return screen;
    }

    // The view is built on the stack just to ask it for the address; it is never shown, and
    // nothing waits for it to load.
    QUrl historyDownload()
    {
        NativeAccountSectionView view(api, NativeAccountSection::history, {});
        return view.historyDownloadUrl();
    }

    // The qualification document named `name`, as its section offers it.
    std::optional<QUrl> qualificationDocument(const QString &name)
    {
        // Unlike in historyDownload(), the records are needed here, so the view has to be shown
        // and finish loading before data() is read.
        auto *view = new NativeAccountSectionView(api, NativeAccountSection::qualifications, {});
        showPage(view);
        EXPECT_TRUE(awaitCondition([view] { return !view->loading(); }, kLimit));
        for (const NativeAccountSectionRecord &record :
             view->data() ? view->data()->records : QList<NativeAccountSectionRecord>()) {
            // The leading slash makes the whole last path segment match: "induction-pack.zip" does
            // not match a document called "old-induction-pack.zip".
            if (record.document && record.document->path().endsWith(u'/' + name))
                return record.document;
        }
        // Reached when the section has no data as well as when no record matches, so callers
        // assert the result before using it.
        return std::nullopt;
    }
};

// Encodes a real 4 by 4 picture, so the bytes carry the genuine signature of the format instead of
// a hand-written imitation.
QByteArray pictureBytes(const char *format)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct SharedFileCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char *name;
    QByteArray bytes;
    QString fileName;
    QString contentType;
    // Empty: only saved.
    QString openedAs;
};

class NativeAccountSharedFileTest : public ::testing::TestWithParam<SharedFileCase>
{
};

// Shares the same document twice, first by opening it and then by saving a copy, and expects
// identical name and bytes both ways.
TEST_F(NativeAccountDocumentTest, saveOrShareWritesTheFileIntoAPrivateFolder)
{
    QStringList openedFiles;
    NativeAccountShareTargets targets = NativeAccountShareTargets::platform();
    // Replaces the opener with one that records the path and reports success, so no real
    // application starts and the written file can be inspected.
    targets.openFile = [&openedFiles](const QUrl &url) {
        openedFiles << url.toLocalFile();
        return true;
    };
    NativeAccountDocumentScreen *screen = openDocument(historyDownload(), targets);
    ASSERT_TRUE(screen->download()) << screen->error().value_or(QString()).toStdString();
    // A page is shared as the text it reads as.
    const bool page = screen->download()->contentType == u"text/html"_s;
    // What counts as the right bytes depends on the type: a page is compared with its shown text
    // in UTF-8 under a fixed .txt name, anything else with the download exactly as received.
    const QByteArray bytes = page ? screen->shownText().toUtf8() : screen->download()->bytes;
    const QString name = page ? u"account-history.txt"_s : screen->download()->fileName;

    click(u"native-account-document-share"_s);
    EXPECT_TRUE(screen->sharing());
    click(u"native-account-share-open"_s);
    ASSERT_EQ(openedFiles.size(), 1);
    const QFileInfo shared(openedFiles.first());
    EXPECT_EQ(shared.fileName(), name);
    // Compares the whole mode, not just the owner's bits: the folder must be exactly 0700, so any
    // access for group or others fails.
    EXPECT_EQ(std::filesystem::status(shared.path().toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    QFile written(shared.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    // Opening ends the sharing state a little later; the second round must not click share again
    // before that.
    ASSERT_TRUE(awaitCondition([screen] { return !screen->sharing(); }, kLimit));

    QTemporaryDir target;
    // The chosen name differs from the suggested one on purpose: the copy must land at this path,
    // while the suggestion checked below still carries the document's own name.
    files->save = target.filePath(u"copy.csv"_s);
    click(u"native-account-document-share"_s);
    click(u"native-account-share-save"_s);
    // The copy is read only after sharing has ended, since the save may still be under way when
    // the click returns.
    ASSERT_TRUE(awaitCondition([screen] { return !screen->sharing(); }, kLimit));
    EXPECT_EQ(files->suggested, name);
    QFile copy(*files->save);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
    EXPECT_EQ(window->currentMessage(), u"Saved a copy."_s);
}

// Only what the desktop shows and never runs is opened, and under the
// extension of what its bytes are; the platform's own name decides nothing.
TEST_P(NativeAccountSharedFileTest, opensOnlyCheckedDocumentsUnderTheirOwnExtension)
{
    const SharedFileCase &shared = GetParam();
    const NativeAccountSharedFile file
        = writeNativeAccountSharedFile(shared.bytes, shared.fileName, shared.contentType);
    EXPECT_EQ(file.openable, !shared.openedAs.isEmpty());
    // A refused file keeps the name it came with. PNG bytes named tool.jar become tool.png, while
    // zip-like bytes named tool.jar stay tool.jar and are not openable.
    EXPECT_EQ(file.fileName, shared.openedAs.isEmpty() ? shared.fileName : shared.openedAs);
    // The name on disk must agree with the reported one, because the desktop picks an application
    // from the path it is given.
    EXPECT_EQ(QFileInfo(file.path).fileName(), file.fileName);
    // Clears the folder after each case, so that no file is left behind for the next one.
    removeNativeAccountSharedFiles();
}

// The cases set bytes, name and declared type against each other. PDF bytes open even when
// declared as octet-stream, but HTML bytes do not, though both name and type say PDF. A fitting
// extension is left as it is: Statement.PDF keeps its capitals and photo.jpeg does not turn into
// .jpg. In "textThatIsNotUtf8" the byte E9 announces a longer UTF-8 sequence that the newline
// breaks off, so the text is refused.
INSTANTIATE_TEST_SUITE_P(
    Documents, NativeAccountSharedFileTest,
    ::testing::Values(
        SharedFileCase {"pdf", "%PDF-1.4\n", u"Statement.PDF"_s, u"application/pdf"_s,
                        u"Statement.PDF"_s},
        SharedFileCase {"pdfByItsName", "%PDF-1.7\n", u"report.pdf"_s,
                        u"application/octet-stream"_s, u"report.pdf"_s},
        SharedFileCase {
            "pdfThatIsNone", "<html><script>", u"report.pdf"_s, u"application/pdf"_s, {}},
        SharedFileCase {"pngNamedJar", pictureBytes("PNG"), u"tool.jar"_s, u"image/png"_s,
                        u"tool.png"_s},
        SharedFileCase {"jpeg", pictureBytes("JPEG"), u"photo.jpeg"_s, u"image/jpeg"_s,
                        u"photo.jpeg"_s},
        SharedFileCase {"svg",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>",
                        u"badge.svg"_s,
                        u"image/svg+xml"_s,
                        {}},
        SharedFileCase {"textNamedScript", "echo hello\n", u"notes.sh"_s, u"text/plain"_s,
                        u"notes.txt"_s},
        SharedFileCase {"textThatIsNotUtf8", "caf\xe9\n", u"notes.txt"_s, u"text/plain"_s, {}},
        SharedFileCase {"html", "<p>Hi</p>", u"page.html"_s, u"text/html"_s, {}},
        SharedFileCase {"jar", "PK\x03\x04", u"tool.jar"_s, u"application/java-archive"_s, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A file the desktop could run or render is only saved: the dialog offers
// no "Open with the default application".
TEST_F(NativeAccountDocumentTest, anArchiveIsOfferedOnlyForSaving)
{
    const std::optional<QUrl> archive = qualificationDocument(u"induction-pack.zip"_s);
    ASSERT_TRUE(archive);
    openDocument(*archive);
    click(u"native-account-document-share"_s);
    // Waiting for the save button proves that the dialog is up; without it the check for a missing
    // open button would pass before anything was shown.
    ASSERT_NE(waitFor(u"native-account-share-save"_s), nullptr);
    EXPECT_EQ(navigator->currentRoute()->findChild<QWidget *>(u"native-account-share-open"_s),
              nullptr);
}

// An account's documents go with its sign-in, and a crashed run's with the
// next start.
TEST(NativeAccountSharedFolders, goAtSignOutAndStaleOnesAtStart)
{
    const NativeAccountSharedFile file
        = writeNativeAccountSharedFile("text", u"notes.txt"_s, u"text/plain"_s);
    // Taken before the removal, because the test is about the folder itself going and not just the
    // file in it.
    const QString folder = QFileInfo(file.path).path();
    ASSERT_TRUE(QFileInfo::exists(file.path));
    removeNativeAccountSharedFiles();
    EXPECT_FALSE(QFileInfo::exists(folder));

    QTemporaryDir parent;
    // The nested folder makes the sweep remove a tree that is not empty; the camera folder beside
    // it differs in its prefix and has to survive.
    ASSERT_TRUE(QDir(parent.path()).mkpath(u"corvessen-account-Ab12Cd/inner"_s));
    ASSERT_TRUE(QDir(parent.path()).mkpath(u"corvessen-camera-Ab12Cd"_s));
    sweepStaleNativeAccountSharedFiles(parent.path());
    EXPECT_FALSE(QFileInfo::exists(parent.filePath(u"corvessen-account-Ab12Cd"_s)));
    EXPECT_TRUE(QFileInfo::exists(parent.filePath(u"corvessen-camera-Ab12Cd"_s)));
}

TEST_F(NativeAccountDocumentTest, aDocumentNobodyOfferedIsRefusedWithTryAgain)
{
    // The address lies on the demo origin like the real documents, so what sets it apart is that
    // no section offered it.
    NativeAccountDocumentScreen *screen
        = openDocument(demo().origin().resolved(QUrl(u"/media/never-offered.pdf"_s)));
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), u"That account document is not available. Reopen its section."_s);
    EXPECT_NE(waitFor(u"native-account-document-retry"_s), nullptr);
    // The share button is still present after the error, but disabled, as there is no download to
    // share.
    EXPECT_FALSE(waitFor(u"native-account-document-share"_s)->isEnabled());
}

} // namespace
