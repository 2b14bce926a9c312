#pragma once

#include "app/maintenance/records/maintenance_tool_page.h"

class MaintenanceBillingState;
class QVBoxLayout;

// "Work order billing": the quotes and invoices of one work order beside
// the document shown, with "Create quote" and "Create invoice" for drafts.
// It refuses to close while a draft is being raised, and closes once the
// raise has settled when it was asked to meanwhile; it keeps the tab from
// an update while a raise waits to be confirmed.
class MaintenanceBillingScreen : public MaintenanceToolPage
{
    Q_OBJECT

public:
    MaintenanceBillingScreen(MaintenanceScreenContext screen, MaintenanceRecord order,
                             QWidget *parent = nullptr);
    ~MaintenanceBillingScreen() override;

    MaintenanceBillingState *state() const { return m_state; }

    QCoro::Task<bool> confirmClose() override;
    bool canPrepareUpdate() const override;
    QCoro::Task<void> requestClose() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *banner(QWidget *parent);
    QWidget *collection(QWidget *parent);
    QWidget *document(QWidget *parent);
    void raise(const QString &action);

    MaintenanceBillingState *m_state = nullptr;
    bool m_wide = false;
    bool m_closing = false;
    // A back refused while a draft was being raised.
    bool m_closeWanted = false;
};

// Pushes the billing screen of `request`'s work order over the navigator
// above `context`; it ends with no work order to show.
QCoro::Task<std::optional<QString>> showMaintenanceBillingScreen(QWidget *context,
                                                                 MaintenanceScreenContext screen,
                                                                 MaintenanceToolRequest request);
