#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(),
// so that a session logout or Ctrl+C runs the same shutdown as the Quit menu.
class UnixSignalQuit : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalQuit(QObject *parent = nullptr);
    ~UnixSignalQuit() override;

private:
    static void handleSignal(int signal);
    void onSignalPending();

    QSocketNotifier *m_notifier = nullptr;
};
