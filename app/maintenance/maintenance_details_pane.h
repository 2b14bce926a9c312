#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_screens.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class CVIconButton;

// What the details of the selected record show: a spinner while its first
// load runs, "Details could not load" with "Try again", "Select a record",
// or the record (the feature's own inspector when there is one, else a
// block of title, status and metadata). In the rules and service split it
// carries a header with its close button (and "Back to …" when it fills the
// row).
class MaintenanceDetailsPane : public QWidget
{
    Q_OBJECT

public:
    struct State
    {
        MaintenanceSection section = MaintenanceSection::orders;
        std::optional<MaintenanceRecord> record;
        std::optional<MaintenanceBootstrap> bootstrap;
        bool loading = false;
        std::optional<QString> error;
        bool selected = false;
    };

    MaintenanceDetailsPane(const MaintenanceScreens *screens, QWidget *parent = nullptr);

    void setState(State state);
    // The split's header: shown with the close button; `full` adds "Back to".
    void setHeader(bool shown, bool full);

    std::function<void()> onRetry;
    std::function<void()> onClose;

    // The title of the state on show ("Select a record", ...), or the
    // record's title.
    QString shownTitle() const { return m_shownTitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showRecord(const MaintenanceRecord &record, const MaintenanceBootstrap *bootstrap);
    void replaceState(QWidget *state);

    const MaintenanceScreens *m_screens;
    State m_state;
    QWidget *m_header = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_headerTitle = nullptr;
    CVIconButton *m_close = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_stateHolder = nullptr;
    QScrollArea *m_recordArea = nullptr;
    QString m_shownKey;
    QString m_shownTitle;
};
