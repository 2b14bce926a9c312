#pragma once

#include "app/navigation/menu/drawer_palette.h"
#include "app/navigation/workspace_sidebar_quick_action.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

class CVIconButton;
class QLabel;
class QLineEdit;

// The menu's search field: a search glyph, one line of text and, while
// there is text, a button that clears it. Its fill and outline follow the
// focus.
class DrawerSearchField : public QWidget
{
    Q_OBJECT

public:
    explicit DrawerSearchField(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    void setColours(const DrawerPalette &palette);
    QSize sizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    CVIconButton *m_leading;
    CVIconButton *m_clear;
    DrawerPalette m_palette;
};

// One quick action: its icon over its label, in the active look when the
// action is marked active, disabled without a tap handler.
class DrawerQuickActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    DrawerQuickActionButton(WorkspaceSidebarQuickAction action, QWidget *parent = nullptr);

    void setColours(const DrawerPalette &palette);
    const WorkspaceSidebarQuickAction &action() const { return m_action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceSidebarQuickAction m_action;
    DrawerPalette m_palette;
};

// The all-apps link: a grid glyph and the all-apps page's title.
class DrawerAllAppsLink : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DrawerAllAppsLink(QWidget *parent = nullptr);

    void setColours(const DrawerPalette &palette);
    void setActive(bool active);
    bool active() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawerPalette m_palette;
    bool m_active = false;
};

// An on/off switch, drawn as a track with a thumb.
class DrawerSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DrawerSwitch(QWidget *parent = nullptr);

    void setColours(const DrawerPalette &palette);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawerPalette m_palette;
};

// The compact drawer's header: "Menu" with the session label under it, the
// "Bottom navigation" switch and the close button; all on one row when the
// width allows, else the title on a line of its own.
class DrawerHeader : public QWidget
{
    Q_OBJECT

public:
    explicit DrawerHeader(QWidget *parent = nullptr);

    void setSessionLabel(const QString &label);
    void setBottomNavigation(bool enabled);
    void setColours(const DrawerPalette &palette);
    DrawerSwitch *bottomNavigation() const { return m_switch; }
    // Whether title, switch and close button share one row at `width`.
    bool oneRowAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void closeRequested();
    void bottomNavigationChanged(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int switchBlockWidth() const;

    QLabel *m_title;
    // Shown on one line, cut to the width.
    QString m_sessionLabel;
    QLabel *m_session;
    QLabel *m_switchLabel;
    DrawerSwitch *m_switch;
    CVIconButton *m_close;
};

// A thin bar whose marker runs along its track while the menu loads.
class DrawerProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit DrawerProgressBar(QWidget *parent = nullptr);

    void setColours(const DrawerPalette &palette);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    DrawerPalette m_palette;
    QVariantAnimation m_run;
};

// Why the menu is missing or short, with "Try again".
class DrawerLoadMessage : public QWidget
{
    Q_OBJECT

public:
    explicit DrawerLoadMessage(QWidget *parent = nullptr);

    void setMessage(const QString &title, const QString &text);
    void setColours(const DrawerPalette &palette);
    QLabel *title() const { return m_title; }
    QLabel *text() const { return m_text; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_title;
    QLabel *m_text;
    QAbstractButton *m_retry;
    DrawerPalette m_palette;
};
