#include "app/widgets/cv_button.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The sizes of the full look and of the quiet one.
struct Metrics
{
    qreal radius;
    int verticalPadding;
    int horizontalPadding;
    qreal iconSize;
    int iconGap;
    qreal labelSize;
};
constexpr Metrics kFull {12, 17, 24, 20, 8, 16};
constexpr Metrics kQuiet {10, 7, 14, 18, 6, 14};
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

void CVButton::setQuiet(bool quiet)
{
    m_quiet = quiet;
    updateGeometry();
    update();
}

QColor CVButton::backgroundColour() const
{
    if (m_quiet)
        return Qt::transparent;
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
    if (isEnabled() && m_quiet)
        return CV::of(this) == CVTheme::light
            ? CV::linkOnPaperFor(m_colour.value_or(CV::brandAccent()))
            : CV::mix(m_colour.value_or(CV::brandAccent()), Qt::white, 0.45);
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
    const Metrics &m = m_quiet ? kQuiet : kFull;
    const QFontMetrics metrics(labelFont(font(), m.labelSize));
    int content = metrics.horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        content += int(m.iconSize) + m.iconGap;
    const int height = std::max(metrics.height(), int(m.iconSize)) + 2 * m.verticalPadding;
    return {content + 2 * m.horizontalPadding, height};
}

QSize CVButton::minimumSizeHint() const
{
    return {2 * (m_quiet ? kQuiet : kFull).horizontalPadding, sizeHint().height()};
}

void CVButton::paintEvent(QPaintEvent *)
{
    const Metrics &m = m_quiet ? kQuiet : kFull;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m.radius, m.radius);
    painter.fillPath(shape, backgroundColour());

    const QColor foreground = foregroundColour();
    if (m_quiet) {
        QColor outline = foreground;
        outline.setAlphaF(0.45f);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
    }
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        QColor state = foreground;
        state.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.fillPath(shape, state);
    }

    // The label shrinks to fit rather than being cut off.
    const int iconWidth = m_iconName.isEmpty() ? 0 : int(m.iconSize) + m.iconGap;
    const int available = std::max(0, width() - 2 * m.horizontalPadding - iconWidth);
    qreal labelSize = m.labelSize;
    QFont font = labelFont(this->font(), labelSize);
    int textWidth = QFontMetrics(font).horizontalAdvance(text());
    if (textWidth > available && textWidth > 0) {
        labelSize = std::max(kSmallestLabelSize, m.labelSize * available / textWidth);
        font = labelFont(this->font(), labelSize);
        textWidth = std::min(available, QFontMetrics(font).horizontalAdvance(text()));
    }
    const int contentWidth = iconWidth + textWidth;
    qreal x = (width() - contentWidth) / 2.0;
    if (!m_iconName.isEmpty()) {
        const QRectF iconRect(x, (height() - m.iconSize) / 2, m.iconSize, m.iconSize);
        paintCVIcon(painter, iconRect, m_iconName, foreground, m.iconSize);
        x += iconWidth;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignCenter, text());
}
