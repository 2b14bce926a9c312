/*
 * Times a message codec round trip and a method call between two channel ends that share one
 * engine, and sets that call against a bare queued round trip through Qt's event loop. Both call
 * benchmarks carry the same four-window list and run a fresh QEventLoop per iteration, which the
 * last step of the reply quits, so the difference between them is what the channel adds. main()
 * makes the QCoreApplication before anything runs, since queued delivery needs it, and names the
 * pairs to compare.
 */
#include "bench_ratios.h"
#include "toolkit/engine/message_codec.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// A reply of the size the host channels carry: a window state list.
QVariant windowStates(int count)
{
    QVariantList windows;
    for (int i = 0; i < count; ++i) {
        windows.append(QVariantMap {
            {QStringLiteral("viewId"), qint64(i)},
            {QStringLiteral("windowId"), qint64(1000 + i)},
            {QStringLiteral("title"), QStringLiteral("Workspace window %1").arg(i)},
            {QStringLiteral("isVisible"), true},
            {QStringLiteral("contentBounds"),
             QVariantMap {{QStringLiteral("screenX"), 10.5 * i},
                          {QStringLiteral("screenY"), 20.0},
                          {QStringLiteral("width"), 1200.0},
                          {QStringLiteral("height"), 800.0}}},
        });
    }
    return windows;
}

void BM_CodecRoundTrip(benchmark::State &state)
{
    const QVariant value = windowStates(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageCodec::decode(MessageCodec::encode(value)));
}
BENCHMARK(BM_CodecRoundTrip)->Arg(1)->Arg(16)->Arg(256);

QCoro::Task<QVariant> echo(MethodCall call)
{
    co_return call.arguments;
}

// The arguments come by value and live in the coroutine's frame across the wait. The loop comes by
// reference and has to outlast the call, as it does in the benchmark, where exec() returns only
// after quit().
QCoro::Task<> invokeOnce(const MethodChannel &channel, QVariant arguments, QEventLoop &loop)
{
    benchmark::DoNotOptimize(co_await channel.invokeMethod(QStringLiteral("echo"), arguments));
    loop.quit();
}

// One call from the library to a host handler and back, through the event loop.
void BM_MethodChannelCall(benchmark::State &state)
{
    UiEngine engine;
    MethodChannel host(QStringLiteral("bench/echo"), MethodChannel::Side::Host, &engine);
    MethodChannel library(QStringLiteral("bench/echo"), MethodChannel::Side::Library, &engine);
    host.setMethodCallHandler(echo);
    const QVariant arguments = windowStates(4);
    for (auto _ : state) {
        QEventLoop loop;
        auto call = invokeOnce(library, arguments, loop);
        loop.exec();
    }
}
BENCHMARK(BM_MethodChannelCall);

// The reference: a call that goes to the event loop and back with nothing
// else, the least a delivery "through the event loop" can cost.
void BM_QueuedCallAndReply(benchmark::State &state)
{
    QObject receiver;
    const QVariant arguments = windowStates(4);
    for (auto _ : state) {
        QEventLoop loop;
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                // This copy shares the list's data and raises a reference count, so the reference
                // does not pay for a deep copy.
                QVariant reply = arguments;
                // Posted again instead of run in place, so the reply takes a delivery of its own,
                // as an answer does.
                QMetaObject::invokeMethod(
                    &receiver,
                    [&loop, reply] {
                        benchmark::DoNotOptimize(reply);
                        loop.quit();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
    }
}
BENCHMARK(BM_QueuedCallAndReply);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_MethodChannelCall", std::string("BM_QueuedCallAndReply"), "the event loop alone"},
         {"BM_MethodChannelCall", 0.010, "goal: under 1x (10 us)"}});
    return 0;
}
