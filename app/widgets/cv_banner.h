#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A full-width notice in a tone colour: icon and wrapped text, on a light
// tint of the tone (or, in glass, on a dark veil with white text), frosted.
class CVBanner : public QWidget
{
    Q_OBJECT

public:
    // `icon` is a Material Icons ligature name; none when empty.
    CVBanner(const QString &text, const QColor &colour, const QString &icon = {},
             QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }

    // The colours in force, as painted.
    QColor backgroundColour() const;
    QColor foregroundColour() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
    QString m_icon;
};
