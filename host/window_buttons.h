#pragma once

#include <QWidget>

// The minimise, maximise and close buttons a frameless window draws itself,
// at the trailing end of its title band as Linux desktops place them. They
// float over the library's own title bar, which keeps clear of them through
// the trailing inset the chrome reports.
class WindowButtons : public QWidget
{
    Q_OBJECT
public:
    enum class Button { Minimize, Maximize, Close };

    explicit WindowButtons(QWidget *window);

    // The button under `position` (this widget's coordinates), if any.
    std::optional<Button> buttonAt(const QPoint &position) const;
    QRect buttonRect(Button button) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void minimizeClicked();
    void maximizeClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintButton(QPainter &painter, Button button) const;
    void setHovered(std::optional<Button> button);

    std::optional<Button> m_hovered;
    std::optional<Button> m_pressed;
};
