#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <variant>

class QLabel;
class QLineEdit;

// The typed form of a graph interval: dd/MM/yyyy HH:mm:ss with up to six
// fraction digits, in local time.
QString historyGraphIntervalText(HistoryInstant instant);
// Day/month/year, hours:minutes, optional seconds and fraction; none for
// anything else, including times that do not exist (31/02, hour 24, a
// skipped daylight-saving hour).
std::optional<HistoryInstant> historyGraphIntervalTime(const QString &text);
// The window typed, or the message that says why it cannot be used: it must
// lie inside `loaded` and last at least `minimumSpanMicroseconds`.
std::variant<AssetHistoryWindow, QString> historyGraphInterval(const QString &from,
                                                               const QString &to,
                                                               const AssetHistoryWindow &loaded,
                                                               qint64 minimumSpanMicroseconds);

// Lets the user type the usage graph's window; `window()` holds the answer
// once accepted.
class HistoryGraphIntervalDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryGraphIntervalDialog(const AssetHistoryWindow &window,
                               const AssetHistoryWindow &fullWindow, qint64 minimumSpanMicroseconds,
                               QWidget *parent = nullptr);

    const std::optional<AssetHistoryWindow> &window() const { return m_answer; }

private:
    void apply();

    AssetHistoryWindow m_full;
    qint64 m_minimumSpan;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLabel *m_error = nullptr;
    std::optional<AssetHistoryWindow> m_answer;
};
