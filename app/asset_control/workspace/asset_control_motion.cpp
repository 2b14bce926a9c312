#include "app/asset_control/workspace/asset_control_motion.h"

#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

AssetControlSpinButton::AssetControlSpinButton(const QString &tooltip, QWidget *parent)
    : QToolButton(parent)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(28, 28);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AssetControlSpinButton::setSpinning(bool spinning)
{
    const bool turn = spinning && !assetControlReducedMotion();
    if (turn == this->spinning())
        return;
    if (turn) {
        m_turn.start();
        return;
    }
    m_turn.stop();
    update();
}

void AssetControlSpinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    if (spinning())
        painter.rotate(m_turn.currentValue().toReal());
    painter.translate(-centre);
    // The link colour also while disabled: the line stays readable.
    paintCVIcon(painter, QRectF(rect()), QStringLiteral("refresh"), assetControlLink(this), 18);
}

void assetControlPulse(QWidget *placeholder)
{
    placeholder->setAccessibleName(QStringLiteral("Loading"));
    auto *effect = new QGraphicsOpacityEffect(placeholder);
    placeholder->setGraphicsEffect(effect);
    if (assetControlReducedMotion()) {
        effect->setOpacity(0.8);
        return;
    }
    auto *breath = new QVariantAnimation(effect);
    breath->setDuration(1800);
    breath->setKeyValueAt(0, 0.45);
    breath->setKeyValueAt(0.5, 1.0);
    breath->setKeyValueAt(1, 0.45);
    breath->setLoopCount(-1);
    QObject::connect(breath, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    breath->start();
}

void assetControlFadeIn(QWidget *widget, int milliseconds)
{
    if (assetControlReducedMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *fade = new QVariantAnimation(widget);
    fade->setDuration(milliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    // Done, the widget paints without the effect again (after the signal:
    // the effect goes with it).
    QObject::connect(
        fade, &QVariantAnimation::finished, widget,
        [widget] { widget->setGraphicsEffect(nullptr); }, Qt::QueuedConnection);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
