/*
 * Builds one button per analysis view and hands a click on it to the callback given at
 * construction. The selected view is fixed when the rail is built: icon, font weight, colours and
 * accessible description are all derived from it there. Painting adds just the line along the
 * right edge.
 */
#include "app/history/dock/history_analysis_rail.h"

#include "app/history/controls/history_replay_bar.h"
#include "app/history/history_layout.h"
#include "app/widgets/cv.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

HistoryAnalysisRail::HistoryAnalysisRail(HistoryPanelType current,
                                         std::function<void(HistoryPanelType)> onChosen,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"history-analysis-rail"_s);
    setFixedWidth(kWidth);
    const CVMaterialTheme theme = CV::materialTheme(CV::of(this));
    QColor idle = theme.onSurface;
    idle.setAlphaF(0.72f);
    auto *column = new QVBoxLayout(this);
    // The right margin is one pixel wider than the left, which keeps the buttons clear of the line
    // that paintEvent draws in the last column.
    column->setContentsMargins(6, 8, 7, 8);
    column->setSpacing(2);
    for (HistoryPanelType view : HistoryLayout::views()) {
        const bool selected = view == current;
        auto *entry = new QPushButton(
            historyIcon(HistoryLayout::viewIcon(view), selected ? theme.onPrimary : idle, 20),
            CV::literalLabel(HistoryLayout::viewTitle(view)), this);
        entry->setObjectName(u"history-tab-"_s + historyPanelTypeName(view));
        entry->setMinimumHeight(42);
        entry->setCheckable(true);
        entry->setChecked(selected);
        entry->setAccessibleDescription(selected ? u"Selected"_s : QString());
        QFont font = entry->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        entry->setFont(font);
        entry->setStyleSheet(
            selected ? u"QPushButton { text-align: left; padding: 4px 10px; border: none;"
                       " border-radius: 10px; background: %1; color: %2; }"_s.arg(
                           theme.primary.name(), theme.onPrimary.name())
                     : u"QPushButton { text-align: left; padding: 4px 10px; border: none;"
                       " border-radius: 10px; background: transparent; color: %1; }"_s.arg(
                           theme.onSurface.name()));
        // A click also on the current view: the checkable state is only
        // the look.
        connect(entry, &QPushButton::clicked, this, [entry, selected, onChosen, view] {
            // A checkable button has already flipped its state when clicked arrives, so it is put
            // back to match the styling. This comes before the callback, which may lead to the
            // rail being rebuilt.
            entry->setChecked(selected);
            onChosen(view);
        });
        column->addWidget(entry);
    }
    // Takes up the spare height, so the buttons stay together at the top.
    column->addStretch();
}

void HistoryAnalysisRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), CV::materialTheme(CV::of(this)).divider);
}
