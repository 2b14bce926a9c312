#pragma once

#include <QPointer>
#include <QWidget>

// The plain glass surface that map-side content sits on: the child on a
// dark glass surface of the given corner radius, in the glass theme.
// Frameless, the surface draws nothing around the child: how content shows
// inside a floating panel whose frame is drawn already.
class MapPanel : public QWidget
{
    Q_OBJECT

public:
    // The panel takes `child` (which may come later, see setChild).
    explicit MapPanel(QWidget *child = nullptr, qreal radius = 16, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    qreal radius() const { return m_radius; }
    bool frameless() const { return m_frameless; }
    // A new look is a new surface around the same child.
    void setFrameless(bool frameless);
    void setRadius(qreal radius);

protected:
    void setChild(QWidget *child);
    // Content with a title row of its own hides it inside a frame.
    virtual void framelessChanged() { }

private:
    void wrap();

    QPointer<QWidget> m_child;
    QWidget *m_themed = nullptr;
    QWidget *m_surface = nullptr;
    qreal m_radius = 16;
    bool m_frameless = false;
};
