#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/service/maintenance_rule_notification_rows.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A rule's raised notifications and its services coming up, with their
// actions, as a modal dialog of the navigator above `context`; it answers
// whether anything changed while it was open.
QCoro::Task<bool> showMaintenanceRuleNotifications(QWidget *context,
                                                   MaintenanceScreenContext screen,
                                                   MaintenanceRuleNotificationsRequest request);

class MaintenanceRuleNotificationsDialog : public QWidget
{
    Q_OBJECT

public:
    MaintenanceRuleNotificationsDialog(MaintenanceScreenContext screen,
                                       MaintenanceRuleNotificationsRequest request,
                                       QWidget *parent);

    // Reads the rule's schedule; only the newest read applies.
    QCoro::Task<void> load();
    // Something changed, or a write was still running at the close.
    bool changed() const { return m_changed || m_writes > 0; }
    bool loading() const { return m_loading; }
    const QList<MaintenanceValue> &history() const { return m_history; }
    const QList<MaintenanceValue> &upcoming() const { return m_upcoming; }
    MaintenanceNotificationFilter filter() const { return m_filter; }
    void setFilter(MaintenanceNotificationFilter filter);
    // Closes with whether anything changed.
    void closeDialog();
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Banner
    {
        QString message;
        QColor colour;
        std::optional<QString> orderId;
    };
    // Everything a write or a read resumes into is checked against this.
    bool isShowing() const { return !m_closed; }
    // Shows a history row busy for as long as it lives.
    class BusyRow;

    void render();
    QWidget *contextCard(QWidget *parent);
    QWidget *tiles(QWidget *parent, int width);
    QWidget *bannerView(QWidget *parent);
    void addBody(QVBoxLayout *column, QWidget *parent, int width);
    QWidget *upcomingCards(QWidget *parent, int width);
    QWidget *upcomingCard(const MaintenanceValue &point, QWidget *parent);
    QWidget *historyRow(const MaintenanceValue &row, QWidget *parent);
    QWidget *actionsMenu(const MaintenanceValue &row, QWidget *parent);
    void choose(const MaintenanceValue &row, const QString &value);
    void setBanner(std::optional<Banner> banner);
    void failed(std::exception_ptr error);

    QCoro::Task<MaintenanceValue> send(MaintenanceValue row, QString action, MaintenanceValue data);
    // Counted among the writes in flight, as send() is.
    QCoro::Task<void> writeNotes(QString id, QString notes, QString base);
    QCoro::Task<void> acted(MaintenanceValue result);
    // Shows the row busy until the reload after `result` ends; a failure
    // shows in the banner.
    QCoro::Task<void> actedOn(QString id, MaintenanceValue result);
    QCoro::Task<void> act(MaintenanceValue row, QString action, MaintenanceValue data);
    QCoro::Task<void> markComplete(MaintenanceValue row);
    QCoro::Task<void> editNotes(MaintenanceValue row);
    QCoro::Task<void> remove(MaintenanceValue row);
    QCoro::Task<void> book(MaintenanceValue row);
    QCoro::Task<void> assign(MaintenanceValue row);
    QCoro::Task<void> completeEarly(QString intervalId);
    void openOrder(const QString &orderId);
    // The history row with this id as last loaded.
    std::optional<MaintenanceValue> historyRowWith(const QString &id) const;
    // After a write's conflict: reloads, and answers the row with `id` as
    // it now stands when `retries` it; otherwise shows `why` in the banner.
    // None as well when the dialog is gone or closed; a failed reload throws.
    static QCoro::Task<std::optional<MaintenanceValue>>
    rowAfterConflict(QPointer<MaintenanceRuleNotificationsDialog> dialog, QString id,
                     std::exception_ptr why, bool (*retries)(const MaintenanceValue &));
    // The complete dialog's retry after a conflict, `kept` the row it
    // completes then; and the notes dialog's, the notes it saves over.
    static QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>>
    completionAfterConflict(QPointer<MaintenanceRuleNotificationsDialog> dialog,
                            std::shared_ptr<MaintenanceValue> kept, QString id,
                            std::exception_ptr why);
    static QCoro::Task<std::optional<QString>>
    notesAfterConflict(QPointer<MaintenanceRuleNotificationsDialog> dialog, QString id,
                       std::exception_ptr why);

    MaintenanceScreenContext m_screen;
    MaintenanceRuleNotificationsRequest m_request;
    QString m_clientId;
    QList<MaintenanceValue> m_history;
    QList<MaintenanceValue> m_upcoming;
    bool m_loading = true;
    std::optional<QString> m_error;
    MaintenanceNotificationFilter m_filter = MaintenanceNotificationFilter::all;
    QSet<QString> m_busy;
    bool m_changed = false;
    std::optional<Banner> m_banner;
    int m_generation = 0;
    int m_writes = 0;
    bool m_closed = false;
    int m_renderedWidth = -1;
    int m_height = 760;

    QToolButton *m_refresh = nullptr;
    QWidget *m_reloading = nullptr;
    QScrollArea *m_scroll = nullptr;
};
