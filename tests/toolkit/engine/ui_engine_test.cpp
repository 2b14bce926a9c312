/*
 * Covers the bookkeeping of `UiEngine` and `EngineView`: view ids and lifetime signals, the
 * current instance, plugin lookup and hosted content. Ownership is the common thread. Views and
 * plugins are held in `QPointer`s, which turn null when the object dies, so the tests can see who
 * deleted what and when.
 */
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/ui_engine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Not a `QObject`, so finding it depends on the interface id declared below. It stays outside the
// unnamed namespace because `Q_DECLARE_INTERFACE` specialises Qt templates and has to be used at
// global scope.
class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString greet() const = 0;
};
Q_DECLARE_INTERFACE(Greeter, "corvessen.test.Greeter")

namespace {

// `Q_INTERFACES` is what lets `qobject_cast` reach `Greeter` from a plain `QObject`. Since
// `Q_OBJECT` is used in a source file, moc's output is included at the end.
class GreeterPlugin : public QObject, public Greeter
{
    Q_OBJECT
    Q_INTERFACES(Greeter)
public:
    QString greet() const override { return QStringLiteral("hello"); }
};

class OtherPlugin : public QObject
{
    Q_OBJECT
};

// Delivers pending `deleteLater()` requests for all objects. `processEvents()` called from a test
// body, outside any running event loop, leaves them queued.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(UiEngine, viewsAreNumberedFromZeroAndForgottenWhenDestroyed)
{
    UiEngine engine;
    QList<ViewId> created;
    QList<ViewId> destroyed;
    QObject::connect(&engine, &UiEngine::viewCreated, [&](ViewId id) { created << id; });
    QObject::connect(&engine, &UiEngine::viewDestroyed, [&](ViewId id) { destroyed << id; });

    // Declared last, so it is destroyed first: its views then report `viewDestroyed` while the
    // engine and both lists still exist.
    QWidget window;
    EngineView *main = engine.createView(&window);
    EngineView *second = engine.createView(&window);
    EngineView *third = engine.createView(&window);
    // Ids are not reused: view 1 goes here, and the next view gets 3.
    delete second;
    EngineView *fourth = engine.createView(&window);

    EXPECT_EQ(main->viewId(), 0);
    EXPECT_EQ(third->viewId(), 2);
    EXPECT_EQ(fourth->viewId(), 3);
    EXPECT_EQ(created, (QList<ViewId> {0, 1, 2, 3}));
    EXPECT_EQ(destroyed, (QList<ViewId> {1}));
    EXPECT_EQ(engine.view(0), main);
    EXPECT_EQ(engine.view(1), nullptr);
    EXPECT_EQ(engine.views(), (QList<EngineView *> {main, third, fourth}));
}

// A view given a parent belongs to that parent and outlives the engine; one created without a
// parent is deleted with it.
TEST(UiEngine, unclaimedViewsGoWithTheEngine)
{
    auto engine = std::make_unique<UiEngine>();
    QWidget window;
    QPointer<EngineView> claimed = engine->createView(&window);
    QPointer<EngineView> unclaimed = engine->createView();

    engine.reset();

    EXPECT_TRUE(claimed);
    EXPECT_FALSE(unclaimed);
}

TEST(UiEngine, instanceIsTheLatestLiveEngine)
{
    auto first = std::make_unique<UiEngine>();
    EXPECT_EQ(UiEngine::instance(), first.get());
    {
        UiEngine second;
        EXPECT_EQ(UiEngine::instance(), &second);
    }
    // Ending the newer engine falls back to the older one that is still alive, not to null.
    EXPECT_EQ(UiEngine::instance(), first.get());
    first.reset();
    EXPECT_EQ(UiEngine::instance(), nullptr);
}

TEST(UiEngine, pluginsAreFoundByInterfaceAndOwnedByTheEngine)
{
    auto engine = std::make_unique<UiEngine>();
    auto *other = new OtherPlugin;
    QPointer<GreeterPlugin> greeter = new GreeterPlugin;
    engine->registerPlugin(other);
    engine->registerPlugin(greeter);

    ASSERT_NE(engine->plugin<Greeter>(), nullptr);
    EXPECT_EQ(engine->plugin<Greeter>()->greet(), QStringLiteral("hello"));
    EXPECT_EQ(engine->plugin<OtherPlugin>(), other);

    // A plugin may be deleted from outside; the engine must then forget it and not return or
    // delete it again.
    delete other;
    EXPECT_EQ(engine->plugin<OtherPlugin>(), nullptr);

    engine.reset();
    EXPECT_FALSE(greeter);
}

TEST(EngineView, contentFillsTheViewAndIsReplaced)
{
    UiEngine engine;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    EngineView *view = engine.createView(&window);
    layout->addWidget(view);
    int changes = 0;
    QObject::connect(view, &EngineView::contentChanged, [&] { ++changes; });

    // Created without a parent; `setContent()` takes it over.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    view->setContent(first);
    window.resize(320, 200);
    window.show();
    // Lets the pending show, resize and layout events run before geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->parentWidget(), view);
    EXPECT_EQ(first->geometry(), view->rect());

    auto *second = new QLabel(QStringLiteral("second"));
    view->setContent(second);
    // Replaced content may be removed through `deleteLater()`, so that is flushed before `first`
    // is checked.
    runDeferredDeletes();

    EXPECT_FALSE(first);
    EXPECT_EQ(view->content(), second);
    // One signal for each `setContent()` call, the first included.
    EXPECT_EQ(changes, 2);
}

// The search starts at the widget itself and climbs through its parents: `deep` finds the view two
// levels up, the view finds itself, and a window above the view or a null pointer gives null.
TEST(EngineView, ofFindsTheEnclosingView)
{
    UiEngine engine;
    QWidget window;
    EngineView *view = engine.createView(&window);
    auto *content = new QWidget;
    view->setContent(content);
    auto *deep = new QLabel(content);

    EXPECT_EQ(EngineView::of(deep), view);
    EXPECT_EQ(EngineView::of(view), view);
    EXPECT_EQ(EngineView::of(&window), nullptr);
    EXPECT_EQ(EngineView::of(nullptr), nullptr);
}

} // namespace

#include "ui_engine_test.moc"
