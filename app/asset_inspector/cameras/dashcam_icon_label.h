#pragma once

#include <QString>
#include <QWidget>

// A Material icon as a small fixed square, in the theme's ink colour. Rows
// and cards of the cameras tab lead with one.
class DashcamIconLabel : public QWidget
{
public:
    DashcamIconLabel(QString icon, int side, QWidget *parent = nullptr);

    void setIcon(const QString &icon);
    const QString &icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};
