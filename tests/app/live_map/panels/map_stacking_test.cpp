#include "app/live_map/panels/map_stacking.h"
#include "tests/support/event_counter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// The child widgets of `parent` bottom to top, by object name.
QStringList stackOf(const QWidget &parent)
{
    QStringList names;
    for (QObject *child : parent.children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            names.append(child->objectName());
    }
    return names;
}

} // namespace

TEST(MapStackingTest, RaisesLikeRaiseCallsOnlyWhenOutOfOrder)
{
    QWidget parent;
    parent.resize(200, 200);
    QHash<QString, QWidget *> children;
    for (const char *name : {"map", "panel", "chrome", "header"}) {
        auto *child = new QWidget(&parent);
        child->setObjectName(QString::fromLatin1(name));
        child->setGeometry(0, 0, 200, 200);
        children.insert(child->objectName(), child);
    }
    auto *other = new QWidget;
    other->setObjectName(QStringLiteral("elsewhere"));
    EventCounter panelPaints(children[QStringLiteral("panel")], QEvent::Paint);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QList<QWidget *> order {children[QStringLiteral("panel")], nullptr,
                                  children[QStringLiteral("chrome")], other};
    EXPECT_FALSE(stackedInOrder(order)) << "the header lies above the panel";
    raiseInOrder(order);
    EXPECT_EQ(stackOf(parent),
              (QStringList {QStringLiteral("map"), QStringLiteral("header"),
                            QStringLiteral("panel"), QStringLiteral("chrome")}));
    EXPECT_TRUE(stackedInOrder(order));
    QTRY_VERIFY(panelPaints.count > 0);

    // In order, the stack and the screen stay as they are; children that
    // are not widgets, or are windows of their own, do not count.
    new QTimer(&parent);
    auto *menu = new QWidget(&parent, Qt::Window);
    menu->setObjectName(QStringLiteral("menu"));
    EXPECT_TRUE(stackedInOrder(order));
    QApplication::processEvents();
    panelPaints.count = 0;
    for (int pass = 0; pass < 3; ++pass) {
        raiseInOrder(order);
        QApplication::processEvents();
    }
    QTest::qWait(30);
    EXPECT_EQ(panelPaints.count, 0);

    // A widget raised twice counts where it was raised last.
    EXPECT_TRUE(
        stackedInOrder({children[QStringLiteral("chrome")], children[QStringLiteral("panel")],
                        children[QStringLiteral("chrome")]}));
    delete other;
}

TEST(MapStackingTest, ABackdropRightUnderARaisedWidgetGoesWithIt)
{
    QWidget parent;
    parent.resize(300, 300);
    const auto child = [&parent](const char *name, const QRect &geometry) {
        auto *widget = new QWidget(&parent);
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(geometry);
        return widget;
    };
    child("map", {0, 0, 300, 300});
    QWidget *panel = child("panel", {20, 20, 100, 100});
    QWidget *toolbar = child("toolbar", {150, 20, 100, 40});
    // A glass toolbar's shadow: it spans the toolbar, ignores the pointer
    // and stacks itself under the toolbar.
    QWidget *shadow = child("shadow", {140, 10, 120, 60});
    shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    shadow->stackUnder(toolbar);
    parent.show();
    EXPECT_TRUE(stackedInOrder({panel, toolbar}));
    shadow->hide();
    shadow->setGeometry(0, 0, 10, 10);
    EXPECT_TRUE(stackedInOrder({panel, toolbar})) << "hidden, it shows nothing out of order";

    // A shown widget that does not span the widget over it, or that takes
    // the pointer, is no backdrop: a raise moves it.
    shadow->show();
    EXPECT_FALSE(stackedInOrder({panel, toolbar}));
    shadow->setGeometry(140, 10, 120, 60);
    shadow->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    EXPECT_FALSE(stackedInOrder({panel, toolbar}));
}
