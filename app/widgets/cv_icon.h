#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// Icons of the Material Icons font, drawn by ligature name ("home") or by code
// point (a one-character string).
QFont cvIconFont(qreal pixelSize);
void paintCVIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &colour,
                 qreal pixelSize);
// The icon as a QIcon for menu rows, buttons and list rows, drawn at twice
// its size so that it stays sharp on high-density screens.
QIcon cvIcon(const QString &name, const QColor &colour, int size = 20);

// One icon, drawn at a fixed square size.
class CVIconView : public QWidget
{
public:
    CVIconView(QString name, QColor colour, int size, QWidget *parent = nullptr);

    const QString &iconName() const { return m_name; }
    void setIconName(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_colour;
};
