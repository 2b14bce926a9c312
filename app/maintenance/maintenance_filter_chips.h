#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The quick filter chips of orders, guides and parts: "All" first, each
// with its count when the page has one.
class MaintenanceFilterChips : public QWidget
{
public:
    explicit MaintenanceFilterChips(QWidget *parent);

    struct Chip
    {
        QString key;
        QString text;
        bool current = false;
    };

    void setChips(QList<Chip> chips);
    const QList<Chip> &chips() const { return m_chips; }
    std::function<void(const QString &key)> onSelect;

    QRect chipRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<Chip> m_chips;
};
