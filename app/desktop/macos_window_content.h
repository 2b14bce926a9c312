#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class ChromeScope;
class ChromeScopeDependency;
class MacosDragRegion;

// Marks a subtree that is not at the top of a window (a native tab's content
// below the workspace header): screens inside see inactive metrics, their
// regions reach no chrome, and their header bars are ordinary ones.
class MacosWindowContent : public QWidget
{
    Q_OBJECT
public:
    explicit MacosWindowContent(QWidget *child, QWidget *parent = nullptr);
    ~MacosWindowContent() override;

    QWidget *child() const { return m_child; }

protected:
    bool event(QEvent *event) override;

private:
    void followEnclosing();

    QPointer<QWidget> m_child;
    ChromeScope *m_scope = nullptr;
    std::unique_ptr<ChromeScopeDependency> m_enclosing;
};

// A full-window background (a branded start-up card) whose top drags the
// window: over the child lies a drag region across the band, between the
// window buttons and the trailing inset.
class MacosWindowBackground : public QWidget
{
    Q_OBJECT
public:
    explicit MacosWindowBackground(QWidget *child, QWidget *parent = nullptr);
    ~MacosWindowBackground() override;

    QWidget *child() const { return m_child; }
    MacosDragRegion *dragRegion() const { return m_dragRegion; }

protected:
    bool event(QEvent *event) override;

private:
    void placeDragRegion();

    QPointer<QWidget> m_child;
    MacosDragRegion *m_dragRegion = nullptr;
    std::unique_ptr<ChromeScopeDependency> m_dependency;
};
