#pragma once

#include <QObject>

// Whether the machine has a network connection.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnline() const = 0;

Q_SIGNALS:
    void onlineChanged(bool online);
};
