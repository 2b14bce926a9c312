#pragma once

#include "app/widgets/cv_theme.h"

#include <QPointer>
#include <QWidget>

class CVThemeScope;

// Applies the app-wide theme choice to its content: a CVThemeScope for the
// CV tokens, the matching palette for Qt's own widgets, and, when glass is in
// force and no enclosing host paints it yet, the wallpaper behind the content.
// Follows platformTheme() and platformWallpaper(): a theme chosen on the
// platform switches every open host at once. The content is never recreated,
// so its state survives a change of theme or wallpaper.
class CVThemeHost : public QWidget
{
    Q_OBJECT

public:
    // Full-page routes and dialogs paint the wallpaper; sheets, drawers and
    // bars inside a page do not.
    explicit CVThemeHost(QWidget *child = nullptr, bool paintsWallpaper = true,
                         QWidget *parent = nullptr);

    // The host owns `child` and deletes the one it replaces.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    bool paintsWallpaper() const { return m_paintsWallpaper; }
    // Rounds the wallpaper layer, for hosts that are themselves a rounded
    // surface (a dialog).
    void setCornerRadius(qreal radius);
    // Whether this host draws the wallpaper layer right now.
    bool paintingWallpaper() const { return m_paintingWallpaper; }
    CVThemeScope *scope() const { return m_scope; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void followEnclosingScope();

    QPointer<QWidget> m_child;
    bool m_paintsWallpaper;
    bool m_paintingWallpaper = false;
    qreal m_cornerRadius = 0;
    CVThemeScope *m_scope = nullptr;
    QPointer<CVThemeScope> m_enclosing;
    QMetaObject::Connection m_enclosingConnection;
};
