#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Service planning": upcoming services, service history, rule tools and
// service contacts of one client, each a list with a search and a detail
// beside it from 900 wide (instead of it below). Every write runs in the
// planning editor; the page writes nothing itself. It finishes with the
// work order to show, if one was chosen.
class MaintenancePlanningScreen : public QWidget
{
    Q_OBJECT

public:
    MaintenancePlanningScreen(MaintenanceScreenContext screen, MaintenanceToolRequest request,
                              QWidget *parent = nullptr);
    ~MaintenancePlanningScreen() override;

    // Loads the current tool's list (the next page with `more`) and selects
    // `selectId`, else the selected item, again.
    QCoro::Task<void> load(bool more = false, std::optional<QString> selectId = std::nullopt);
    QCoro::Task<void> select(QString id);
    void change(const QString &tool);
    // Opens the planning editor for `action` on the selected item.
    QCoro::Task<void> edit(QString action, std::optional<MaintenanceValue> point = std::nullopt);

    const QString &tool() const { return m_tool; }
    const QList<MaintenanceValue> &rows() const { return m_rows; }
    const std::optional<MaintenanceValue> &selected() const { return m_selected; }
    bool loading() const { return m_loading; }
    bool detailLoading() const { return m_detailLoading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &nextCursor() const { return m_cursor; }

Q_SIGNALS:
    // The page is done; the work order to show, if any.
    void finished(std::optional<QString> orderId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool offers(const QString &tool) const;
    void failure(std::exception_ptr error);
    void openOrder(const QString &id);
    void render();
    void renderTools();
    QWidget *collection(QWidget *parent);
    QWidget *detail(QWidget *parent, bool back);
    void addScheduleDetail(QVBoxLayout *column, QWidget *parent);
    void addHistoryDetail(QVBoxLayout *column, QWidget *parent);
    void addRuleDetail(QVBoxLayout *column, QWidget *parent);
    QWidget *contacts(QWidget *parent);
    QWidget *fact(const QString &label, const QString &value, QWidget *parent);

    MaintenanceScreenContext m_screen;
    QString m_tool;
    QList<MaintenanceValue> m_rows;
    QList<MaintenanceValue> m_targets;
    std::optional<MaintenanceValue> m_selected;
    std::optional<QString> m_cursor;
    std::optional<QString> m_error;
    QString m_historyFilter = QStringLiteral("all");
    bool m_loading = true;
    bool m_canCreate = false;
    bool m_detailLoading = false;
    bool m_wide = false;
    int m_detailWidth = 0;
    int m_loadGeneration = 0;
    int m_selectGeneration = 0;

    QWidget *m_chips = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_refresh = nullptr;
    QComboBox *m_show = nullptr;
    QPushButton *m_create = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

// Pushes the page over the workspace on the navigator of `context`, with
// the tab's back step, until it is closed.
QCoro::Task<std::optional<QString>> showMaintenancePlanning(QWidget *context,
                                                            MaintenanceScreenContext screen,
                                                            MaintenanceToolRequest request);
