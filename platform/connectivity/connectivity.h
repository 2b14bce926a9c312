#pragma once

#include <QObject>

// Whether the machine has a network connection, and when its connections
// change.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnline() const = 0;

Q_SIGNALS:
    // The machine's connections changed: it went on or off line, or it
    // moved to another network and stays on line (Wi-Fi to Ethernet, say).
    // `online` is isOnline() after the change.
    void connectionsChanged(bool online);
};
