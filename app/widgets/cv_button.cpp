#include "app/widgets/cv_button.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const qreal kRadius = 12;
const int kVerticalPadding = 17;
const int kHorizontalPadding = 24;
const qreal kIconSize = 20;
const int kIconGap = 8;
const qreal kLabelSize = 16;
const qreal kSmallestLabelSize = 9;

QFont labelFont(const QFont &base, qreal pixelSize)
{
    return CVTextStyle {pixelSize, 1.0, 600, {}, 0.2}.font(base);
}

enum class Look { glass, light, dark };

Look lookOf(const QWidget *widget)
{
    if (CV::glassIsRenderable(widget))
        return Look::glass;
    return CV::of(widget) == CVTheme::light ? Look::light : Look::dark;
}

} // namespace

CVButton::CVButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may delete the button.
        const auto action = m_onPressed;
        if (action)
            action();
    });
    setOnPressed(std::move(onPressed));
}

void CVButton::setLabel(const QString &label)
{
    setText(label);
    updateGeometry();
    update();
}

void CVButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setEnabled(bool(m_onPressed));
    setCursor(m_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CVButton::setColour(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

void CVButton::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

QColor CVButton::backgroundColour() const
{
    if (isEnabled())
        return m_colour.value_or(CV::brandAccent());
    switch (lookOf(this)) {
    case Look::glass:
        return QColor(0, 0, 0, qRound(0.28 * 255));
    case Look::light:
        return QColor::fromRgba(0xFFCBD3DA);
    case Look::dark:
        break;
    }
    return QColor::fromRgba(0xFF3C3C3C);
}

QColor CVButton::foregroundColour() const
{
    if (isEnabled()) {
        const QColor background = backgroundColour();
        return background.alpha() < 255 ? CV::ink(this) : CV::onColour(background);
    }
    switch (lookOf(this)) {
    case Look::glass:
        return QColor(255, 255, 255, qRound(0.5 * 255));
    case Look::light: {
        // The toolkit's disabled foreground: the surface's ink at 38 %.
        QColor ink = CV::ink(this);
        ink.setAlphaF(0.38f);
        return ink;
    }
    case Look::dark:
        break;
    }
    return QColor::fromRgba(0xFF7C858E);
}

QSize CVButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont(font(), kLabelSize));
    int content = metrics.horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        content += int(kIconSize) + kIconGap;
    const int height = std::max(metrics.height(), int(kIconSize)) + 2 * kVerticalPadding;
    return {content + 2 * kHorizontalPadding, height};
}

QSize CVButton::minimumSizeHint() const
{
    return {2 * kHorizontalPadding, sizeHint().height()};
}

void CVButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, backgroundColour());

    const QColor foreground = foregroundColour();
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        QColor state = foreground;
        state.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.fillPath(shape, state);
    }

    // The label shrinks to fit rather than being cut off.
    const int iconWidth = m_iconName.isEmpty() ? 0 : int(kIconSize) + kIconGap;
    const int available = std::max(0, width() - 2 * kHorizontalPadding - iconWidth);
    qreal labelSize = kLabelSize;
    QFont font = labelFont(this->font(), labelSize);
    int textWidth = QFontMetrics(font).horizontalAdvance(text());
    if (textWidth > available && textWidth > 0) {
        labelSize = std::max(kSmallestLabelSize, kLabelSize * available / textWidth);
        font = labelFont(this->font(), labelSize);
        textWidth = std::min(available, QFontMetrics(font).horizontalAdvance(text()));
    }
    const int contentWidth = iconWidth + textWidth;
    qreal x = (width() - contentWidth) / 2.0;
    if (!m_iconName.isEmpty()) {
        const QRectF iconRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize);
        paintCVIcon(painter, iconRect, m_iconName, foreground, kIconSize);
        x += iconWidth;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignCenter, text());
}
