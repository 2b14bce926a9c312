#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// An indeterminate circular progress indicator: a turning arc.
class CVProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    CVProgressIndicator(int diameter, qreal strokeWidth, const QColor &colour,
                        QWidget *parent = nullptr);

    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_strokeWidth;
    QColor m_colour;
    QVariantAnimation m_turn;
};
