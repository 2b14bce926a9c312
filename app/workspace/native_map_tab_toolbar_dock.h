#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class NativeMapTabToolbarController;
class QWidget;

// Docks a map screen's toolbar in its tab's chip. Attached to the screen
// (the child, which stays where it is), it publishes whether the toolbar
// wants docking and the screen's scope label, and while its placement holds
// and the placeholder fully shows in the screen's own window, it shows the
// toolbar there, over everything else in the window, at exactly the
// placeholder's size. Otherwise the toolbar is hidden, so it can take no
// focus, and `shownChanged(false)` lets the screen show its own.
class NativeMapTabToolbarDock : public QObject
{
    Q_OBJECT
public:
    // `toolbar` is laid out right-aligned in the docked box; the dock owns it.
    NativeMapTabToolbarDock(NativeMapTabToolbarController *controller, QWidget *child,
                            QWidget *toolbar);
    ~NativeMapTabToolbarDock() override;

    void setActive(bool active);
    void setLabel(const std::optional<QString> &label);
    // Runs, once per frame at most, when a docked toolbar stops showing.
    void setOnHidden(std::function<void()> onHidden) { m_onHidden = std::move(onHidden); }

    bool active() const { return m_active; }
    bool shown() const { return m_shown; }
    // The docked box (null before the first placement).
    QWidget *box() const;

Q_SIGNALS:
    void shownChanged(bool shown);

private:
    class Box;

    void publish();
    void rebuild();
    void record(bool shown);

    QPointer<NativeMapTabToolbarController> m_controller;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_toolbar;
    QPointer<Box> m_box;
    bool m_active = false;
    std::optional<QString> m_label;
    std::function<void()> m_onHidden;
    bool m_shown = false;
    bool m_lastShown = false;
    bool m_recordScheduled = false;
};
