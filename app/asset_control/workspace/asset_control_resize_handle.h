#pragma once

#include <QWidget>

#include <functional>

// A drag handle between two panes of the workspace: a grip bar in the
// border colour, the column-resize cursor, its tooltip after 800 ms. Each
// drag step reports its horizontal movement, the release ends the drag and
// a double click asks for the default width.
class AssetControlResizeHandle : public QWidget
{
public:
    struct Actions
    {
        std::function<void(int dx)> dragged;
        std::function<void()> finished;
        std::function<void()> reset;
    };

    AssetControlResizeHandle(int width, const QString &tooltip, Actions actions,
                             QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Actions m_actions;
    QString m_tooltip;
    int m_lastX = 0;
    bool m_dragging = false;
};
