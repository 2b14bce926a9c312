/*
 * Stacks a bulk action bar over the painted rules canvas and feeds both from the same content. The
 * constructor wires the bar's buttons to callbacks taken from the actions, then hands the actions
 * on to the canvas. A call to setContent counts the ticked rules, shows or hides the bar to match,
 * sets its buttons and passes the content down. The ticks are not kept here: they arrive as
 * checkedIds, and a click on the bar just runs a callback.
 */
#include "app/maintenance/rules/maintenance_rules_table.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

MaintenanceRulesTable::MaintenanceRulesTable(MaintenanceRulesTableActions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-rules-table"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar copies the callbacks it needs out of actions, so it has to be built before actions
    // is moved into the canvas; the other way round its buttons would capture moved-from
    // functions.
    buildBulkBar(actions);
    layout->addWidget(m_bulkBar);
    m_canvas = new MaintenanceRulesCanvas(std::move(actions), this);
    layout->addWidget(m_canvas, 1);
}

void MaintenanceRulesTable::buildBulkBar(const MaintenanceRulesTableActions &actions)
{
    m_bulkBar = new QWidget(this);
    m_bulkBar->setObjectName(QStringLiteral("maintenance-rules-bulk-bar"));
    m_bulkBar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_bulkBar);
    row->setContentsMargins(16, 8, 16, 8);
    auto *icon = new QLabel(m_bulkBar);
    icon->setPixmap(
        maintenanceIcon(QStringLiteral("check_box"), maintenanceAccent(this), 18).pixmap(18));
    row->addWidget(icon);
    m_bulkCount = maintenanceRuleLabel(QString(), m_bulkBar, 13, 700);
    row->addWidget(m_bulkCount);
    auto *clear = new QPushButton(QStringLiteral("Clear"), m_bulkBar);
    clear->setObjectName(QStringLiteral("maintenance-rules-bulk-clear"));
    clear->setFlat(true);
    // Captured by value because the actions object does not outlive the constructor. An unset
    // callback leaves the button doing nothing.
    connect(clear, &QPushButton::clicked, this, [run = actions.clearChecked] {
        if (run)
            run();
    });
    row->addWidget(clear);
    row->addStretch(1);
    const auto button = [&](const QString &label, const QString &iconName, const QString &key,
                            std::function<void()> run) {
        auto *made
            = new QPushButton(maintenanceIcon(iconName, CV::ink(this), 18), label, m_bulkBar);
        made->setObjectName(key);
        connect(made, &QPushButton::clicked, this, [run] {
            if (run)
                run();
        });
        row->addWidget(made);
        return made;
    };
    const auto setActive = actions.bulkSetActive;
    m_enable = button(QStringLiteral("Activate"), QStringLiteral("play_arrow"),
                      QStringLiteral("maintenance-rules-bulk-enable"), [setActive] {
                          if (setActive)
                              setActive(true);
                      });
    m_pause = button(QStringLiteral("Deactivate"), QStringLiteral("pause"),
                     QStringLiteral("maintenance-rules-bulk-pause"), [setActive] {
                         if (setActive)
                             setActive(false);
                     });
    m_copy = button(QStringLiteral("Copy to assets"), QStringLiteral("library_add"),
                    QStringLiteral("maintenance-rules-bulk-copy"), actions.bulkCopy);
    m_bulkBar->hide();
}

void MaintenanceRulesTable::setContent(MaintenanceRulesTableContent content)
{
    // Gathers the listed rules that are ticked, so an id in checkedIds without a matching rule
    // adds nothing: ids 4, 7 and 9 with just rules 4 and 7 listed give "2 rules selected".
    QList<MaintenanceRecord> ticked;
    for (const MaintenanceRecord &rule : content.rules)
        if (content.checkedIds.contains(rule.id))
            ticked.append(rule);
    // Drafts never count, so a selection of drafts alone leaves both buttons disabled. With one
    // active and one inactive rule ticked both are enabled; with two active ones, just Deactivate
    // is.
    const auto anyNonDraft = [&](bool active) {
        return std::any_of(ticked.begin(), ticked.end(), [active](const MaintenanceRecord &rule) {
            return !maintenanceRuleIsDraft(rule) && rule.data[u"active"].isTrue() == active;
        });
    };
    m_bulkBar->setVisible(!ticked.isEmpty());
    m_bulkCount->setText(QString::number(ticked.size())
                         + (ticked.size() == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"))
                         + QStringLiteral(" selected"));
    m_enable->setEnabled(anyNonDraft(false));
    m_pause->setEnabled(anyNonDraft(true));
    m_copy->setVisible(content.canCopy);
    const QColor accent = maintenanceAccent(this);
    m_bulkBar->setStyleSheet(
        QStringLiteral("#maintenance-rules-bulk-bar{background:%1;border-bottom:1px solid %2}")
            .arg(CV::withAlpha(accent, 0.07).name(QColor::HexArgb),
                 CV::withAlpha(accent, 0.25).name(QColor::HexArgb)));
    // Moved last, since the steps above still read content.
    m_canvas->setContent(std::move(content));
}

void MaintenanceRulesTable::revealRule(const QString &id)
{
    m_canvas->revealRule(id);
}
