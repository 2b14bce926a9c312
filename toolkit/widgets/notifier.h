#pragma once

#include <QObject>

#include <utility>

// Tells its listeners that it changed. A listener is an ordinary Qt
// connection to changed(), so it ends when either side is destroyed.
class ChangeNotifier : public QObject
{
    Q_OBJECT

public:
    explicit ChangeNotifier(QObject *parent = nullptr);

    // Calls `listener` (a functor, or a member function of `receiver`) on every
    // change while `receiver` lives. Disconnect the returned connection to stop.
    template<class Receiver, class Functor>
    QMetaObject::Connection addListener(const Receiver *receiver, Functor &&listener)
    {
        return connect(this, &ChangeNotifier::changed, receiver, std::forward<Functor>(listener));
    }

    void notifyListeners();

Q_SIGNALS:
    void changed();
};

// Holds one value and notifies its listeners when the value becomes a
// different one (by operator==); setting an equal value is silent.
template<class T> class ValueNotifier : public ChangeNotifier
{
public:
    explicit ValueNotifier(T value = T(), QObject *parent = nullptr)
        : ChangeNotifier(parent)
        , m_value(std::move(value))
    { }

    const T &value() const { return m_value; }

    void setValue(T value)
    {
        if (m_value == value)
            return;
        m_value = std::move(value);
        notifyListeners();
    }

private:
    T m_value;
};
