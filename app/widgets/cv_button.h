#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// What a button shows, for lists that paint many buttons without a widget
// each.
struct CVButtonLook
{
    QString label;
    QString iconName;
    std::optional<QColor> colour;
    bool quiet = false;
    bool enabled = true;
    bool down = false;
    bool hovered = false;
    bool focused = false;
    // The label's colour over a fill the button cannot see through: a
    // translucent one over a coloured page.
    std::optional<QColor> labelColour;
};

// A CVButton's size hint and painting, for `look` in `font`, its colours
// taken from the theme at `context`.
QSize cvButtonSizeHint(const QFont &font, const CVButtonLook &look);
void paintCVButton(QPainter &painter, const QRect &rect, const QFont &font, const QWidget *context,
                   const CVButtonLook &look);

// The theme's full-width primary button: brand accent by default, with a
// readable label, radius 12. A button without an action is disabled and shows
// the theme's disabled colours.
class CVButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CVButton(const QString &label = {}, std::function<void()> onPressed = {},
                      QWidget *parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString &label);

    // None disables the button.
    void setOnPressed(std::function<void()> onPressed);
    // The background; the brand accent when none.
    void setColour(std::optional<QColor> colour);
    std::optional<QColor> colour() const { return m_colour; }
    // The label's colour while enabled; none follows the fill's brightness
    // (the theme's ink over a translucent fill).
    void setLabelColour(std::optional<QColor> colour);
    // A Material Icons ligature name ("login"), shown before the label.
    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }
    // The secondary look for the many actions of a list: smaller, no fill,
    // a thin outline and a label in the link colour.
    void setQuiet(bool quiet);
    bool isQuiet() const { return m_quiet; }

    // The colours in force, as painted.
    QColor backgroundColour() const;
    QColor foregroundColour() const;

    CVButtonLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onPressed;
    std::optional<QColor> m_colour;
    std::optional<QColor> m_labelColour;
    QString m_iconName;
    bool m_quiet = false;
};
