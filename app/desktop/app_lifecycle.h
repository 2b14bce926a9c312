#pragma once

#include <QObject>

class QWindow;

// Whether the application counts as "resumed" on this desktop: while one of
// its windows is visible and not minimised. Losing the keyboard focus to
// another application does not count (Qt reports every focus loss as
// inactive, but a visible map must keep updating beside other programs).
// One per process; UI thread only.
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    static AppLifecycle &instance();

    bool resumed() const { return m_resumed; }
    // Whether `window` counts towards being resumed.
    static bool counts(const QWindow *window);

Q_SIGNALS:
    void resumedChanged(bool resumed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLifecycle();
    void update();

    bool m_resumed = true;
    bool m_updateQueued = false;
};
