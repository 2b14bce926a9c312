// A work-order completion of 20 questions with 5 photos of 1.5 MB each:
// from the editor's form to the request body the client sends (the data,
// its canonical form, the request key and the JSON), and the part of it
// the UI thread does, against base64 of the photos alone.
#include "bench/bench_ratios.h"

#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/records/maintenance_submit_data.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

constexpr int kQuestions = 20;
constexpr int kPhotosEach = 5;
constexpr qsizetype kPhotoBytes = 1536 * 1024;

const QList<QByteArray> &photos()
{
    static const QList<QByteArray> made = [] {
        QList<QByteArray> list;
        QRandomGenerator random(47);
        for (int i = 0; i < kPhotosEach; ++i) {
            QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                             bytes.size() / qsizetype(sizeof(quint32)));
            list.append(bytes);
        }
        return list;
    }();
    return made;
}

MaintenanceEditorForm completion()
{
    MaintenanceEditorForm form;
    form.section = MaintenanceSection::orders;
    form.action = QStringLiteral("complete");
    MaintenanceRecord order;
    order.id = QStringLiteral("1900");
    order.revision = QStringLiteral("r7");
    order.section = MaintenanceSection::orders;
    order.data = MaintenanceValue::map({{QStringLiteral("signature_required"), false}});
    form.record = order;
    form.texts = {{QStringLiteral("notes"), QStringLiteral("Pads and rotors replaced.")},
                  {QStringLiteral("odometer"), QStringLiteral("48210.5")}};
    form.values = {{QStringLiteral("usable"), QStringLiteral("true")}};
    form.selectKeys = {QStringLiteral("usable")};
    QStringList encoded;
    for (const QByteArray &photo : photos())
        encoded.append(QString::fromLatin1(photo.toBase64()));
    for (int i = 0; i < kQuestions; ++i) {
        const QString id = QString::number(700 + i);
        form.questions.append(MaintenanceValue::map({
            {QStringLiteral("id"), qint64(700 + i)},
            {QStringLiteral("title"), QStringLiteral("Check %1").arg(i + 1)},
            {QStringLiteral("answer"), true},
            {QStringLiteral("notes"), QStringLiteral("Looks fine.")},
        }));
        form.newPhotos.insert(id, encoded);
    }
    return form;
}

MaintenanceValue::List keyParts(const QString &action)
{
    return {QStringLiteral("orders"), QStringLiteral("201"), QStringLiteral("1900"), action,
            QStringLiteral("r7")};
}

// What the client does with the form: the data, its canonical form, the
// request key over the whole request and the body's JSON.
void BM_CompletionRequestBody(benchmark::State &state)
{
    const MaintenanceEditorForm form = completion();
    for (auto _ : state) {
        const MaintenanceSubmitData submit = maintenanceSubmitData(form, false);
        const MaintenanceValue data = NativeMaintenanceApi::canonical(submit.data);
        const MaintenanceWriteEncoding encoded
            = NativeMaintenanceApi::encodeWrite(keyParts(submit.action), data);
        const QByteArray body = NativeMaintenanceApi::writeBody(
            submit.action, encoded.data, QStringLiteral("r7"), QString::fromLatin1(encoded.key));
        benchmark::DoNotOptimize(body.size());
    }
}
BENCHMARK(BM_CompletionRequestBody)->Unit(benchmark::kMillisecond);

// The part of it left on the UI thread: the data and its canonical form
// (the key and the JSON are made on a worker thread).
void BM_CompletionOnUiThread(benchmark::State &state)
{
    const MaintenanceEditorForm form = completion();
    for (auto _ : state) {
        const MaintenanceSubmitData submit = maintenanceSubmitData(form, false);
        const MaintenanceValue data = NativeMaintenanceApi::canonical(submit.data);
        benchmark::DoNotOptimize(data.isMap());
    }
}
BENCHMARK(BM_CompletionOnUiThread)->Unit(benchmark::kMillisecond);

// The photos of the same completion turned into base64, nothing else.
void BM_PhotosBase64(benchmark::State &state)
{
    const QList<QByteArray> &each = photos();
    for (auto _ : state) {
        qsizetype size = 0;
        for (int i = 0; i < kQuestions; ++i) {
            for (const QByteArray &photo : each)
                size += photo.toBase64().size();
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_PhotosBase64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_CompletionRequestBody", std::string("BM_PhotosBase64"),
          "the whole body, made off the UI thread; for the reader"},
         {"BM_CompletionOnUiThread", std::string("BM_PhotosBase64"), "goal: under 3x"}});
    return 0;
}
