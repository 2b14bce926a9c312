#pragma once

#include <QPointer>
#include <QWidget>

// A frosted panel: while glass is in force and blur is enabled, whatever lies
// behind it (the wallpaper) shows blurred (sigma 20) under its child; otherwise
// the child shows unchanged.
class CVFrost : public QWidget
{
    Q_OBJECT

public:
    explicit CVFrost(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_child;
};
