// The pre-start file caches against the demo platform: what an address may
// be, what a download must be to be kept, shared fetches and pruning.
#include "app/prestart/cache/document_cache.h"
#include "app/prestart/cache/question_image_cache.h"
#include "app/prestart/cache/wallpaper_cache.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/ui_engine.h"
#include "tools/demo_platform/routes/handset_routes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

TEST(QuestionImageAddressTest, whatMayBeFetched)
{
    const QUrl https(QStringLiteral("https://platform.example"));
    const QUrl http(QStringLiteral("http://h:8000"));
    // Paths are resolved against the platform, surrounding spaces and the fragment are dropped,
    // and https may lead to another host. Plain http passes only for the base's own scheme, host
    // and port, so 8001 fails against 8000. Credentials in the address, a blank text and other
    // schemes give nothing.
    const QList<std::tuple<QString, QUrl, std::optional<QString>>> cases {
        {QStringLiteral("/media/q/1.png"), https,
         QStringLiteral("https://platform.example/media/q/1.png")},
        {QStringLiteral("  https://cdn.example/a.png#part  "), https,
         QStringLiteral("https://cdn.example/a.png")},
        {QStringLiteral("http://other.example/a.png"), https, std::nullopt},
        {QStringLiteral("http://h:8000/a.png"), http, QStringLiteral("http://h:8000/a.png")},
        {QStringLiteral("http://h:8001/a.png"), http, std::nullopt},
        {QStringLiteral("https://user:pw@cdn.example/a.png"), https, std::nullopt},
        {QStringLiteral("   "), https, std::nullopt},
        {QStringLiteral("ftp://cdn.example/a.png"), https, std::nullopt},
        {QStringLiteral("data:image/png;base64,AAAA"), https, std::nullopt},
    };
    for (const auto &[text, base, expected] : cases) {
        const std::optional<QUrl> resolved = QuestionImageCache::resolve(text, base);
        EXPECT_EQ(resolved ? std::optional<QString>(resolved->toString()) : std::nullopt, expected)
            << text.toStdString();
    }
}

namespace {

// Runs the caches against the demo platform, with image files in a temporary folder that goes away
// with each test.
class PrestartCacheTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
    }

    // Returned by reference, so a test can set how the platform answers and read its request
    // counts.
    DemoHandsetApi &media() { return demo().state().feature<DemoHandsetApi>(); }
    QUrl image(const QString &name) const
    {
        return demo().origin().resolved(QUrl(QStringLiteral("/media/prestart/questions/") + name));
    }
    // Counts what reached the platform, which is how the tests tell a cached answer from a
    // download.
    int requests(const QString &name)
    {
        return media().mediaRequests.value(QStringLiteral("/media/prestart/questions/") + name);
    }

    // The clock stands still at the given time, which makes ages in the pruning test exact.
    QuestionImageCache cacheAt(const QDateTime &now)
    {
        QuestionImageCache::Options options;
        const QString folder = dir.path();
        // The captured folder lives in the lambda object, not in the coroutine's frame, so the
        // stored function must outlive the task it returns.
        options.directory = [folder]() -> QCoro::Task<QString> { co_return folder; };
        options.clock = [now] { return now; };
        return QuestionImageCache(options);
    }

    UiEngine engine;
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrestartCacheTest, imagesAreSharedCachedAndVersioned)
{
    QuestionImageCache cache = cacheAt(QDateTime::currentDateTime());
    // Both fetches start before either is awaited; awaiting the first one here would only test the
    // cached file.
    auto first = cache.fetch(image(QStringLiteral("a.png")));
    auto second = cache.fetch(image(QStringLiteral("a.png")));
    const std::optional<QString> one = awaitTask(std::move(first), 20s);
    const std::optional<QString> two = awaitTask(std::move(second), 20s);
    ASSERT_TRUE(one);
    EXPECT_EQ(one, two);
    EXPECT_EQ(requests(QStringLiteral("a.png")), 1) << "two fetches at once share one download";
    EXPECT_EQ(awaitTask(cache.fetch(image(QStringLiteral("a.png"))), 20s), one);
    EXPECT_EQ(requests(QStringLiteral("a.png")), 1);
    // The version is part of what identifies a file, so the same address with version "2" is
    // downloaded again and stored under another path.
    const auto versioned
        = awaitTask(cache.fetch(image(QStringLiteral("a.png")), false, QStringLiteral("2")), 20s);
    EXPECT_NE(versioned, one);
    // An empty cached file is no image: fetched again.
    QFile::resize(*one, 0);
    EXPECT_EQ(awaitTask(cache.fetch(image(QStringLiteral("a.png"))), 20s), one);
    // The first download, the versioned one, and the one after the file was emptied.
    EXPECT_EQ(requests(QStringLiteral("a.png")), 3);
    awaitTask(cache.remove(image(QStringLiteral("a.png"))), 20s);
    EXPECT_FALSE(QFileInfo::exists(*one));
    cache.close();
    // A closed cache answers with nothing; it does not throw.
    EXPECT_FALSE(awaitTask(cache.fetch(image(QStringLiteral("b.png"))), 20s));
}

TEST_F(PrestartCacheTest, onlyImagesWithinTheLimitAreKept)
{
    struct Case
    {
        int status;
        QByteArray type;
        std::optional<qsizetype> size;
        bool kept;
    };
    // Only status 200 counts: a redirect or an error is refused even with an image type. The type
    // is compared without regard to case or parameters, and octet-stream or no type at all passes
    // too. The size limit is inclusive, so one byte more is refused.
    const Case cases[] = {
        {200, "text/html", {}, false},
        {200, "IMAGE/PNG", {}, true},
        {200, "application/octet-stream; charset=binary", {}, true},
        {200, "", {}, true},
        {302, "image/png", {}, false},
        {404, "image/png", {}, false},
        {200, "image/png", QuestionImageCache::kDefaultLimit + 1, false},
        {200, "image/png", QuestionImageCache::kDefaultLimit, true},
    };
    int index = 0;
    for (const Case &c : cases) {
        media().imageStatus = c.status;
        media().imageContentType = c.type;
        media().imageSize = c.size;
        QuestionImageCache cache = cacheAt(QDateTime::currentDateTime());
        // Each case has a new name, so no file kept by an earlier case can answer for it.
        const auto file = awaitTask(cache.fetch(image(QStringLiteral("%1.png").arg(index++))), 30s);
        EXPECT_EQ(file.has_value(), c.kept) << c.status << ' ' << c.type.toStdString();
    }
    const QStringList left
        = QDir(dir.filePath(QStringLiteral("prestart_question_images"))).entryList(QDir::Files);
    // Four cases in the table are kept, so a fifth file would be a leftover of a refused download.
    EXPECT_EQ(left.size(), 4) << "refused downloads leave nothing behind";
}

TEST_F(PrestartCacheTest, pruningByAge)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = dir.filePath(QStringLiteral("prestart_question_images"));
    QDir().mkpath(folder);
    // Writes a one-byte file and dates it back by the given number of seconds.
    const auto aged = [&](const QString &name, qint64 seconds) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        // The byte has to reach the file before its time is set, or the later write on closing
        // would make the file new again.
        file.flush();
        file.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime);
        return path;
    };
    const QString hex(64, u'a');
    // An unfinished download has a suffix after ".img" and a much shorter life: it goes at 25
    // hours, while a finished image stays at 59 days and goes at 61.
    const QString stalePart = aged(hex + QStringLiteral(".img.Ab12Cd"), 25 * 3600);
    const QString recent = aged(QString(64, u'b') + QStringLiteral(".img"), 59 * 86400);
    const QString old = aged(QString(64, u'c') + QStringLiteral(".img"), 61 * 86400);
    // By far the oldest file, but its name does not follow the cache's pattern, so age alone must
    // not remove it.
    const QString foreign = aged(QStringLiteral("notes.txt"), 400 * 86400);
    QuestionImageCache cache = cacheAt(now);
    // Nothing calls for pruning directly: it comes with a fetch, and is done by the time that
    // fetch has been awaited.
    awaitTask(cache.fetch(image(QStringLiteral("p.png"))), 20s);
    EXPECT_FALSE(QFileInfo::exists(stalePart));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "files of others are never touched";
}

TEST_F(PrestartCacheTest, documentsAreCheckedAndFollowTheirAddress)
{
    DocumentCache cache;
    const QUrl base = demo().origin();
    const auto file = awaitTask(
        cache.download(401, QStringLiteral("/media/prestart/documents/401.pdf"), base), 30s);
    ASSERT_TRUE(file);
    // Finds the stored file by the document's number alone, without an address.
    EXPECT_EQ(awaitTask(cache.fileFor(401), 20s), file);
    QFile pdf(*file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    const QString stem = QStringLiteral("/media/prestart/documents/");
    // The same number and address are answered from disk, so the count below stays at 1.
    EXPECT_EQ(awaitTask(cache.download(401, stem + QStringLiteral("401.pdf"), base), 30s), file);
    EXPECT_EQ(media().mediaRequests.value(stem + QStringLiteral("401.pdf")), 1);
    // The file path depends on the number only, so the new address replaces the content in place.
    EXPECT_EQ(awaitTask(cache.download(401, stem + QStringLiteral("402.pdf"), base), 30s), file);
    EXPECT_EQ(media().mediaRequests.value(stem + QStringLiteral("402.pdf")), 1)
        << "a new address is fetched again";
    // What is not a PDF is not kept.
    EXPECT_FALSE(
        awaitTask(cache.download(9, QStringLiteral("/media/prestart/questions/x.png"), base), 30s));
    EXPECT_FALSE(
        awaitTask(cache.download(9, QStringLiteral("http://elsewhere.example/x.pdf"), base), 30s));
}

TEST_F(PrestartCacheTest, nothingGoesToTheUsersDocuments)
{
    // One object writes and another reads, so the theme has to go through the disk.
    awaitTask(WallpaperCache().rememberTheme(CVTheme::dark), 20s);
    EXPECT_EQ(awaitTask(WallpaperCache().cachedTheme(), 20s), CVTheme::dark);
    DocumentCache documents;
    // Nothing was downloaded under this number and the result is ignored; the call only makes the
    // cache look up its folder.
    awaitTask(documents.fileFor(1), 20s);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_FALSE(QDir(home).exists(QStringLiteral("prestart_theme")));
    EXPECT_FALSE(QDir(home).exists(QStringLiteral("prestart_documents")));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Shows that the theme was stored in the app's own folder, without which the checks above
    // would also pass if nothing had been written.
    EXPECT_TRUE(QDir(support).exists(QStringLiteral("prestart_theme")));
}
