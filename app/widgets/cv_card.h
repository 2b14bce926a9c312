#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

// A rounded card (radius 14) in the theme's card colour and shadow. With glass
// in force it frosts what lies behind it and draws a hairline border. Only a
// card with a tap action reacts to the pointer and takes keyboard focus.
class CVCard : public QWidget
{
    Q_OBJECT

public:
    explicit CVCard(QWidget *child = nullptr, QWidget *parent = nullptr);

    // The card owns `child` and deletes the one it replaces.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // Around the content, inside the card; 16 on every side by default.
    void setPadding(const QMargins &padding);
    QMargins padding() const { return m_padding; }
    // Around the card; the shadow draws into it. None by default.
    void setMargin(const QMargins &margin);
    QMargins margin() const { return m_margin; }

    // None makes the card inert.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(m_onTap); }
    // The card itself, without the margin.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateMargins();
    void tap();

    QPointer<QWidget> m_child;
    QMargins m_padding {16, 16, 16, 16};
    QMargins m_margin;
    std::function<void()> m_onTap;
    bool m_pressed = false;
    bool m_hovered = false;
};
