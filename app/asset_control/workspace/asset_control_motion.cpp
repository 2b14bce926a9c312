/*
 * Provides a turning refresh button, a breathing placeholder and a veil that fades off a new view,
 * each driven by a QVariantAnimation. Every one asks assetControlReducedMotion() at the moment it
 * is started, so a later change of that setting does not touch a motion already under way. Qt
 * ownership ends them: the pulse goes with its effect, and the veil deletes itself once clear.
 */
#include "app/asset_control/workspace/asset_control_motion.h"

#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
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
    // A loop count of -1 repeats the turn until stop() is called.
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AssetControlSpinButton::setSpinning(bool spinning)
{
    // Reduced motion turns a request to spin into a stop, so a turn already running ends at the
    // next call. A call that changes nothing returns early.
    const bool turn = spinning && !assetControlReducedMotion();
    if (turn == this->spinning())
        return;
    if (turn) {
        m_turn.start();
        return;
    }
    m_turn.stop();
    // stop() sends no further value, so without this repaint the icon would stay at its last
    // angle.
    update();
}

void AssetControlSpinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Rotation works about the origin, so the centre is moved there and back again. Halfway
    // through a turn, at 450 ms, the icon stands at 180 degrees.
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
    // The placeholder owns the effect and can hold only one: setting another deletes this one, and
    // the animation with it as its child.
    auto *effect = new QGraphicsOpacityEffect(placeholder);
    placeholder->setGraphicsEffect(effect);
    if (assetControlReducedMotion()) {
        effect->setOpacity(0.8);
        return;
    }
    auto *breath = new QVariantAnimation(effect);
    breath->setDuration(1800);
    // Equal values at both ends keep the loop free of a jump: 0.45 at the start, 1.0 after 900 ms,
    // 0.45 again at 1800 ms.
    breath->setKeyValueAt(0, 0.45);
    breath->setKeyValueAt(0.5, 1.0);
    breath->setKeyValueAt(1, 0.45);
    breath->setLoopCount(-1);
    QObject::connect(breath, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    breath->start();
}

namespace {

// A veil in the surface colour over a new view that clears away: the view
// seems to fade in while it paints as it always does (an opacity effect
// would render it, scroll areas and all, into a pixmap).
class FadeVeil : public QWidget
{
public:
    FadeVeil(QWidget *over, int milliseconds)
        : QWidget(over)
        , m_colour(CV::cardColour(over))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->rect());
        // The veil is in no layout, so it follows the size of the covered widget through its
        // resize events.
        over->installEventFilter(this);
        m_fade.setDuration(milliseconds);
        m_fade.setStartValue(1.0);
        m_fade.setEndValue(0.0);
        m_fade.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // Raising puts the veil above the children that exist now, and show() is needed because a
        // child added to a visible widget starts hidden.
        raise();
        show();
        m_fade.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget *>(watched)->rect());
        // The filter only watches; the event still reaches the widget.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor veil = m_colour;
        veil.setAlphaF(float(m_fade.currentValue().toReal()));
        painter.fillRect(rect(), veil);
    }

private:
    QColor m_colour;
    QVariantAnimation m_fade;
};

} // namespace

void assetControlFadeIn(QWidget *widget, int milliseconds)
{
    if (assetControlReducedMotion())
        return;
    // The veil belongs to the widget, so it goes with it if the widget is deleted before the fade
    // ends.
    new FadeVeil(widget, milliseconds);
}
