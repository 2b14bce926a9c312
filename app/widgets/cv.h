#pragma once

#include "app/widgets/cv_theme.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QPointF>
#include <QRectF>

#include <optional>

class QLabel;
class QPainter;
class QWidget;

// A text style of the theme. Sizes are logical pixels; `lineHeight` is a
// multiple of the size.
struct CVTextStyle
{
    qreal size = 15;
    qreal lineHeight = 1.0;
    int weight = 400;
    QColor colour;
    qreal letterSpacing = 0;

    // `base` (the application font unless given) at this size and weight.
    QFont font(const QFont &base = QFont()) const;
    // One line of this style, in logical pixels.
    qreal lineExtent() const { return size * lineHeight; }
    // A word-wrapped label of `text` in this style.
    QLabel *label(const QString &text, QWidget *parent = nullptr) const;
};

// A left-to-right linear gradient between two colours.
struct CVGradient
{
    QColor begin;
    QColor end;

    QLinearGradient across(const QRectF &rect) const;
};

struct CVBoxShadow
{
    QColor colour;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
};

// How a box is drawn: fill or gradient, rounded corners, borders and shadow.
struct CVDecoration
{
    qreal radius = 0;
    std::optional<QColor> fill;
    std::optional<CVGradient> gradient;
    // A line along the bottom edge, inside the box.
    std::optional<QColor> bottomBorder;
    qreal bottomBorderWidth = 0;
    // A line on every side, inside the box.
    std::optional<QColor> border;
    qreal borderWidth = 0;
    std::optional<CVBoxShadow> shadow;

    // Paints the shadow (outside `rect`, clipped by the painter), the fill
    // and the borders. `rect` is the box itself.
    void paint(QPainter &painter, const QRectF &rect) const;
};

// The toolkit-level theme for a CVTheme: the colour scheme Qt's own widgets
// (inputs, menus, scroll bars) draw with below a theme host.
struct CVMaterialTheme
{
    bool dark = false;
    QColor primary;
    QColor secondary;
    QColor onPrimary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor divider;
    QColor cursor;

    QPalette palette() const;
};

// Every token for one (theme, glass) pair: plain values, testable without
// widgets. `glass` means glass rendering is in force; a glass theme without it
// takes the dark values.
struct CVTokens
{
    QColor ink;
    QColor muted;
    QColor border;
    QColor surface;
    QColor field;
    QColor cardColour;
    QColor accent;
    QColor headerColour;
    CVDecoration headerDecoration;
    CVDecoration cardShadow;
    CVTextStyle small;
    CVTextStyle body;
    CVTextStyle heading;

    static CVTokens resolve(CVTheme theme, bool glass);
};

// The app-wide theme tokens. Screens never hard-code theme colours: they ask
// these functions with their own position in the widget tree (`context`),
// which finds the nearest CVThemeScope.
class CV
{
public:
    CV() = delete;

    // The theme in force: the nearest scope's, else the platform's brightness.
    static CVTheme of(const QWidget *context);
    // Whether glass rendering is in force: the nearest scope's flag, else a
    // glass choice with a wallpaper file present.
    static bool glassIsRenderable(const QWidget *context);
    // Whether frosted surfaces may blur here; yes without a scope.
    static bool glassBlurEnabled(const QWidget *context);
    static CVTokens tokens(const QWidget *context);

    static QColor ink(const QWidget *context);
    static QColor muted(const QWidget *context);
    static QColor border(const QWidget *context);
    static QColor surface(const QWidget *context);
    static QColor field(const QWidget *context);
    static QColor cardColour(const QWidget *context);
    static QColor accent(const QWidget *context);
    static QColor headerColour(const QWidget *context);
    static CVDecoration headerDecoration(const QWidget *context);
    static CVDecoration cardShadow(const QWidget *context);
    static CVTextStyle small(const QWidget *context);
    static CVTextStyle body(const QWidget *context);
    static CVTextStyle heading(const QWidget *context);

    // How much larger than the 14 px body text `font` is drawn: the factor
    // that layouts sized for 14 px text follow.
    static double textScale(const QFont &font);
    // textScale(), never below 1: a layout grows with larger text and keeps
    // its size with smaller.
    static double layoutScale(const QFont &font);
    // `text` as a button or menu shows it: "&" is no shortcut marker.
    static QString literalLabel(QString text);
    // A readable foreground on `colour`: dark ink on bright colours, else white.
    static QColor onColour(const QColor &colour);
    static CVMaterialTheme materialTheme(CVTheme theme, bool glass = false);

    // Brand-derived constants of this build, computed once.
    static QColor brand();
    static QColor brandAccent();
    // The brand colour 22 % towards white.
    static QColor brandLight();
    // brand() on the left to brandLight() on the right.
    static CVGradient gradient();
    // The brand colour for links, logos and spinners on light backgrounds.
    static QColor linkOnPaper();

    // The pieces the constants are made of, for any colour.
    static qreal relativeLuminance(const QColor &colour);
    // `colour` at `opacity` (0 to 1), whatever its own alpha was.
    static QColor withAlpha(QColor colour, qreal opacity);
    // `colour` with its own alpha multiplied by `opacity`.
    static QColor faded(QColor colour, qreal opacity);
    // Each channel moved `amount` of the way towards `target`'s.
    static QColor mix(const QColor &colour, const QColor &target, qreal amount);
    static QColor linkOnPaperFor(const QColor &accent);
};
