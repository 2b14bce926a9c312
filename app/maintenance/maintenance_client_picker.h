#pragma once

#include "app/maintenance/data/maintenance_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The clients whose label and id, lower-cased and joined by a space,
// contain every word of the query (case, order and extra spaces do not
// matter), in the given order.
QList<MaintenanceChoice> maintenanceClientMatches(const QList<MaintenanceChoice> &clients,
                                                  const QString &query);

// "Select client": a search field over the account's clients; the chosen
// id, or none when dismissed (Escape, the close button, a tap outside).
// Shown on the navigator above `context`, in the app theme.
QCoro::Task<std::optional<QString>>
showMaintenanceClientPicker(QWidget *context, QList<MaintenanceChoice> clients, QString selectedId);

// The picker's content, for the dialog and its tests.
class MaintenanceClientPicker : public QWidget
{
    Q_OBJECT

public:
    MaintenanceClientPicker(QList<MaintenanceChoice> clients, QString selectedId,
                            QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QString countText() const;
    // The ids shown, in order.
    QStringList shownIds() const;

    void setQuery(const QString &text);
    void clearSearch();
    // Enter: the first match, when there is one.
    void selectFirst();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void close(std::optional<QString> id);
    void refresh();

    QList<MaintenanceChoice> m_clients;
    QString m_selectedId;
    QString m_query;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_clear = nullptr;
};
