/*
 * Turns a widget's position in the tree into theme colours, text styles and box decorations, and
 * paints those decorations. A lookup first finds the theme and whether glass rendering is in
 * force, from the nearest scope or else the app-wide choice. CVTokens::resolve() then reduces that
 * pair to one of three columns and fills the whole token set from it. Token sets are built afresh
 * on each call, so a theme change shows at the next lookup, while the brand colours are read once
 * and kept for the life of the process. The colour arithmetic at the end serves both.
 */
#include "app/widgets/cv.h"

#include "app/branding/brand.h"
#include "app/widgets/cv_backdrop_p.h"

#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kDarkInk = QColor::fromRgba(0xFF1C2733);
// fromRgba() keeps the alpha byte, which the plain QRgb constructor of QColor drops. Here 0x4D is
// 77 of 255, so the line is white at about 30 %.
const QColor kGlassLine = QColor::fromRgba(0x4DFFFFFF);
// Shared by onColour() and linkOnPaperFor(). Both treat a colour at exactly this luminance as not
// bright, so the two agree at the boundary.
const qreal kBrightLuminance = 0.45;
const qreal kCardRadius = 14;

// The one tone per theme of a token: glass, light, dark.
struct Tone
{
    QRgb glass;
    QRgb light;
    QRgb dark;
};

enum class Column { glass, light, dark };

// The glass flag is tested before the theme, so it wins even over the light theme. A glass theme
// without the flag falls through to the dark column.
Column columnFor(CVTheme theme, bool glass)
{
    if (glass)
        return Column::glass;
    return theme == CVTheme::light ? Column::light : Column::dark;
}

QColor pick(Column column, Tone tone)
{
    switch (column) {
    case Column::glass:
        return QColor::fromRgba(tone.glass);
    case Column::light:
        return QColor::fromRgba(tone.light);
    case Column::dark:
        // Dark leaves the switch for the final return, which gives the function a value on every
        // path.
        break;
    }
    return QColor::fromRgba(tone.dark);
}

// Undoes the sRGB transfer curve for one channel in 0 to 1, since luminance may only be summed
// from linear light. A channel of 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.21.
qreal linearised(qreal channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

QFont CVTextStyle::font(const QFont &base) const
{
    QFont font = base;
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    // A spacing of 0 leaves whatever spacing the base font carries. The line height is not applied
    // here, as QFont has no such property; lineExtent() reports it.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QLabel *CVTextStyle::label(const QString &text, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    // Titles and names come from pages and the platform: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font());
    QPalette palette = label->palette();
    // Without a colour group, setColor() sets active, inactive and disabled alike, so a disabled
    // label keeps this colour too.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLinearGradient CVGradient::across(const QRectF &rect) const
{
    // The gradient is in the coordinates of this rectangle, so the brush fits only a shape drawn
    // in the same place.
    QLinearGradient linear(rect.topLeft(), rect.topRight());
    linear.setColorAt(0, begin);
    linear.setColorAt(1, end);
    return linear;
}

void CVDecoration::paint(QPainter &painter, const QRectF &rect) const
{
    // The render hint, pen, brush and clip changed below are undone by the matching restore(), so
    // the caller's painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadow)
        detail::paintBoxShadow(painter, rect, radius, *shadow);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    // The gradient wins when both are set. With neither, only the shadow and the borders are
    // drawn.
    if (gradient)
        painter.fillPath(shape, gradient->across(rect));
    else if (fill)
        painter.fillPath(shape, *fill);
    if (border && borderWidth > 0) {
        // A pen stroke is centred on its path, so the path moves in by half the width to keep the
        // line inside the box. With width 2 and radius 14, the path is inset by 1 and its radius
        // becomes 13, which keeps the outer edge on the box's own corner.
        const qreal inset = borderWidth / 2;
        painter.setPen(QPen(*border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inner = std::max<qreal>(0, radius - inset);
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), inner, inner);
    }
    if (bottomBorder && bottomBorderWidth > 0) {
        // The line is a plain rectangle, so it is clipped to the rounded shape or it would stick
        // out at the bottom corners. Intersecting preserves a clip the caller had set.
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(
            QRectF(rect.left(), rect.bottom() - bottomBorderWidth, rect.width(), bottomBorderWidth),
            *bottomBorder);
    }
    painter.restore();
}

QPalette CVMaterialTheme::palette() const
{
    QPalette palette;
    const QColor disabledText = CV::withAlpha(onSurface, 0.38);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::PlaceholderText, CV::withAlpha(onSurface, 0.6));
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::BrightText, error);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::LinkVisited, secondary);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, onSurface);
    palette.setColor(QPalette::Mid, divider);
    palette.setColor(QPalette::Midlight, divider);
    palette.setColor(QPalette::Dark, divider);
    palette.setColor(QPalette::Light, surface);
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 90 : 40));
    // Must come after the assignments above: those set every colour group, and would overwrite the
    // disabled text colours if they ran later.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

CVTokens CVTokens::resolve(CVTheme theme, bool glass)
{
    const Column column = columnFor(theme, glass);
    CVTokens tokens;
    // Each triple is in the order glass, light, dark, as 0xAARRGGBB. A swapped pair still compiles
    // and shows only as wrong colours in two themes.
    tokens.ink = pick(column, {0xFFFFFFFF, 0xFF1C2733, 0xFFF2F5F7});
    tokens.muted = pick(column, {0xCCFFFFFF, 0xFF6B7885, 0xFFA9B4BE});
    tokens.border = pick(column, {0x4DFFFFFF, 0xFFD5DCE2, 0xFF626567});
    // The glass value is fully transparent, so filling with it leaves what lies behind the widget
    // visible.
    tokens.surface = pick(column, {0x00000000, 0xFFF4F6F8, 0xFF232323});
    tokens.field = pick(column, {0x26FFFFFF, 0xFFF4F6F8, 0xFF2B2B2B});
    tokens.cardColour = pick(column, {0x26FFFFFF, 0xFFFFFFFF, 0xFF343434});
    tokens.accent = column == Column::glass ? kWhite : CV::brandAccent();
    // Outside glass this is the solid brand colour, while the header decoration below uses the
    // gradient that starts from it.
    tokens.headerColour = column == Column::glass ? CV::withAlpha(CV::brand(), 0.45) : CV::brand();

    if (column == Column::glass) {
        tokens.headerDecoration.fill = tokens.headerColour;
        tokens.headerDecoration.bottomBorder = kGlassLine;
        tokens.headerDecoration.bottomBorderWidth = 1;
    } else {
        tokens.headerDecoration.gradient = CV::gradient();
    }

    // The radius is set in every column but the shadow only outside glass. There this decoration
    // has no fill, border or shadow, and paints nothing.
    tokens.cardShadow.radius = kCardRadius;
    if (column != Column::glass) {
        const qreal alpha = column == Column::light ? 0.06 : 0.35;
        tokens.cardShadow.shadow = CVBoxShadow {CV::withAlpha(Qt::black, alpha), {0, 3}, 12, 0};
    }

    // The styles copy the muted and ink colours, so they have to be built after those are picked.
    tokens.small = {13, 1.3, 400, tokens.muted, 0};
    tokens.body = {15, 1.35, 400, tokens.ink, 0};
    tokens.heading = {16, 1.0, 600, tokens.ink, 0};
    return tokens;
}

CVTheme CV::of(const QWidget *context)
{
    if (const CVThemeScope *scope = CVThemeScope::of(context))
        return scope->theme();
    return chosenTheme();
}

bool CV::glassIsRenderable(const QWidget *context)
{
    if (const CVThemeScope *scope = CVThemeScope::of(context))
        return scope->glass();
    // Reached only without a scope, where of() gives the app-wide choice. A scope's own flag is
    // final and is not checked against the wallpaper.
    return of(context) == CVTheme::glass && platformWallpaper().value().has_value();
}

bool CV::glassBlurEnabled(const QWidget *context)
{
    const CVThemeScope *scope = CVThemeScope::of(context);
    return scope ? scope->blur() : true;
}

CVTokens CV::tokens(const QWidget *context)
{
    // Every accessor below resolves the full set to return one member; code that needs several
    // values can call this once and keep the result.
    return CVTokens::resolve(of(context), glassIsRenderable(context));
}

QColor CV::ink(const QWidget *context)
{
    return tokens(context).ink;
}

QColor CV::muted(const QWidget *context)
{
    return tokens(context).muted;
}

QColor CV::border(const QWidget *context)
{
    return tokens(context).border;
}

QColor CV::surface(const QWidget *context)
{
    return tokens(context).surface;
}

QColor CV::field(const QWidget *context)
{
    return tokens(context).field;
}

QColor CV::cardColour(const QWidget *context)
{
    return tokens(context).cardColour;
}

QColor CV::accent(const QWidget *context)
{
    return tokens(context).accent;
}

QColor CV::headerColour(const QWidget *context)
{
    return tokens(context).headerColour;
}

CVDecoration CV::headerDecoration(const QWidget *context)
{
    return tokens(context).headerDecoration;
}

CVDecoration CV::cardShadow(const QWidget *context)
{
    return tokens(context).cardShadow;
}

CVTextStyle CV::small(const QWidget *context)
{
    return tokens(context).small;
}

CVTextStyle CV::body(const QWidget *context)
{
    return tokens(context).body;
}

CVTextStyle CV::heading(const QWidget *context)
{
    return tokens(context).heading;
}

QColor CV::onColour(const QColor &colour)
{
    return relativeLuminance(colour) > kBrightLuminance ? kDarkInk : kWhite;
}

CVMaterialTheme CV::materialTheme(CVTheme theme, bool glass)
{
    const CVTokens tokens = CVTokens::resolve(theme, glass);
    CVMaterialTheme material;
    // Glass counts as dark here, whether or not glass rendering is in force.
    material.dark = theme != CVTheme::light;
    material.primary = brand();
    material.secondary = brand();
    material.onPrimary = kWhite;
    material.onSecondary = kWhite;
    material.error = QColor::fromRgba(0xFFC0392B);
    material.onError = kWhite;
    // The names cross over: the material surface is the card colour, while the token called
    // surface becomes the background. With glass set, the first is translucent and the second
    // fully transparent.
    material.surface = tokens.cardColour;
    material.onSurface = tokens.ink;
    material.background = tokens.surface;
    material.divider = tokens.border;
    material.cursor = brand();
    return material;
}

QColor CV::brand()
{
    // Read on the first call and then fixed, so the brand has to be settled before anything asks
    // for a colour. brandLight() and linkOnPaper() freeze their derived values in the same way.
    static const QColor colour = Brand::current().primary;
    return colour;
}

QColor CV::brandAccent()
{
    static const QColor colour = Brand::current().accent;
    return colour;
}

QColor CV::brandLight()
{
    static const QColor colour = mix(brand(), kWhite, 0.22);
    return colour;
}

CVGradient CV::gradient()
{
    return {brand(), brandLight()};
}

QColor CV::linkOnPaper()
{
    static const QColor colour = linkOnPaperFor(brandAccent());
    return colour;
}

// The weights add up to 1, so black gives 0 and white 1; alpha plays no part. Pure green gives
// 0.7152 and gets dark ink from onColour(), pure red 0.2126 and gets white.
qreal CV::relativeLuminance(const QColor &colour)
{
    return 0.2126 * linearised(colour.redF()) + 0.7152 * linearised(colour.greenF())
        + 0.0722 * linearised(colour.blueF());
}

double CV::textScale(const QFont &font)
{
    // QFontInfo reports pixels even for a font set in points, where QFont::pixelSize() would be
    // -1. A 21 px font gives 1.5.
    return QFontInfo(font).pixelSize() / 14.0;
}

QString CV::literalLabel(QString text)
{
    // "R&D" becomes "R&&D", which Qt draws as one ampersand. Apply it once per text, since a
    // second pass doubles the markers again.
    return text.replace(u'&', QStringLiteral("&&"));
}

double CV::layoutScale(const QFont &font)
{
    return std::max(1.0, textScale(font));
}

QColor CV::withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor CV::faded(QColor colour, qreal opacity)
{
    // A colour at alpha 0.3 faded by 0.5 ends at 0.15, where withAlpha() would set it to 0.5.
    colour.setAlphaF(colour.alphaF() * float(opacity));
    return colour;
}

QColor CV::mix(const QColor &colour, const QColor &target, qreal amount)
{
    // A channel at 0.2 moved 0.22 towards white becomes 0.2 + 0.8 * 0.22 = 0.376. The amount is
    // not clamped, and the alpha stays that of the first colour.
    const auto channel = [amount](float from, float to) { return from + (to - from) * amount; };
    return QColor::fromRgbF(channel(colour.redF(), target.redF()),
                            channel(colour.greenF(), target.greenF()),
                            channel(colour.blueF(), target.blueF()), colour.alphaF());
}

QColor CV::linkOnPaperFor(const QColor &accent)
{
    if (relativeLuminance(accent) <= kBrightLuminance)
        return accent;
    // Leaves 55 % of each channel. Even white, at 0.55 per channel, drops to a luminance of about
    // 0.26, so the result always falls below the bright threshold.
    return mix(accent, Qt::black, 0.45);
}
