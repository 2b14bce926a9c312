/*
 * Checks the draft store on real files: what a scope accepts, what a save puts on disk, what a
 * load takes back, and who may claim a draft. Most tests build a draft with the fixture's helpers,
 * save it under a scope, then look at the version directory or load it again. Several rewrite
 * draft.json by hand between save and load to see which texts are still accepted. Photos come from
 * one temporary directory and are copied into another, so a test can tell a source from its stored
 * copy.
 */
#include "app/prestart/checklist/prestart_draft_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

QString newUuid()
{
    // Without braces the text matches the ids in the stored JSON and the stems of the photo files.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Calls with the same arguments give equal scopes, so tests build one afresh wherever it is
// needed. Changing only the version keeps the asset, and with it the asset key.
PrestartDraftScope scope(const QString &version = QString(64, u'a'), qint64 asset = 9)
{
    return PrestartDraftScope(QStringLiteral("https://platform.test:8443"), 5, 5, asset, false,
                              version);
}

class DraftStoreTest : public ::testing::Test
{
protected:
    QString source(const QString &name, qint64 bytes = 16)
    {
        const QString path = QDir(m_sources.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing any content, so a photo just over the size
        // limit costs little to make. The bytes are no real image, and the saves here succeed all
        // the same.
        file.resize(bytes);
        return path;
    }

    PrestartDraft draft(QList<PrestartDraftAnswer> answers = {}) const
    {
        PrestartDraft d;
        // The odd 123 milliseconds show whether a save keeps the fraction: this instant is written
        // as 2025-03-03T11:06:40.123Z.
        d.savedAt = QDateTime::fromMSecsSinceEpoch(1'741'000'000'123, Qt::UTC);
        d.submissionUuid = newUuid();
        d.answers = std::move(answers);
        return d;
    }

    QString draftFile(const PrestartDraftScope &s) const
    {
        return QDir(store.versionDirectory(s)).filePath(QStringLiteral("draft.json"));
    }

    QTemporaryDir m_support;
    QTemporaryDir m_sources;
    // Must stay below m_support, whose path it is built from.
    PrestartDraftStore store {m_support.path()};
};

TEST(PrestartDraftScope, RefusesBrokenFieldsAndKeysAssetsWithoutTheVersion)
{
    const QString version(64, u'b');
    // One id fills the account, operator and asset fields, so passing 0 breaks all three at once.
    // The result is true only for the expected message; a scope that is accepted gives false.
    const auto broken = [&](const QString &origin, qint64 id, const QString &v) {
        try {
            PrestartDraftScope(origin, id, id, id, false, v);
        } catch (const PrestartDraftError &error) {
            return error.message() == u"Invalid pre-start draft scope.";
        }
        return false;
    };
    EXPECT_TRUE(broken(QStringLiteral("https://a.test/"), 1, version)) << "a path";
    EXPECT_TRUE(broken(QStringLiteral("https://u@a.test"), 1, version));
    EXPECT_TRUE(broken(QStringLiteral("ftp://a.test"), 1, version));
    EXPECT_TRUE(broken(QStringLiteral("https://a.test"), 0, version));
    // The version is case-sensitive: 64 capital B's are refused, while the same text in lower case
    // builds a scope further down.
    EXPECT_TRUE(broken(QStringLiteral("https://a.test"), 1, version.toUpper()));
    EXPECT_EQ(scope().toJson(),
              QByteArray(R"({"origin":"https://platform.test:8443","account_id":5,"operator_id":5,)"
                         R"("asset_id":9,"kiosk":false,"guide_version":")")
                  + QByteArray(64, 'a') + "\"}");
    EXPECT_EQ(scope().assetKey(), scope(version).assetKey());
    EXPECT_NE(scope().assetKey(), scope(version, 10).assetKey());
}

TEST_F(DraftStoreTest, SavesAndLoadsWithPhotoCopiesAndPrunes)
{
    const QString keep = newUuid();
    const QString drop = newUuid();
    // The first answer is a No with two photos, one with an upper-case extension and one with an
    // overlong one. The second has no answer yet but sets stillOperates, which the load is
    // expected to drop.
    PrestartDraft saved = draft({{QStringLiteral("question:1"),
                                  false,
                                  true,
                                  QStringLiteral("Bent"),
                                  false,
                                  {{keep, source(QStringLiteral("a.HEIC"))},
                                   {drop, source(QStringLiteral("b.toolongext"))}}},
                                 {QStringLiteral("default:0"), std::nullopt, true, {}, true, {}}});
    saved.hours = QStringLiteral("12");
    saved.observerId = 3;
    saved.openedDocuments = {9, 2};
    saved.signedDocuments = {2};
    store.save(scope(), saved);
    const QDir folder(store.versionDirectory(scope()));
    // A copy is named after the photo's id, not its source file. "HEIC" is lowered to "heic", and
    // the ten-letter extension falls back to "jpg".
    EXPECT_TRUE(folder.exists(keep + QStringLiteral(".heic")));
    EXPECT_TRUE(folder.exists(drop + QStringLiteral(".jpg")));

    const std::optional<PrestartDraft> loaded = store.load(scope());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->savedAt, saved.savedAt);
    EXPECT_EQ(loaded->answers[0].photos[0].path,
              folder.absoluteFilePath(keep + QStringLiteral(".heic")));
    EXPECT_FALSE(loaded->answers[1].stillOperates) << "only a No keeps the choice";
    EXPECT_EQ(loaded->openedDocuments, (QSet<qint64> {2, 9}));
    EXPECT_EQ(loaded->observerId, 3);

    // A crash's leftover, hidden or not, goes with the next save.
    for (const QString &name : {QStringLiteral(".leftover"), QStringLiteral("draft.json.x.tmp")}) {
        QFile leftover(folder.filePath(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    saved.answers[0].photos.removeLast();
    store.save(scope(), saved);
    EXPECT_FALSE(folder.exists(drop + QStringLiteral(".jpg")));
    EXPECT_TRUE(folder.exists(keep + QStringLiteral(".heic")));
    // The two files are draft.json and the kept photo. QDir::Hidden is needed, or a surviving
    // ".leftover" would go uncounted.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Stored drafts are read back by every later build: the text stays byte
// for byte, escapes and non-ASCII text included.
TEST_F(DraftStoreTest, WritesTheDraftTextByteForByte)
{
    // A fixed id, unlike newUuid, lets the expected bytes be spelled out.
    const QString id = QStringLiteral("0b8e2f4c-1d3a-4c5e-9f60-7a8b9c0d1e2f");
    // The description mixes characters JSON must escape (quote, newline, tab, backslash, U+0001)
    // with accented, currency and emoji characters that stay as raw UTF-8. The second answer is a
    // Yes with stillOperates set, which is written as false.
    PrestartDraft saved
        = draft({{QStringLiteral("question:7"),
                  false,
                  true,
                  QStringLiteral("Tyre \"worn\"\n\tback\\left \u00e9\u20ac\U0001F697\x01"),
                  true,
                  {{id, source(QStringLiteral("IMG.JPEG"))}}},
                 {QStringLiteral("default:0"), true, true, {}, false, {}},
                 {QStringLiteral("k"), std::nullopt, false, {}, false, {}}});
    saved.submissionUuid = QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff");
    saved.hours = QStringLiteral("12.5");
    saved.kilometres = QStringLiteral("1\u00a0234");
    // A QSet has no fixed order, so the ids must be sorted for stable text: these are written as
    // [2,9,40].
    saved.openedDocuments = {9, 2, 40};
    store.save(scope(), saved);
    QFile file(draftFile(scope()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Raw pieces hold the JSON's own backslashes, and ordinary pieces hold the UTF-8 bytes. The
    // pieces must stay apart, because a hex escape takes in every hex digit after it: "\xa0"
    // followed directly by 234 in an ordinary literal would be read as one escape.
    const QByteArray expected = R"({"version":2,"scope":)" + scope().toJson()
        + R"(,"pre_start_status":"0","submission_uuid":"ffffffff-ffff-ffff-ffff-ffffffffffff",)"
          R"("saved_at":"2025-03-03T11:06:40.123Z","answers":[{"key":"question:7","answer":false,)"
          R"("still_operates":true,"description":"Tyre \"worn\"\n\tback\\left )"
          "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97"
          R"(\u0001","image_unavailable":true,"photos":[{"id":")"
        + id.toLatin1() + R"(","file":")" + id.toLatin1()
        + R"(.jpeg"}]},{"key":"default:0","answer":true,"still_operates":false,)"
          R"("description":"","image_unavailable":false,"photos":[]},{"key":"k","answer":null,)"
          R"("still_operates":false,"description":"","image_unavailable":false,"photos":[]}],)"
          R"("hours":"12.5","kilometres":"1)"
          "\xc2\xa0"
          R"(234","observer_id":null,"opened_documents":[2,9,40],"signed_documents":[]})";
    EXPECT_EQ(file.readAll(), expected);
    // encode is handed the stored file name, since the text names the copy and not the source
    // path. It must give the same bytes that save put on disk.
    EXPECT_EQ(PrestartDraftStore::encode(scope(), saved, {{id + QStringLiteral(".jpeg")}}),
              expected);
}

TEST_F(DraftStoreTest, LimitsHoldAtTheEdgeAndFailOneOver)
{
    // This draft sits exactly on several limits at once: 1000 answers, a 100-character key, 100
    // characters of hours and a 65,536-character description. Its save must not throw, which shows
    // that the limits are inclusive.
    PrestartDraft edge = draft();
    for (int i = 0; i < PrestartDraftStore::kMaxAnswers; ++i)
        edge.answers.append({QStringLiteral("k%1").arg(i), true, false, {}, false, {}});
    edge.answers[0].key = QString(100, u'k');
    edge.hours = QString(100, u'1');
    edge.answers[1].description = QString(65'536, u'd');
    store.save(scope(), edge);

    // True only when the save throws with the size message; a save that succeeds or fails for
    // another reason gives false.
    const auto tooLarge = [&](PrestartDraft d) {
        try {
            store.save(scope(), d);
        } catch (const PrestartDraftError &error) {
            return error.message() == u"Pre-start draft is too large.";
        }
        return false;
    };
    PrestartDraft more = edge;
    more.answers.append({QStringLiteral("extra"), true, false, {}, false, {}});
    EXPECT_TRUE(tooLarge(more));
    // Each case starts again from the valid draft, so the excess of the case before is not carried
    // over.
    more = edge;
    more.kilometres = QString(101, u'1');
    EXPECT_TRUE(tooLarge(more));
    more = edge;
    more.answers[0].key += u'k';
    EXPECT_TRUE(tooLarge(more));
    more = edge;
    more.answers[1].description += u'd';
    EXPECT_TRUE(tooLarge(more));
    more = edge;
    more.answers[2].description = QString(2'000'000, u'x');
    EXPECT_TRUE(tooLarge(more)) << "the encoded text";
    EXPECT_EQ(store.load(scope())->answers.size(), 1000) << "a failed save keeps the old file";

    // One byte past the photo limit. Only the exception type is checked for this case, not its
    // message.
    const QString big = source(QStringLiteral("big.jpg"), PrestartDraftStore::kMaxPhotoBytes + 1);
    PrestartDraft photo
        = draft({{QStringLiteral("q"), false, false, {}, false, {{newUuid(), big}}}});
    EXPECT_THROW(store.save(scope(), photo), PrestartDraftError);
}

TEST_F(DraftStoreTest, RefusesAReorderedScopeAndReadsVersionOne)
{
    store.save(scope(), draft());
    QFile file(draftFile(scope()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    // The same QFile is opened again for writing below, and open fails on a file that is already
    // open.
    file.close();
    const QByteArray ordered = scope().toJson();
    QByteArray reordered = ordered;
    reordered.replace(R"("account_id":5,"operator_id":5)", R"("operator_id":5,"account_id":5)");
    // Shows that the replacement matched; otherwise the unchanged scope would be written back and
    // the refusal would not be tested.
    ASSERT_NE(reordered, ordered);

    const auto write = [&](const QByteArray &bytes) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
    };
    // replace edits in place, so it works on a copy. The saved text is needed intact for the
    // version 1 case.
    write(QByteArray(text).replace(ordered, reordered));
    try {
        store.load(scope());
        ADD_FAILURE() << "a reordered scope loaded";
    } catch (const PrestartDraftError &error) {
        EXPECT_EQ(error.message(), u"Saved pre-start draft could not be verified.");
    }

    // Version 1 gave an answer a single "photo" where version 2 has a "photos" list. A null photo
    // loads as an empty list. The edit relies on the saved draft having no answers, so that
    // "answers":[] is there to replace.
    QByteArray versionOne = text;
    versionOne.replace(R"("version":2)", R"("version":1)");
    versionOne.replace(R"("answers":[])",
                       R"("answers":[{"key":"q","answer":false,"still_operates":true,)"
                       R"("description":"","image_unavailable":false,"photo":null}])");
    write(versionOne);
    const std::optional<PrestartDraft> loaded = store.load(scope());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->answers[0].photos.isEmpty());
    EXPECT_TRUE(loaded->answers[0].stillOperates);
}

// The draft's numbers as Qt's reader holds them: 2.0 is the version 2, and
// a number that underflows refuses the text, as Qt's reader does.
TEST_F(DraftStoreTest, ReadsNumbersAsQtsReaderHoldsThem)
{
    PrestartDraft saved = draft();
    saved.observerId = 12;
    store.save(scope(), saved);
    QFile file(draftFile(scope()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    const auto loadedFrom = [&](const QByteArray &bytes) -> std::optional<PrestartDraft> {
        // EXPECT is used because the lambda returns a value: a failing ASSERT does a plain return,
        // which compiles only in a void function.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return store.load(scope());
    };

    const std::optional<PrestartDraft> whole
        = loadedFrom(QByteArray(text)
                         .replace(R"("version":2)", R"("version":2.0)")
                         .replace(R"("observer_id":12)", R"("observer_id":1.2e1)"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->observerId, 12);
    // 1e-400 is below the smallest double, 1.5 is not a whole id, and the 30-digit number is far
    // beyond what a qint64 holds.
    for (const QByteArray &refused :
         {QByteArray(text).replace(R"("version":2)", R"("version":2,"n":1e-400)"),
          QByteArray(text).replace(R"("observer_id":12)", R"("observer_id":1.5)"),
          QByteArray(text).replace(R"("observer_id":12)",
                                   R"("observer_id":123456789012345678901234567890)")}) {
        EXPECT_THROW(loadedFrom(refused), PrestartDraftError) << refused.constData();
    }
}

// An owner is identified by an address, so two local ints stand for two screens. Claims are kept
// per version, while discard works on the whole asset.
TEST_F(DraftStoreTest, ClaimsAreExclusiveAndDiscardTakesEveryVersion)
{
    int first = 0;
    int second = 0;
    EXPECT_TRUE(store.claim(scope(), &first));
    // Claiming again as the same owner succeeds and is not counted: the single release further
    // down frees the scope despite the two claims.
    EXPECT_TRUE(store.claim(scope(), &first));
    EXPECT_FALSE(store.claim(scope(), &second));
    EXPECT_TRUE(store.claim(scope(QString(64, u'c')), &second)) << "another guide version";
    // The first owner holds this scope, so a release by the second must change nothing, as the
    // refused claim that follows shows.
    store.release(scope(), &second);
    EXPECT_FALSE(store.claim(scope(), &second));
    store.release(scope(), &first);
    EXPECT_TRUE(store.claim(scope(), &second));
    store.release(scope(), &second);
    store.release(scope(QString(64, u'c')), &second);

    store.save(scope(), draft());
    store.save(scope(QString(64, u'c')), draft());
    // Only one version's scope is passed, yet the other version's draft must go too, along with
    // the asset directory. Loading it then gives an empty optional, not an exception.
    store.discard(scope());
    EXPECT_FALSE(store.load(scope(QString(64, u'c'))));
    EXPECT_FALSE(QDir(store.assetDirectory(scope())).exists());
}

} // namespace
