#pragma once

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLineEdit;
class QPushButton;

// The limit the speeding analysis is asked for: a whole number of km/h from
// 1 to 300 ("80" and "80.0"; not "80.5"), else none.
std::optional<double> historySpeedLimit(const QString &text);

// The speeding view's limit field with its "Apply limit" button; the field
// stands above the button below 320 px times the text scale.
class HistorySpeedLimitRow : public QWidget
{
    Q_OBJECT

public:
    explicit HistorySpeedLimitRow(QWidget *parent = nullptr);

    // The context's default, until the user edited the field.
    void setLimit(std::optional<double> limit, bool edited);
    void setBusy(bool busy);
    QString text() const;

Q_SIGNALS:
    void edited();
    void applyRequested(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QPushButton *m_apply = nullptr;
    QBoxLayout *m_layout = nullptr;
};
