#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/records/maintenance_inventory_editor.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class MaintenanceInventoryState;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The inventory and purchasing page: the chips of the five collections,
// the list column with search, create, import and export, and the selected
// item's details with the actions the server allows on it; the details sit
// beside the list from 880 wide and replace it below. Every form opens the
// inventory edit dialog; every write goes through the state's write step.
class MaintenanceInventoryScreen : public QWidget
{
    Q_OBJECT

public:
    MaintenanceInventoryScreen(MaintenanceScreenContext screen, QString resource,
                               QWidget *parent = nullptr);
    ~MaintenanceInventoryScreen() override;

    MaintenanceInventoryState *state() const { return m_state; }

    // The tab's close guard: no while a request or an import runs; the open
    // dialog's discard check when there is one.
    QCoro::Task<bool> canClose();
    // Whether the tab may be left alone for an update.
    bool canPrepareUpdate() const;
    // Leaves the page unless a request or an import runs.
    void leave();

    // The controls' actions.
    QCoro::Task<void> edit(bool create);
    QCoro::Task<void> addLine();
    QCoro::Task<void> removeLine(MaintenanceValue line);
    QCoro::Task<void> order();
    QCoro::Task<void> cancelOrder();
    QCoro::Task<void> receive();
    QCoro::Task<void> planOrder();
    QCoro::Task<void> importFile();
    // The write of a dialog's values: true, or the banner's message as a
    // failure for the dialog to show.
    QCoro::Task<bool> saveFromDialog(QString action, MaintenanceValue values, bool create = false);

Q_SIGNALS:
    // The page is to go.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshRows();
    QWidget *details();
    QWidget *lineCard(const MaintenanceValue &line, bool removable, QWidget *parent);
    QWidget *kitPlan(const MaintenanceValue &item, QWidget *parent);
    QCoro::Task<std::optional<MaintenanceValue>> form(MaintenanceInventoryEditor::Options options);
    QCoro::Task<void> showSummary(MaintenanceValue summary);
    void showMessage(const QString &text);

    MaintenanceScreenContext m_screen;
    MaintenanceInventoryState *m_state = nullptr;
    MaintenanceInventoryEditor::Guard m_editorGuard;
    bool m_refreshQueued = false;
    // The item whose details show.
    std::optional<QString> m_shownId;

    QToolButton *m_close = nullptr;
    QToolButton *m_refresh = nullptr;
    QList<QPushButton *> m_chips;
    QProgressBar *m_busyBar = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_listColumn = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_detailsColumn = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchGo = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_export = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QScrollArea *m_rowsScroll = nullptr;
    QPushButton *m_back = nullptr;
    QScrollArea *m_detailsScroll = nullptr;
};

// Pushes the inventory page on the navigator above `context` with its
// close guard, readiness and back step registered with the tab while it is
// open; ends when it closes, naming no work order.
QCoro::Task<std::optional<QString>> showMaintenanceInventoryScreen(QWidget *context,
                                                                   MaintenanceScreenContext screen,
                                                                   MaintenanceToolRequest request);

// Fills the tool screens of the five inventory resources that are still
// empty; they show over `host` (the tab) unless the workspace names
// another place.
void addMaintenanceInventoryScreens(MaintenanceScreens &screens, QPointer<QWidget> host);
