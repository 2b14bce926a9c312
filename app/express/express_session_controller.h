#pragma once

#include "app/express/history_toolbar_controller.h"
#include "app/express/native_inbox_controller.h"
#include "app/express/prestart_home_toolbar_controller.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>

// Owns the express shell's toolbar states for the life of the root
// application, which makes it and disposes it. The states are made fresh
// here and never replaced.
class ExpressSessionController : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ExpressSessionController(QObject *parent = nullptr);
    ~ExpressSessionController() override;

    NativeInboxController *inbox() const { return m_inbox; }
    PrestartHomeToolbarController *prestartHome() const { return m_prestartHome; }
    HistoryToolbarController *history() const { return m_history; }

    // Disposes the inbox, the pre-start home and the history states, in
    // that order, each once; then this controller.
    void dispose();

private:
    void disposeControllers();

    QPointer<NativeInboxController> m_inbox;
    QPointer<PrestartHomeToolbarController> m_prestartHome;
    QPointer<HistoryToolbarController> m_history;
};
