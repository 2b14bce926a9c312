/*
 * Checks when notifiers call their listeners: on a real change of value, and only while both the
 * receiver and the connection last.
 */
#include "toolkit/widgets/notifier.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

TEST(ValueNotifierTest, notifiesOnlyWhenTheValueChanges)
{
    ValueNotifier<QString> notifier(QStringLiteral("a"));
    QObject receiver;
    QStringList seen;
    notifier.addListener(&receiver, [&] { seen << notifier.value(); });

    notifier.setValue(QStringLiteral("a"));
    notifier.setValue(QStringLiteral("b"));
    notifier.setValue(QStringLiteral("b"));
    // Compared with the current "b", not with values seen earlier, so going back to "a" notifies
    // again.
    notifier.setValue(QStringLiteral("a"));

    EXPECT_EQ(seen, QStringList({"b", "a"}));
}

TEST(ChangeNotifierTest, listenersEndWithTheirReceiverOrConnection)
{
    ChangeNotifier notifier;
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    QObject other;
    notifier.addListener(receiver.get(), [&] { ++calls; });
    const auto connection = notifier.addListener(&other, [&] { calls += 10; });

    notifier.notifyListeners();
    receiver.reset();
    QObject::disconnect(connection);
    notifier.notifyListeners();

    // The first round adds 1 and 10; the second finds both listeners gone and adds nothing.
    EXPECT_EQ(calls, 11);
}

TEST(ChangeNotifierTest, acceptsAMemberFunctionOfTheReceiver)
{
    ValueNotifier<int> source(1);
    ChangeNotifier relay;
    // One notifier passes its changes on to another, with no lambda between them.
    source.addListener(&relay, &ChangeNotifier::notifyListeners);
    int relayed = 0;
    relay.addListener(&relay, [&] { ++relayed; });

    source.setValue(7);

    EXPECT_EQ(relayed, 1);
}
