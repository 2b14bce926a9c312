/*
 * Sizes and paints buttons from a CVButtonLook, a plain snapshot of label, colours and state, so a
 * list can draw a button with no widget behind it. CVButton fills such a snapshot from its own
 * state and hands it to the same functions for its size hint, colours and painting, which keeps
 * both kinds alike. Theme colours are looked up at the context widget.
 */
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

// Measuring and painting both take the font from here, so that the size hint matches the drawn
// label.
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
    // Makes Qt repaint on enter and leave, so that the hovered state look() takes from
    // underMouse() becomes visible.
    setAttribute(Qt::WA_Hover);
    // Reads m_onPressed at the time of the click, so this one connection also serves actions set
    // later.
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
    // Overrides any earlier setEnabled call: the button is enabled with an action and disabled
    // without one.
    setEnabled(bool(m_onPressed));
    setCursor(m_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CVButton::setColour(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    // Colours do not enter the size hint, so a repaint is enough; label, icon and quiet look also
    // need updateGeometry.
    update();
}

void CVButton::setLabelColour(std::optional<QColor> colour)
{
    m_labelColour = std::move(colour);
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

namespace {

QColor backgroundOf(const QWidget *context, const CVButtonLook &look)
{
    // Comes before the enabled test, so a disabled quiet button has no fill either.
    if (look.quiet)
        return Qt::transparent;
    if (look.enabled)
        return look.colour.value_or(CV::brandAccent());
    switch (lookOf(context)) {
    case Look::glass:
        return QColor(0, 0, 0, qRound(0.28 * 255));
    case Look::light:
        return QColor::fromRgba(0xFFCBD3DA);
    case Look::dark:
        break;
    }
    return QColor::fromRgba(0xFF3C3C3C);
}

QColor foregroundOf(const QWidget *context, const CVButtonLook &look)
{
    // Tested before labelColour, which an enabled quiet button therefore ignores: its label is
    // derived from the button's own colour.
    if (look.enabled && look.quiet)
        return CV::of(context) == CVTheme::light
            ? CV::linkOnPaperFor(look.colour.value_or(CV::brandAccent()))
            : CV::mix(look.colour.value_or(CV::brandAccent()), Qt::white, 0.45);
    if (look.enabled && look.labelColour)
        return *look.labelColour;
    if (look.enabled) {
        // A translucent fill lets the page show through, so its own brightness says little about
        // contrast and the theme's ink is used.
        const QColor background = backgroundOf(context, look);
        return background.alpha() < 255 ? CV::ink(context) : CV::onColour(background);
    }
    switch (lookOf(context)) {
    case Look::glass:
        return QColor(255, 255, 255, qRound(0.5 * 255));
    case Look::light: {
        // The toolkit's disabled foreground: the surface's ink at 38 %.
        QColor ink = CV::ink(context);
        ink.setAlphaF(0.38f);
        return ink;
    }
    case Look::dark:
        break;
    }
    return QColor::fromRgba(0xFF7C858E);
}

} // namespace

QSize cvButtonSizeHint(const QFont &font, const CVButtonLook &look)
{
    const Metrics &m = look.quiet ? kQuiet : kFull;
    const QFontMetrics metrics(labelFont(font, m.labelSize));
    int content = metrics.horizontalAdvance(look.label);
    if (!look.iconName.isEmpty())
        content += int(m.iconSize) + m.iconGap;
    // The taller of text and icon decides: a full button is at least 20 + 34 = 54 high, a quiet
    // one 18 + 14 = 32.
    const int height = std::max(metrics.height(), int(m.iconSize)) + 2 * m.verticalPadding;
    return {content + 2 * m.horizontalPadding, height};
}

void paintCVButton(QPainter &painter, const QRect &rect, const QFont &base, const QWidget *context,
                   const CVButtonLook &look)
{
    const Metrics &m = look.quiet ? kQuiet : kFull;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards puts the one-pixel outline of the quiet look on pixel centres and
    // within `rect`.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), m.radius, m.radius);
    painter.fillPath(shape, backgroundOf(context, look));

    const QColor foreground = foregroundOf(context, look);
    if (look.quiet) {
        QColor outline = foreground;
        outline.setAlphaF(0.45f);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
    }
    if (look.enabled && (look.down || look.hovered || look.focused)) {
        QColor state = foreground;
        // Pressed wins; hover and focus share one strength and do not add up.
        state.setAlphaF(look.down ? 0.12f : 0.08f);
        painter.fillPath(shape, state);
    }

    // The label shrinks to fit rather than being cut off.
    const int iconWidth = look.iconName.isEmpty() ? 0 : int(m.iconSize) + m.iconGap;
    const int available = std::max(0, rect.width() - 2 * m.horizontalPadding - iconWidth);
    qreal labelSize = m.labelSize;
    QFont font = labelFont(base, labelSize);
    int textWidth = QFontMetrics(font).horizontalAdvance(look.label);
    if (textWidth > available && textWidth > 0) {
        // Scales by the ratio of room to text: 16 with 100 available and 128 needed gives 12.5.
        // With 200 needed the result of 8 is raised to 9, and the width is then capped at 100 so
        // that icon and label stay centred between the paddings.
        labelSize = std::max(kSmallestLabelSize, m.labelSize * available / textWidth);
        font = labelFont(base, labelSize);
        textWidth = std::min(available, QFontMetrics(font).horizontalAdvance(look.label));
    }
    const int contentWidth = iconWidth + textWidth;
    qreal x = rect.x() + (rect.width() - contentWidth) / 2.0;
    if (!look.iconName.isEmpty()) {
        const QRectF iconRect(x, rect.y() + (rect.height() - m.iconSize) / 2, m.iconSize,
                              m.iconSize);
        paintCVIcon(painter, iconRect, look.iconName, foreground, m.iconSize);
        x += iconWidth;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, rect.y(), textWidth, rect.height()), Qt::AlignCenter, look.label);
    painter.restore();
}

CVButtonLook CVButton::look() const
{
    // Positional, in the field order of CVButtonLook; swapped booleans would still compile.
    return {text(),   m_iconName,   m_colour,   m_quiet,      isEnabled(),
            isDown(), underMouse(), hasFocus(), m_labelColour};
}

QColor CVButton::backgroundColour() const
{
    return backgroundOf(this, look());
}

QColor CVButton::foregroundColour() const
{
    return foregroundOf(this, look());
}

QSize CVButton::sizeHint() const
{
    return cvButtonSizeHint(font(), look());
}

QSize CVButton::minimumSizeHint() const
{
    // The label can shrink, so only the padding is demanded in width, 48 or 28 pixels; the height
    // is kept whole.
    return {2 * (m_quiet ? kQuiet : kFull).horizontalPadding, sizeHint().height()};
}

void CVButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCVButton(painter, rect(), font(), this, look());
}
