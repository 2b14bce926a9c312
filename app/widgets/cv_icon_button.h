#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// A square icon button drawn straight on its background: the icon in one
// colour (faded while disabled), a veil of that colour under the pointer and
// while pressed.
class CVIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    CVIconButton(const QString &icon, const QString &tooltip, QSize size, qreal iconSize,
                 QWidget *parent = nullptr);

    void setIconName(const QString &icon);
    const QString &iconName() const { return m_icon; }
    void setColour(const QColor &colour);
    // The tooltip, also the accessible name.
    void setLabel(const QString &label);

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
};
