// An autosave of a large checklist draft (200 questions, 100 photos already
// copied): the scope with its guide digest, the draft's capture and text,
// the flushed write and rename, the prune; against QSaveFile writing the
// same bytes.
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_draft_store.h"
#include "bench/bench_ratios.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

struct LargeDraft
{
    LargeDraft()
    {
        GuideBundle bundle;
        bundle.guide.id = 70;
        for (int i = 0; i < 200; ++i) {
            CachedQuestion question;
            question.id = 1000 + i;
            question.guideId = 70;
            question.order = i;
            question.title = QStringLiteral("Check number %1 of the machine").arg(i);
            question.context = QStringLiteral("What to look for on item %1").arg(i);
            bundle.questions.append(question);
        }
        checklist = std::make_unique<PrestartChecklist>(CachedAsset {.id = 9}, bundle);
        const QString photos = dir.filePath(QStringLiteral("photos"));
        QDir().mkpath(photos);
        for (int i = 0; i < 200; ++i) {
            checklist->chooseAnswer(i, false);
            checklist->questions[i].description = QStringLiteral("Worn and needs attention soon");
            if (i % 2)
                continue;
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString file = QDir(photos).filePath(id + QStringLiteral(".jpg"));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray(40 * 1024, 'p'));
            checklist->questions[i].photos.append({id, file});
        }
        store.save(scope(), draft());
    }

    PrestartDraftScope scope() const
    {
        return PrestartDraftScope(QStringLiteral("https://platform.test"), 5, 5, 9, false,
                                  checklist->guideVersion());
    }
    PrestartDraft draft() const
    {
        return checklist->captureDraft(QDateTime::currentDateTimeUtc(), uuid);
    }

    QTemporaryDir dir;
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<PrestartChecklist> checklist;
    PrestartDraftStore store {dir.path()};
};

LargeDraft &large()
{
    static LargeDraft draft;
    return draft;
}

void BM_DraftAutosave(benchmark::State &state)
{
    LargeDraft &d = large();
    for (auto _ : state)
        d.store.save(d.scope(), d.draft());
}
BENCHMARK(BM_DraftAutosave)->Unit(benchmark::kMillisecond);

// The reference: the same text written with QSaveFile.
void BM_SaveFileOfTheSameBytes(benchmark::State &state)
{
    LargeDraft &d = large();
    QFile stored(QDir(d.store.versionDirectory(d.scope())).filePath(QStringLiteral("draft.json")));
    stored.open(QIODevice::ReadOnly);
    const QByteArray bytes = stored.readAll();
    const QString target = d.dir.filePath(QStringLiteral("reference.json"));
    for (auto _ : state) {
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        benchmark::DoNotOptimize(file.commit());
    }
}
BENCHMARK(BM_SaveFileOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_DraftAutosave", std::string("BM_SaveFileOfTheSameBytes"), "goal: under 2"}});
    return 0;
}
