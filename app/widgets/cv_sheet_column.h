#pragma once

#include "app/widgets/cv_sheet.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class Navigator;
class QScrollArea;

// A sheet's body below its handle: the content scrolling and the actions
// pinned under it, with a hairline above them while the content overflows
// (so they read as pinned over more content). The "overflowing" property
// follows that state. Without built actions there is no actions row.
class CVSheetColumn : public QWidget
{
public:
    CVSheetColumn(const CVBuilder &content, const CVBuilder &actions, QWidget *parent);

    QWidget *actionsRow() const { return m_actions; }
    bool overflowing() const { return m_overflowing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void styleScrollBar();
    void setOverflowing(bool overflowing);

    QScrollArea *m_scroll;
    QWidget *m_actions = nullptr;
    bool m_overflowing = false;
};

// The drag-handle bar above a sheet's content: decoration only.
class CVSheetHandle : public QWidget
{
public:
    struct Look
    {
        int top;
        int width;
        qreal radius;
    };

    // An invalid `colour` paints in the theme's quiet colour.
    CVSheetHandle(Look look, QColor colour, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look m_look;
    QColor m_colour;
};

// Keeps `sheet` within `fraction` of its navigator's height as the navigator
// resizes, like a phone's bottom sheet.
class CVSheetDepthLimit : public QObject
{
public:
    CVSheetDepthLimit(QWidget *sheet, Navigator *navigator, double fraction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_sheet;
    // A plain widget pointer: the filter still sees events while the
    // navigator is being destroyed, when it is no longer a Navigator.
    QPointer<QWidget> m_navigator;
    double m_fraction;
};
