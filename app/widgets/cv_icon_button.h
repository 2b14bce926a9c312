#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QPainter;

// A CVIconButton's painting in `rect`, for lists that paint their buttons
// without a widget each.
void paintCVIconButton(QPainter &painter, const QRectF &rect, const QString &icon, QColor colour,
                       qreal iconSize, bool enabled, bool hovered, bool down = false);

// A square icon button drawn straight on its background: the icon in one
// colour (faded while disabled), a veil of that colour under the pointer and
// while pressed, and a backing while it is on (checked, or showing what it
// opened).
class CVIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    CVIconButton(const QString &icon, const QString &tooltip, QSize size, qreal iconSize,
                 QWidget *parent = nullptr);

    // Another square side and icon size (a density change).
    void setExtent(int side, qreal iconSize);
    void setIconName(const QString &icon);
    const QString &iconName() const { return m_icon; }
    void setColour(const QColor &colour);
    // The tooltip, also the accessible name.
    void setLabel(const QString &label);
    // On while what the button opens shows.
    void setOn(bool on);
    // Also on while checked, for buttons that stay on.
    void setOnWhenChecked(bool on);
    bool isOn() const { return m_on || (m_onWhenChecked && isChecked()); }
    // The backing while on; by default a light tint of the icon's colour.
    void setOnBacking(const QColor &colour);

protected:
    // The icon's colour; the one set unless a subclass takes it from its
    // surroundings.
    virtual QColor iconColour() const { return m_colour; }

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    qreal m_iconSize;
    QColor m_colour = Qt::black;
    QColor m_onBacking;
    bool m_on = false;
    bool m_onWhenChecked = false;
};
