#pragma once

#include <QAbstractButton>
#include <QString>

// A compact button of the cameras tab: an icon and a label, filled with the
// theme's accent or outlined in it. Colours are read from the theme when
// drawn, so a new theme needs no rebuild.
class DashcamActionButton : public QAbstractButton
{
public:
    enum class Style { filled, outlined };

    DashcamActionButton(const QString &label, const QString &icon, Style style,
                        QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;
    int labelWidth() const;

    QString m_icon;
    Style m_style;
};
