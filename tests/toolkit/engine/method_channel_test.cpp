/*
 * Runs both ends of a method channel in one process: a Library side and a Host side with the same
 * name, joined by a `UiEngine`. A call goes out with `invokeMethod()`, its arguments reach the
 * other side's handler in normalised form, and the handler's task supplies the result or the
 * exception that the caller gets from its own task. Nothing is delivered inside `invokeMethod()`;
 * the tests start a call, may change handlers, channels or the engine while it is pending, and
 * then let `awaitTask()` finish it. Kinds are compared through `dumpValue()`, since widening is
 * part of the contract.
 */
#include "toolkit/engine/method_channel.h"

#include "tests/support/async.h"
#include "tests/toolkit/engine/value_dump.h"

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;

namespace {

// Turns a value into a finished handler answer. The parameter is taken by value, so it lives in
// the coroutine frame and not in the handler's locals.
QCoro::Task<QVariant> answerWith(QVariant value)
{
    co_return value;
}

class MethodChannelTest : public testing::Test
{
protected:
    // Declared before the channels because their initialisers take its address. Members are
    // destroyed in reverse order, so both channels go while the engine still exists.
    UiEngine engine;
    MethodChannel library {QStringLiteral("corvessen/test"), MethodChannel::Side::Library, &engine};
    MethodChannel host {QStringLiteral("corvessen/test"), MethodChannel::Side::Host, &engine};
};

// `expected` is what both the handler and the caller must see; it differs from `sent` where the
// channel normalises a kind.
struct RoundTrip
{
    const char *name;
    QVariant sent;
    QVariant expected;
};

class MethodChannelRoundTrip : public MethodChannelTest,
                               public testing::WithParamInterface<RoundTrip>
{
};

TEST_P(MethodChannelRoundTrip, argumentsAndResultArriveNormalised)
{
    // Kept separately from the result so that the request and the reply are each checked. For
    // `intWidens`, an `int` 42 goes out, the handler sees a `qint64` 42 and returns it, and the
    // caller again gets a `qint64`. The dumps read `int(42)` and `qlonglong(42)`, so a missed
    // widening shows even though the numbers are equal.
    QVariant received;
    host.setMethodCallHandler([&received](MethodCall call) {
        received = call.arguments;
        return answerWith(call.arguments);
    });

    const QVariant result
        = awaitTask(library.invokeMethod(QStringLiteral("echo"), GetParam().sent));

    EXPECT_EQ(dumpValue(received), dumpValue(GetParam().expected));
    EXPECT_EQ(dumpValue(result), dumpValue(GetParam().expected));
}

const QString unicode = QStringLiteral("Grüße, 世界 🚚");
// The length is explicit because the first byte is zero; read as a C string, the array would be
// empty.
const QByteArray binary("\x00\xff\x10\x00", 4);

// Integers of each width arrive as `qint64`, `float` as `double`, `QStringList` as `QVariantList`,
// and `nullptr` as an invalid variant. `nested` checks that the same rules reach values inside
// lists and maps.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MethodChannelRoundTrip,
    testing::Values(
        RoundTrip {"null", QVariant(), QVariant()},
        RoundTrip {"nullptr", QVariant::fromValue(nullptr), QVariant()},
        RoundTrip {"boolTrue", true, true}, RoundTrip {"boolFalse", false, false},
        RoundTrip {"intWidens", 42, qint64(42)}, RoundTrip {"negativeInt", -7, qint64(-7)},
        RoundTrip {"unsignedWidens", 7u, qint64(7)},
        RoundTrip {"shortWidens", QVariant::fromValue<short>(-3), qint64(-3)},
        RoundTrip {"int64Max", std::numeric_limits<qint64>::max(),
                   std::numeric_limits<qint64>::max()},
        RoundTrip {"int64Min", std::numeric_limits<qint64>::min(),
                   std::numeric_limits<qint64>::min()},
        RoundTrip {"double", 3.25, 3.25}, RoundTrip {"floatWidens", 1.5f, 1.5},
        RoundTrip {"string", unicode, unicode}, RoundTrip {"emptyString", QString(""), QString("")},
        RoundTrip {"bytes", binary, binary},
        RoundTrip {"stringList", QStringList {"a", "b"}, QVariantList {"a", "b"}},
        RoundTrip {"emptyList", QVariantList(), QVariantList()},
        RoundTrip {"emptyMap", QVariantMap(), QVariantMap()},
        RoundTrip {
            "nested",
            QVariantMap {{"ids", QVariantList {1, 2.5, QVariant(), QStringList {"x"}}},
                         {"inner", QVariantMap {{"on", true}, {"raw", binary}}}},
            QVariantMap {{"ids", QVariantList {qint64(1), 2.5, QVariant(), QVariantList {"x"}}},
                         {"inner", QVariantMap {{"on", true}, {"raw", binary}}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MethodChannelTest, unsupportedArgumentFailsAtTheCallerWithoutReachingTheHandler)
{
    bool called = false;
    host.setMethodCallHandler([&called](MethodCall) {
        called = true;
        return answerWith({});
    });

    // Outside the `EXPECT_THROW` on purpose: the refusal has to arrive through the task, and an
    // exception thrown directly by `invokeMethod()` would fail the test here.
    auto call = library.invokeMethod(QStringLiteral("at"), QDateTime::currentDateTimeUtc());

    EXPECT_THROW(awaitTask(std::move(call)), std::invalid_argument);
    EXPECT_FALSE(called);
}

TEST_F(MethodChannelTest, callWithoutHandlerIsMissingPlugin)
{
    // Caught by hand because the text is checked: it names the method and the channel of the call.
    try {
        awaitTask(library.invokeMethod(QStringLiteral("ping")));
        FAIL() << "the call succeeded";
    } catch (const MissingPluginException &error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("No implementation found for method ping on channel corvessen/test"));
    }
}

// What a handler lets out and what the caller sees.
struct Failure
{
    const char *name;
    // Runs inside the handler's coroutine and is expected to throw.
    std::function<void()> raise;
    // When true, the caller must get a `MissingPluginException`, and the three fields below are
    // not compared, so the table leaves them out.
    bool missingPlugin;
    QString code;
    QString message;
    QVariant details;
};

class MethodChannelFailure : public MethodChannelTest, public testing::WithParamInterface<Failure>
{
};

// Suspends once before raising, so the exception comes out of a coroutine already resumed by the
// event loop and not out of the handler call itself. `raise` is held by value because it must
// outlive that suspension.
QCoro::Task<QVariant> failWith(std::function<void()> raise)
{
    co_await QCoro::sleepFor(1ms);
    raise();
    // Not reached when `raise` throws, but the task still needs a return value on paper.
    co_return {};
}

TEST_P(MethodChannelFailure, reachesTheCallerAsItsTypedException)
{
    const Failure &failure = GetParam();
    host.setMethodCallHandler([raise = failure.raise](MethodCall) { return failWith(raise); });

    try {
        awaitTask(library.invokeMethod(QStringLiteral("go")));
        FAIL() << "the call succeeded";
    } catch (const MissingPluginException &error) {
        EXPECT_TRUE(failure.missingPlugin) << error.what();
        EXPECT_EQ(
            error.message(),
            QStringLiteral("No implementation found for method go on channel corvessen/test"));
    } catch (const PlatformException &error) {
        EXPECT_FALSE(failure.missingPlugin) << error.what();
        EXPECT_EQ(error.code(), failure.code);
        EXPECT_EQ(error.message(), failure.message);
        EXPECT_EQ(dumpValue(error.details()), dumpValue(failure.details));
    }
}

// How each failure is translated. A `PlatformException` keeps its code, message and details. A
// `MissingPluginException` is reworded for the call: the handler throws it for `other` and
// `thing`, the caller reads `go` and `corvessen/test`. Any other `std::exception`, here a
// `runtime_error`, becomes code `error` with its `what()` as the message. Details the codec cannot
// carry replace the original error, so `bad` is lost and the codec's complaint arrives under
// `error`.
INSTANTIATE_TEST_SUITE_P(
    Errors, MethodChannelFailure,
    testing::Values(
        Failure {"platformException",
                 [] {
                     // The details cross the channel too, so the `int` items 1 and 2 are expected
                     // back as `qint64`.
                     throw PlatformException("no_camera", "No camera found.",
                                             QVariantMap {{"tried", QVariantList {1, 2}}});
                 },
                 false, "no_camera", "No camera found.",
                 QVariantMap {{"tried", QVariantList {qint64(1), qint64(2)}}}},
        Failure {"notImplemented", [] { throw MissingPluginException("other", "thing"); }, true},
        Failure {"otherException", [] { throw std::runtime_error("disk full"); }, false, "error",
                 "disk full"},
        Failure {"unsupportedDetails",
                 [] { throw PlatformException("bad", "Bad.", QDateTime::currentDateTimeUtc()); },
                 false, "error", "the message codec cannot carry a value of kind QDateTime"}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike a bad argument, which is the caller's own `std::invalid_argument`, a bad result arises on
// the handler's side and reaches the caller as a `PlatformException`.
TEST_F(MethodChannelTest, unsupportedResultFailsAsPlatformError)
{
    host.setMethodCallHandler(
        [](MethodCall) { return answerWith(QDateTime::currentDateTimeUtc()); });

    try {
        awaitTask(library.invokeMethod(QStringLiteral("now")));
        FAIL() << "the call succeeded";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("error"));
    }
}

TEST_F(MethodChannelTest, handlerRunsFromTheEventLoopNeverInsideTheCall)
{
    bool called = false;
    host.setMethodCallHandler([&called](MethodCall) {
        called = true;
        return answerWith(QStringLiteral("done"));
    });

    auto call = library.invokeMethod(QStringLiteral("go"));
    // Checked before anything waits. Callers may rely on code after `invokeMethod()` running
    // before the handler does.
    EXPECT_FALSE(called);
    EXPECT_FALSE(call.isReady());

    EXPECT_EQ(awaitTask(std::move(call)), QStringLiteral("done"));
    EXPECT_TRUE(called);
}

// Failing calls keep the same timing as successful ones, so a caller never has to cope with a task
// that is already finished.
TEST_F(MethodChannelTest, failedCallsAlsoAnswerFromTheEventLoop)
{
    auto missing = library.invokeMethod(QStringLiteral("nobody"));
    // The temporary channel is destroyed at the end of this statement, before the task is awaited,
    // so the task has to complete without it.
    auto orphan = MethodChannel(QStringLiteral("x"), MethodChannel::Side::Library, nullptr)
                      .invokeMethod(QStringLiteral("nobody"));

    EXPECT_FALSE(missing.isReady());
    EXPECT_FALSE(orphan.isReady());
    EXPECT_THROW(awaitTask(std::move(missing)), MissingPluginException);
    EXPECT_THROW(awaitTask(std::move(orphan)), MissingPluginException);
}

// Routing goes by name and opposite side. `library3` and `host3` answer each other; `host4` has a
// handler, but that serves calls from a Library side, and no Library channel named `window4`
// exists to answer its own call.
TEST_F(MethodChannelTest, eachSideReachesTheOtherSideOfTheSameNameOnly)
{
    const QString window3 = QStringLiteral("corvessen/window_chrome/3");
    const QString window4 = QStringLiteral("corvessen/window_chrome/4");
    MethodChannel library3(window3, MethodChannel::Side::Library, &engine);
    MethodChannel host3(window3, MethodChannel::Side::Host, &engine);
    MethodChannel host4(window4, MethodChannel::Side::Host, &engine);
    library3.setMethodCallHandler(
        [](MethodCall) { return answerWith(QStringLiteral("library 3")); });
    host3.setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("host 3")); });
    host4.setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("host 4")); });

    EXPECT_EQ(awaitTask(library3.invokeMethod(QStringLiteral("who"))), QStringLiteral("host 3"));
    EXPECT_EQ(awaitTask(host3.invokeMethod(QStringLiteral("who"))), QStringLiteral("library 3"));
    EXPECT_THROW(awaitTask(host4.invokeMethod(QStringLiteral("who"))), MissingPluginException);
}

TEST_F(MethodChannelTest, handlerGetsTheMethodName)
{
    host.setMethodCallHandler([](MethodCall call) { return answerWith(call.method); });

    EXPECT_EQ(awaitTask(library.invokeMethod(QStringLiteral("setTitle"))),
              QStringLiteral("setTitle"));
}

TEST_F(MethodChannelTest, destroyedChannelUnplugsItsHandlerButNotItsSuccessors)
{
    auto first = std::make_unique<MethodChannel>(QStringLiteral("corvessen/once"),
                                                 MethodChannel::Side::Host, &engine);
    first->setMethodCallHandler([](MethodCall) { return answerWith(1); });
    first.reset();
    EXPECT_THROW(awaitTask(library.invokeMethod(QStringLiteral("go"))), MissingPluginException);

    // `old` and the fixture's `host` share name and side, so they compete for one handler slot,
    // and the later `setMethodCallHandler()` takes it. Destroying `old` afterwards must leave the
    // slot alone, because the handler in it is no longer its own.
    auto old = std::make_unique<MethodChannel>(QStringLiteral("corvessen/test"),
                                               MethodChannel::Side::Host, &engine);
    old->setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("old")); });
    host.setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("new")); });
    old.reset();
    EXPECT_EQ(awaitTask(library.invokeMethod(QStringLiteral("go"))), QStringLiteral("new"));

    // An empty handler unplugs the channel while the object itself lives on.
    host.setMethodCallHandler({});
    EXPECT_THROW(awaitTask(library.invokeMethod(QStringLiteral("go"))), MissingPluginException);
}

TEST_F(MethodChannelTest, handlerRemovedBeforeDeliveryIsMissingPlugin)
{
    host.setMethodCallHandler([](MethodCall) { return answerWith(1); });

    // The call is pending when the handler is removed. The handler is therefore looked up at
    // delivery, not when the call is made.
    auto call = library.invokeMethod(QStringLiteral("go"));
    host.setMethodCallHandler({});

    EXPECT_THROW(awaitTask(std::move(call)), MissingPluginException);
}

// A lambda coroutine whose captures are only safe while someone keeps the
// lambda object: the delivery must hold it until the handler has answered.
TEST_F(MethodChannelTest, handlerRemovedWhileAnsweringStillCompletes)
{
    auto owner = std::make_unique<MethodChannel>(QStringLiteral("corvessen/test"),
                                                 MethodChannel::Side::Host, &engine);
    auto token = std::make_shared<QString>(QStringLiteral("kept"));
    // Observes the capture without keeping it alive. After the move below, the handler holds the
    // only strong references.
    std::weak_ptr<QString> watch = token;
    owner->setMethodCallHandler(
        [token = std::move(token), &owner](MethodCall) -> QCoro::Task<QVariant> {
            // Destroys the channel, and with it the registration, while its handler is running.
            // `token` belongs to the lambda object and not to the coroutine frame, so reading it
            // after the sleep needs that object to be alive still.
            owner.reset();
            co_await QCoro::sleepFor(1ms);
            co_return *token;
        });

    EXPECT_EQ(awaitTask(library.invokeMethod(QStringLiteral("go"))), QStringLiteral("kept"));
    EXPECT_FALSE(owner);
    // The other half of the rule: once the answer is delivered, the handler must be released and
    // not kept.
    EXPECT_TRUE(watch.expired());
}

// The pending reply belongs to the task, not to the channel object that started the call.
TEST_F(MethodChannelTest, callerChannelMayGoBeforeTheReply)
{
    host.setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("late")); });
    auto caller = std::make_unique<MethodChannel>(QStringLiteral("corvessen/test"),
                                                  MethodChannel::Side::Library, &engine);

    auto call = caller->invokeMethod(QStringLiteral("go"));
    caller.reset();

    EXPECT_EQ(awaitTask(std::move(call)), QStringLiteral("late"));
}

// Uses no fixture because the engine has to die before the channels. Both the call already in
// flight and one made afterwards end in `MissingPluginException`, and the channels are later
// destroyed with their engine already gone.
TEST(MethodChannelEngine, callAfterTheEngineIsGoneIsMissingPlugin)
{
    auto engine = std::make_unique<UiEngine>();
    MethodChannel library(QStringLiteral("corvessen/test"), MethodChannel::Side::Library,
                          engine.get());
    MethodChannel host(QStringLiteral("corvessen/test"), MethodChannel::Side::Host, engine.get());
    host.setMethodCallHandler([](MethodCall) { return answerWith(1); });

    auto inFlight = library.invokeMethod(QStringLiteral("go"));
    engine.reset();

    EXPECT_THROW(awaitTask(std::move(inFlight)), MissingPluginException);
    EXPECT_THROW(awaitTask(library.invokeMethod(QStringLiteral("go"))), MissingPluginException);
}

// Neither channel is given an engine, and the first is given no side either. That it reaches the
// Host handler shows that the side defaults to Library.
TEST(MethodChannelEngine, defaultsToTheCurrentEngine)
{
    UiEngine engine;
    MethodChannel library(QStringLiteral("corvessen/test"));
    MethodChannel host(QStringLiteral("corvessen/test"), MethodChannel::Side::Host);
    host.setMethodCallHandler([](MethodCall) { return answerWith(QStringLiteral("here")); });

    EXPECT_EQ(awaitTask(library.invokeMethod(QStringLiteral("go"))), QStringLiteral("here"));
}

} // namespace
