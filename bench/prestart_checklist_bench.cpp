// An autosave of a large checklist draft (200 questions, 100 photos already
// copied): the scope with its guide digest, the draft's capture and text,
// the flushed write and rename, the prune; against QSaveFile writing the
// same bytes. And a keystroke in a fault's notes to the repainted footer
// of a 200-question checklist, against a bare line edit among 200 plain
// cards.
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_draft_store.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "bench/bench_ratios.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Times two actions on a 200-question checklist, each beside a plain Qt reference. This fixture
// answers every question No with a description, gives the even-numbered ones a 40 KB photo, and
// saves once while it is constructed; the autosave benchmark then saves it repeatedly, and the
// QSaveFile benchmark reads the stored text back and writes the same bytes. The keystroke
// benchmarks use widgets of their own and send key events directly, repainting within the timed
// loop. The folder is declared before the store because the store is initialised from its path and
// members are destroyed in reverse order.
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
        // Needed before anything below: the answers are set on it, and both scope() and draft()
        // dereference it.
        checklist = std::make_unique<PrestartChecklist>(CachedAsset {.id = 9}, bundle);
        const QString photos = dir.filePath(QStringLiteral("photos"));
        QDir().mkpath(photos);
        for (int i = 0; i < 200; ++i) {
            checklist->chooseAnswer(i, false);
            checklist->questions[i].description = QStringLiteral("Worn and needs attention soon");
            // Odd questions get no photo, which leaves 100 photos for 200 questions.
            if (i % 2)
                continue;
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString file = QDir(photos).filePath(id + QStringLiteral(".jpg"));
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray(40 * 1024, 'p'));
            checklist->questions[i].photos.append({id, file});
        }
        // The first save happens here, so that the timed saves start from a stored draft and the
        // reference benchmark finds a draft.json even when it runs alone.
        store.save(scope(), draft());
    }

    PrestartDraftScope scope() const
    {
        // Asks the checklist for its guide version on each call, so that cost falls inside each
        // timed autosave.
        return PrestartDraftScope(QStringLiteral("https://platform.test"), 5, 5, 9, false,
                                  checklist->guideVersion());
    }
    PrestartDraft draft() const
    {
        // The time is fresh on each call but the uuid stays the same, so repeated saves are of one
        // submission and their text differs by its timestamp.
        return checklist->captureDraft(QDateTime::currentDateTimeUtc(), uuid);
    }

    QTemporaryDir dir;
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<PrestartChecklist> checklist;
    PrestartDraftStore store {dir.path()};
};

// sendEvent calls the widget's handlers directly and returns when they are done, so no event loop
// is needed between the letter and the repaint that follows it.
void typeLetter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(widget, &release);
}

GuideBundle largeGuide()
{
    GuideBundle bundle;
    bundle.guide.id = 70;
    // Ids run from 1000 to 1199 while the order runs from 0 to 199. The questions match the
    // fixture's except that they carry no context text.
    for (int i = 0; i < 200; ++i) {
        CachedQuestion question;
        question.id = 1000 + i;
        question.guideId = 70;
        question.order = i;
        question.title = QStringLiteral("Check number %1 of the machine").arg(i);
        bundle.questions.append(question);
    }
    return bundle;
}

// Built on the first call and shared by both save benchmarks. Each of them calls it before its
// loop, so writing the photos is not timed.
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
    // Finds the file through the store's own scope, so the reference writes exactly what the store
    // last saved.
    QFile stored(QDir(d.store.versionDirectory(d.scope())).filePath(QStringLiteral("draft.json")));
    stored.open(QIODevice::ReadOnly);
    const QByteArray bytes = stored.readAll();
    const QString target = d.dir.filePath(QStringLiteral("reference.json"));
    for (auto _ : state) {
        // A new object for each pass, since a QSaveFile covers one open, write and commit.
        // commit() moves the finished temporary file over the target, the counterpart of the
        // store's write and rename.
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        benchmark::DoNotOptimize(file.commit());
    }
}
BENCHMARK(BM_SaveFileOfTheSameBytes)->Unit(benchmark::kMillisecond);

// The checklist with every question answered No, so that each shows its
// notes; the keystroke goes into the last card's notes.
void BM_NotesKeystrokeToFooter(benchmark::State &state)
{
    // Declared before the screen so that it is destroyed after it: the databases and the support
    // folder lie inside.
    QTemporaryDir dir;
    PrestartScreenInputs inputs;
    inputs.asset = CachedAsset {.id = 9, .reference = QStringLiteral("NO-0009")};
    inputs.bundle = largeGuide();
    inputs.cache = std::make_shared<AssetCache>(
        std::make_shared<CacheDatabase>(dir.filePath(QStringLiteral("cache.db"))));
    inputs.queue = std::make_shared<OutboundQueue>(
        std::make_shared<QueueDatabase>(dir.filePath(QStringLiteral("queue.db"))));
    inputs.supportDirectory = dir.path();
    inputs.platformOrigin = QStringLiteral("https://platform.test");
    PrestartScreen screen(std::move(inputs));
    // findChildren returns a finished list, so widgets that a click adds do not disturb the loop.
    // The clicks come before the screen is shown and are not timed.
    for (QAbstractButton *choice : screen.findChildren<QAbstractButton *>()) {
        if (choice->text() == u"No")
            choice->click();
    }
    screen.resize(720, 1200);
    screen.show();
    QCoreApplication::processEvents();
    // The cards count from 0, so 199 is the last of 200; the id of that question is 1199.
    QWidget *card = screen.findChild<QWidget *>(QStringLiteral("prestart-question-199"));
    auto *notes = card->findChild<QPlainTextEdit *>(QStringLiteral("prestart-notes"));
    QWidget *footer = screen.findChild<QWidget *>(QStringLiteral("prestart-footer"));
    notes->setFocus();
    for (auto _ : state) {
        typeLetter(notes);
        // repaint() paints at once, where update() would only post a request and leave the
        // painting outside the measured step. The notes are never cleared, so they grow by one
        // letter with each pass.
        footer->repaint();
        notes->repaint();
    }
}
BENCHMARK(BM_NotesKeystrokeToFooter)->Unit(benchmark::kMillisecond);

// The reference: a line edit and a footer label among 200 plain cards.
void BM_PlainLineEditKeystroke(benchmark::State &state)
{
    QScrollArea area;
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    for (int i = 0; i < 200; ++i)
        column->addWidget(new QLabel(QStringLiteral("Check number %1 of the machine").arg(i)));
    auto *edit = new QLineEdit;
    column->addWidget(edit);
    // The scroll area takes ownership of the list, and with it the labels and the line edit, so
    // none of them is deleted by hand.
    area.setWidget(list);
    area.setWidgetResizable(true);
    QWidget page;
    auto *pageColumn = new QVBoxLayout(&page);
    pageColumn->addWidget(&area, 1);
    auto *footer = new QLabel;
    pageColumn->addWidget(footer);
    page.resize(720, 1200);
    page.show();
    QCoreApplication::processEvents();
    edit->setFocus();
    for (auto _ : state) {
        typeLetter(edit);
        // The length changes with each letter, so the footer has new text to lay out and paint, as
        // a real footer would.
        footer->setText(QString::number(edit->text().size()));
        footer->repaint();
        edit->repaint();
    }
    // The area lives on the stack but became a child of the page through the layout. The page is
    // declared later and so destroyed first, and it would delete the area as its child; taking it
    // out of the layout and clearing its parent leaves it to be destroyed once, by its own scope.
    pageColumn->removeWidget(&area);
    area.setParent(nullptr);
}
BENCHMARK(BM_PlainLineEditKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen there; a value
    // from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Both entries name another benchmark as the reference, so a run filtered to one side has
    // nothing to compare.
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_DraftAutosave", std::string("BM_SaveFileOfTheSameBytes"), "goal: under 2"},
         {"BM_NotesKeystrokeToFooter", std::string("BM_PlainLineEditKeystroke"), "goal: under 2"}});
    return 0;
}
