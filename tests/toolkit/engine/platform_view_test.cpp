/*
 * Exercises a `PlatformView` against a real `UiEngine` whose registry holds one test factory.
 * Constructing a view calls the factory with a fresh id, hosts the widget it returns and opens a
 * channel named after type and id; `HostMap` answers on the other side of that channel. The
 * `created` signal follows later from the event loop. Further tests cover who owns the widget
 * while it is detached, and the views that stay empty for lack of a factory or an engine.
 */
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/platform_view_registry.h"

#include "tests/support/async.h"
#include "tests/toolkit/engine/value_dump.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QString mapType = QStringLiteral("corvessen/test_map");

// The host's widget for one map: it answers its own channel with what it was
// created with.
class HostMap : public QLabel
{
public:
    // Opens the Host side under the name the view uses for the same id. No engine is passed, so
    // the current one applies and must already exist.
    HostMap(qint64 viewId, QVariant creationParams, QWidget *parent)
        : QLabel(parent)
        , m_channel(PlatformViewRegistry::channelName(mapType, viewId), MethodChannel::Side::Host)
    {
        // The lambda is not a coroutine itself: it builds the reply map at once and hands it by
        // value to `answer()`, so no capture has to survive a suspension.
        m_channel.setMethodCallHandler([params = std::move(creationParams)](MethodCall call) {
            return answer(QVariantMap {{"method", call.method}, {"params", params}});
        });
    }

private:
    static QCoro::Task<QVariant> answer(QVariant value) { co_return value; }

    MethodChannel m_channel;
};

class PlatformViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        engine.platformViews().registerViewFactory(
            mapType, [this](qint64 viewId, const QVariant &params, QWidget *parent) {
                // Records the ids so that tests can tell whether, and for which view, the factory
                // ran.
                factoryCalls << viewId;
                return new HostMap(viewId, params, parent);
            });
    }

    UiEngine engine;
    QList<qint64> factoryCalls;
};

TEST_F(PlatformViewTest, hostedViewFillsItAndAnswersOnItsOwnChannel)
{
    PlatformView view(mapType, QVariantMap {{"zoom", 12}});
    int createdCount = 0;
    QObject::connect(&view, &PlatformView::created, [&] { ++createdCount; });

    ASSERT_TRUE(view.isAvailable());
    EXPECT_EQ(factoryCalls, (QList<qint64> {view.viewId()}));
    EXPECT_EQ(view.hostedWidget()->parentWidget(), &view);
    ASSERT_NE(view.channel(), nullptr);
    EXPECT_EQ(view.channel()->name(), mapType + "/" + QString::number(view.viewId()));
    // The constructor has already built the widget, but `created` must not have fired yet, so code
    // that connects after construction still gets it.
    EXPECT_EQ(createdCount, 0);

    // Awaiting the signal yields its argument, the view's id.
    EXPECT_EQ(awaitTask(qCoro(&view, &PlatformView::created)), view.viewId());
    const QVariant reply = awaitTask(view.channel()->invokeMethod(QStringLiteral("moveCamera")));
    // `zoom` was given as an `int`; the reply has crossed the codec, so it is expected as a
    // `qint64`.
    EXPECT_EQ(dumpValue(reply),
              dumpValue(QVariantMap {{"method", "moveCamera"},
                                     {"params", QVariantMap {{"zoom", qint64(12)}}}}));
    EXPECT_EQ(createdCount, 1);
}

TEST_F(PlatformViewTest, eachViewGetsTheNextIdAndItsOwnChannel)
{
    PlatformView first(mapType, {});
    PlatformView second(mapType, {});

    EXPECT_GT(second.viewId(), first.viewId());
    EXPECT_NE(first.channel()->name(), second.channel()->name());
}

// Mimics moving a view between windows: the widget is taken out, the view changes parent, and
// showing it must bring the widget back.
TEST_F(PlatformViewTest, aWidgetDetachedForATransferComesBackWhenTheViewShowsAgain)
{
    QWidget window;
    auto *view = new PlatformView(mapType, {}, &window);
    QPointer<QWidget> hosted = view->hostedWidget();
    ASSERT_TRUE(hosted);

    hosted->setParent(nullptr);
    QWidget otherWindow;
    view->setParent(&otherWindow);
    otherWindow.show();

    EXPECT_EQ(hosted->parentWidget(), view);
    // Being a child again is not enough: `setParent()` hides a widget, so it has to be shown
    // explicitly as well.
    EXPECT_TRUE(hosted->isVisible());
}

TEST_F(PlatformViewTest, aWidgetStillDetachedDiesWithItsView)
{
    auto view = std::make_unique<PlatformView>(mapType, QVariant());
    QPointer<QWidget> hosted = view->hostedWidget();
    // Without a parent, the widget is out of reach of Qt's child deletion, so the view has to
    // delete it itself. The check comes straight after `reset()`, with no event loop in between.
    hosted->setParent(nullptr);

    view.reset();

    EXPECT_TRUE(hosted.isNull());
}

TEST_F(PlatformViewTest, unknownTypeLeavesTheViewEmpty)
{
    EXPECT_FALSE(engine.platformViews().hasFactory(QStringLiteral("corvessen/apple_map")));
    PlatformView view(QStringLiteral("corvessen/apple_map"), QVariantMap {{"zoom", 3}});
    bool created = false;
    QObject::connect(&view, &PlatformView::created, [&] { created = true; });

    // Gives the event loop time to deliver a late `created`; without the wait, the last check
    // would prove nothing.
    awaitTask(QCoro::sleepFor(20ms));

    EXPECT_FALSE(view.isAvailable());
    EXPECT_EQ(view.viewId(), -1);
    EXPECT_EQ(view.hostedWidget(), nullptr);
    EXPECT_EQ(view.channel(), nullptr);
    EXPECT_TRUE(view.findChildren<QWidget *>().isEmpty());
    EXPECT_FALSE(created);
}

TEST_F(PlatformViewTest, creationParamsTheCodecCannotCarryAreRefused)
{
    // The refusal leaves the constructor before the factory is called, so no widget is made.
    EXPECT_THROW(PlatformView(mapType, QDateTime::currentDateTimeUtc()), std::invalid_argument);
    EXPECT_TRUE(factoryCalls.isEmpty());
}

TEST(PlatformViewWithoutEngine, isUnavailable)
{
    // A precondition: an engine still alive here would be picked up by the view and make the test
    // meaningless.
    ASSERT_EQ(UiEngine::instance(), nullptr);
    PlatformView view(mapType, {});

    EXPECT_FALSE(view.isAvailable());
    EXPECT_EQ(view.channel(), nullptr);
}

} // namespace
