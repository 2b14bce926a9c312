#pragma once

#include <QToolButton>
#include <QVariantAnimation>

class QWidget;

// The refresh icon of the freshness line: it turns once per 900 ms while
// the list updates, and stands upright otherwise or when the desktop asks
// for no motion.
class AssetControlSpinButton : public QToolButton
{
public:
    explicit AssetControlSpinButton(const QString &tooltip, QWidget *parent = nullptr);

    void setSpinning(bool spinning);
    bool spinning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_turn;
};

// Loading placeholders breathe: their opacity runs from 0.45 to 1 and back
// over 900 ms, or holds at 0.8 when the desktop asks for no motion. They
// are announced as "Loading".
void assetControlPulse(QWidget *placeholder);

// A new view fades in over `milliseconds` with an ease-out curve, at once
// when the desktop asks for no motion.
void assetControlFadeIn(QWidget *widget, int milliseconds);
