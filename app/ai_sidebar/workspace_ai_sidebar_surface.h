#pragma once

#include "app/ai_sidebar/ai_sidebar_layout.h"
#include "app/widgets/cv_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class AiSidebarResizeHandle;
class CVFrost;

// What the shell decides for one window's AI sidebar.
struct WorkspaceAiSidebarInputs
{
    // The sidebar is open in this window.
    bool open = false;
    // This window holds the sidebar's slot (the panel stays built in it
    // while hidden).
    bool hostsSidebar = false;
    AiSidebarMode mode = AiSidebarMode::overlay;
    qreal width = AiSidebarPreferences::kDefaultWidth;
    bool reviewExpanded = false;
    CVTheme theme = CVTheme::light;

    bool operator==(const WorkspaceAiSidebarInputs &) const = default;
};

// Lays a window's content out beside or under the AI sidebar at its right
// edge (AiSidebarLayout): pushing narrows the content, overlay floats the
// panel over it. The panel's left edge is a grip that resizes it; a hidden
// panel stays in its slot, unpainted and unfocusable, with its page loaded.
class WorkspaceAiSidebarSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 200;
    static constexpr int kGripWidth = 8;
    static constexpr qreal kStep = 24;
    static constexpr int kGripFadeMs = 120;

    // Takes `content` (the window's panes) over.
    explicit WorkspaceAiSidebarSurface(QWidget *content, QWidget *parent = nullptr);

    void setInputs(const WorkspaceAiSidebarInputs &inputs);
    const WorkspaceAiSidebarInputs &inputs() const { return m_inputs; }
    // Takes the panel into this window's slot (from wherever it was); null
    // leaves the slot empty.
    void setSidebar(QWidget *panel);
    QWidget *sidebar() const { return m_panel; }

    // The geometry at the current width, and the width in use.
    AiSidebarGeometry sidebarGeometry() const;
    qreal currentWidth() const { return m_width; }
    bool dragging() const { return m_dragging; }
    QWidget *content() const { return m_content; }
    QWidget *panelBox() const { return m_box; }
    // The frosted layer under the panel's colour (it frosts only in glass).
    CVFrost *frost() const { return m_frost; }
    QWidget *resizeHandle() const;

    std::function<void(qreal width)> onWidthChanged;
    std::function<void(qreal width)> onWidthCommitted;
    std::function<void()> onWidthReset;

    // Resizing, as the grip reports it (global x of the pointer).
    void _dragStarted();
    void _resizeToGlobalX(qreal globalX);
    void _dragEnded();
    void _step(qreal delta);
    void _reset();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(bool animate);
    void placeContent(qreal reserved);

    WorkspaceAiSidebarInputs m_inputs;
    QPointer<QWidget> m_content;
    QWidget *m_shadow = nullptr;
    QWidget *m_box = nullptr;
    CVFrost *m_frost = nullptr;
    QWidget *m_tint = nullptr;
    AiSidebarResizeHandle *m_grip = nullptr;
    QPointer<QWidget> m_panel;
    QVariantAnimation *m_animation = nullptr;
    qreal m_width = AiSidebarPreferences::kDefaultWidth;
    qreal m_reserved = 0;
    bool m_dragging = false;
};
