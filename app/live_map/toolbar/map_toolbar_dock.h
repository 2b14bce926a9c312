#pragma once

#include <QObject>
#include <QPointer>

class LiveMapScreen;
class NativeMapTabToolbarDock;
class NativePreferencesSyncIndicatorScope;

// Docks a map screen's toolbar in its workspace tab's chip, where the tab
// offers a dock: a compact row, driven by the screen's toolbar controller,
// docked while the screen shows; the screen's own header takes over
// whenever the dock does not show it.
class MapToolbarDock : public QObject
{
    Q_OBJECT
public:
    // Null when `screen` stands in no tab that docks the toolbar.
    static MapToolbarDock *attach(LiveMapScreen *screen);

    NativeMapTabToolbarDock *dock() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MapToolbarDock(LiveMapScreen *screen, NativeMapTabToolbarDock *dock,
                   NativePreferencesSyncIndicatorScope *syncScope);
    void sync();

    QPointer<LiveMapScreen> m_screen;
    QPointer<NativeMapTabToolbarDock> m_dock;
    // The docked row stands outside the screen: it hears from here whether
    // a toolbar around the screen shows the account's sync already.
    QPointer<NativePreferencesSyncIndicatorScope> m_syncScope;
};
