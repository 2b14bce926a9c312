/*
 * Draws the section navigation as a sidebar, an icon rail or a bottom bar, and reports clicks and
 * tooltips without any child widgets. The form sets the fixed dimension and the geometry, and
 * destinationRect is the one source of positions for painting, clicks and tooltips. A click only
 * calls onSelect; the highlight moves when the owner answers with setSection.
 */
#include "app/maintenance/maintenance_navigation.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kSidebarWidth = 196;
constexpr int kRailWidth = 76;
constexpr int kBarHeight = 72;
// Leaves room above the first row for the two heading lines, which end at y 52.
constexpr int kSidebarTop = 64;
// The distance from one row to the next; the clickable box is 4 pixels shorter, which leaves the
// gap.
constexpr int kSidebarRow = 40;

} // namespace

MaintenanceNavigation::MaintenanceNavigation(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-navigation"));
    setMouseTracking(true);
    // Goes through setForm although the member already starts as the rail, because the fixed width
    // is set only there.
    setForm(MaintenanceNavigationForm::rail);
}

void MaintenanceNavigation::setForm(MaintenanceNavigationForm form)
{
    m_form = form;
    // A fixed size sets both minimum and maximum, so each branch has to release the dimension the
    // other form pinned. Without that, a sidebar turned into a bottom bar would stay 196 wide.
    if (form == MaintenanceNavigationForm::bottomBar) {
        setFixedHeight(kBarHeight);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(form == MaintenanceNavigationForm::sidebar ? kSidebarWidth : kRailWidth);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

void MaintenanceNavigation::setSection(MaintenanceSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    update();
}

QSize MaintenanceNavigation::sizeHint() const
{
    // Only the fixed dimension matters here; 400 is a nominal value for the one the layout may
    // stretch.
    if (m_form == MaintenanceNavigationForm::bottomBar)
        return {400, kBarHeight};
    return {m_form == MaintenanceNavigationForm::sidebar ? kSidebarWidth : kRailWidth, 400};
}

QRect MaintenanceNavigation::destinationRect(MaintenanceSection section) const
{
    // The enum value serves as the position, so the values have to run from 0 without gaps, in the
    // order the sections should appear.
    const int index = int(section);
    switch (m_form) {
    case MaintenanceNavigationForm::sidebar:
        // Index 2 starts at 64 + 2 * 40 = 144 and is 36 high.
        return {8, kSidebarTop + index * kSidebarRow, width() - 16, kSidebarRow - 4};
    case MaintenanceNavigationForm::rail:
        // Centres a 52-wide box in the rail, at x 12 of 76. Steps of 56 with a height of 48 leave
        // gaps of 8, so index 2 starts at 128.
        return {(width() - 52) / 2, 16 + index * 56, 52, 48};
    case MaintenanceNavigationForm::bottomBar: {
        // Integer division: the pixels left over stay at the right edge and belong to no section.
        const int each = width() / int(kMaintenanceSections.size());
        return {index * each, 0, each, height()};
    }
    }
    return {};
}

void MaintenanceNavigation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool bar = m_form == MaintenanceNavigationForm::bottomBar;
    painter.fillRect(rect(), bar ? CV::cardColour(this) : CV::field(this));
    // The divider faces the content: on top for the bottom bar, at the right for the two side
    // forms.
    if (bar)
        painter.fillRect(QRect(0, 0, width(), 1), CV::border(this));
    else
        painter.fillRect(QRect(width() - 1, 0, 1, height()), CV::border(this));
    const QColor accent = maintenanceAccent(this);
    if (m_form == MaintenanceNavigationForm::sidebar) {
        CVTextStyle heading = CV::heading(this);
        painter.setFont(heading.font());
        painter.setPen(CV::ink(this));
        painter.drawText(QRect(16, 14, width() - 24, 22), Qt::AlignVCenter,
                         QStringLiteral("Fleet workspace"));
        CVTextStyle caption = CV::small(this);
        caption.size = 10;
        caption.letterSpacing = 1.1;
        painter.setFont(caption.font());
        painter.setPen(CV::muted(this));
        painter.drawText(QRect(16, 36, width() - 24, 16), Qt::AlignVCenter,
                         QStringLiteral("MAINTENANCE"));
        CVTextStyle foot = CV::small(this);
        foot.size = 11;
        painter.setFont(foot.font());
        // Measured from the bottom edge, so the line stays there at any height. It still uses the
        // muted pen set for the caption.
        painter.drawText(QRect(16, height() - 32, width() - 24, 20), Qt::AlignVCenter,
                         QStringLiteral("Live maintenance records"));
    }
    for (const MaintenanceSection section : kMaintenanceSections) {
        const MaintenanceSectionText &text = maintenanceSectionText(section);
        const QRect target = destinationRect(section);
        const bool current = section == m_section;
        const QColor colour = current ? accent : CV::muted(this);
        switch (m_form) {
        case MaintenanceNavigationForm::sidebar: {
            if (current) {
                // The highlight is drawn first so that the icon and label lie on top of it; the
                // label sets its own pen again afterwards.
                painter.setPen(Qt::NoPen);
                painter.setBrush(CV::withAlpha(CV::brand(), 0.12));
                painter.drawRoundedRect(QRectF(target), 8, 8);
            }
            paintCVIcon(painter, QRectF(target.left() + 10, target.center().y() - 9.5, 19, 19),
                        text.icon, colour, 19);
            CVTextStyle label = CV::body(this);
            label.size = 12;
            label.weight = current ? 600 : 500;
            painter.setFont(label.font());
            painter.setPen(current ? accent : CV::ink(this));
            // 38 clears the icon, which starts 10 in and is 19 wide, and leaves 9 pixels between
            // them.
            painter.drawText(target.adjusted(38, 0, -4, 0), Qt::AlignVCenter, text.title);
            break;
        }
        case MaintenanceNavigationForm::rail:
            if (current) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(CV::withAlpha(CV::brand(), 0.12));
                painter.drawRoundedRect(QRectF(target), 12, 12);
            }
            paintCVIcon(painter, QRectF(target.center().x() - 12, target.center().y() - 12, 24, 24),
                        text.icon, colour, 24);
            break;
        case MaintenanceNavigationForm::bottomBar: {
            // The pill has a fixed size and is centred in its cell, so the highlight keeps its
            // shape however wide the bar is. It ends at y 40 and the label starts at 44.
            const QRectF pillRect(target.center().x() - 28, 10, 56, 30);
            if (current) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(CV::withAlpha(CV::brand(), 0.12));
                painter.drawRoundedRect(pillRect, 15, 15);
            }
            paintCVIcon(painter,
                        QRectF(pillRect.center().x() - 11, pillRect.center().y() - 11, 22, 22),
                        text.icon, colour, 22);
            CVTextStyle label = CV::small(this);
            label.size = 12;
            label.weight = current ? 600 : 500;
            painter.setFont(label.font());
            painter.setPen(current ? accent : CV::muted(this));
            painter.drawText(QRect(target.left(), 44, target.width(), 20), Qt::AlignCenter,
                             text.shortLabel);
            break;
        }
        }
    }
}

void MaintenanceNavigation::mousePressEvent(QMouseEvent *event)
{
    for (const MaintenanceSection section : kMaintenanceSections) {
        // The first box that contains the point ends the search, with or without a callback set.
        if (destinationRect(section).contains(event->position().toPoint())) {
            if (onSelect)
                onSelect(section);
            return;
        }
    }
}

bool MaintenanceNavigation::event(QEvent *event)
{
    // Only the rail needs tooltips, since the other two forms print a label with each section.
    // Their tooltip events go to the base class.
    if (event->type() == QEvent::ToolTip && m_form == MaintenanceNavigationForm::rail) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (const MaintenanceSection section : kMaintenanceSections) {
            if (destinationRect(section).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), maintenanceSectionText(section).title, this);
                return true;
            }
        }
        // Between two icons the last tooltip would otherwise stay up with the wrong name.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
