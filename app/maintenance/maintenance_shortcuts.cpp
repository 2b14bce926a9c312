/*
 * Maps key presses to the workspace's shortcuts and shows the dialog that lists them. The lookup
 * keeps no state and carries nothing out: it returns the shortcut and whether a focused text field
 * should keep the key, and the caller acts on both. The dialog takes its rows from a separate
 * table of texts, so a changed key has to be changed in the lookup and in the rows.
 */
#include "app/maintenance/maintenance_shortcuts.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/widgets/navigator.h"

namespace {

// A key cap: field fill, border and ink of the theme, 70 wide.
class KeyCap : public QWidget
{
public:
    KeyCap(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        setFixedSize(70, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CV::border(this), 1));
        painter.setBrush(CV::field(this));
        // The half pixel inset keeps the 1 wide outline inside the widget: its centre runs from
        // 0.5 to 69.5 across the 70 wide cap, so no side is cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        CVTextStyle style = CV::small(this);
        style.weight = 700;
        painter.setFont(style.font());
        painter.setPen(CV::ink(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

MaintenanceShortcutMatch maintenanceShortcutFor(int key, Qt::KeyboardModifiers modifiers,
                                                const QString &text)
{
    // Other flags, such as the keypad one that some platforms set for arrow keys, are dropped
    // here. Without this the exact comparisons below would miss those presses.
    const Qt::KeyboardModifiers relevant = modifiers
        & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Equality, not a bit test: Ctrl+Shift+N matches nothing. These keys type no text, so they
    // also work from within a text field.
    if (relevant == Qt::ControlModifier) {
        if (key == Qt::Key_N)
            return {MaintenanceShortcut::create, false};
        if (key == Qt::Key_F)
            return {MaintenanceShortcut::search, false};
        if (key == Qt::Key_R)
            return {MaintenanceShortcut::refresh, false};
    }
    // The arrows, Space and "?" mean something to a text field and are marked to be skipped while
    // typing. Escape is not, so it still gets through from the search.
    if (relevant == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Down:
            return {MaintenanceShortcut::next, true};
        case Qt::Key_Up:
            return {MaintenanceShortcut::previous, true};
        case Qt::Key_Escape:
            return {MaintenanceShortcut::escape, false};
        case Qt::Key_Space:
            return {MaintenanceShortcut::tick, true};
        default:
            break;
        }
    }
    // Compares the typed text, since the key that gives "?" differs between keyboard layouts.
    // Shift is ignored because many layouts need it: Shift alone passes both blocks above and
    // matches here, while Ctrl or Alt rules it out.
    if (text == u"?" && (relevant & ~Qt::ShiftModifier) == Qt::NoModifier)
        return {MaintenanceShortcut::help, true};
    return {};
}

// Gives five rows at least and seven at most, the latter for the rules section with `canCreate`.
// The lookup knows neither condition and returns create and tick regardless.
QList<QPair<QString, QString>> maintenanceShortcutRows(MaintenanceSection section, bool canCreate)
{
    const MaintenanceSectionText &text = maintenanceSectionText(section);
    QList<QPair<QString, QString>> rows {
        {QStringLiteral("↑  ↓"), QStringLiteral("Previous or next ") + text.shortLabel.toLower()}};
    if (canCreate)
        rows.append({QStringLiteral("Ctrl N"), text.createLabel});
    rows.append({QStringLiteral("Ctrl F"), QStringLiteral("Search")});
    rows.append({QStringLiteral("Ctrl R"), QStringLiteral("Refresh")});
    if (section == MaintenanceSection::rules)
        rows.append({QStringLiteral("Space"), QStringLiteral("Tick or untick the rule")});
    rows.append({QStringLiteral("Esc"), QStringLiteral("Clear the search, ticks, then details")});
    rows.append({QStringLiteral("?"), QStringLiteral("Show these shortcuts")});
    return rows;
}

QCoro::Task<void> showMaintenanceShortcuts(QWidget *context, MaintenanceSection section,
                                           bool canCreate)
{
    const QList<QPair<QString, QString>> rows = maintenanceShortcutRows(section, canCreate);
    // The builder holds its own copy of the rows, so it does not depend on this function's locals
    // when the dialog calls it.
    const CVBuilder content = [rows](QWidget *parent) -> QWidget * {
        auto *body = new QWidget(parent);
        body->setObjectName(QStringLiteral("maintenance-shortcuts"));
        body->setMaximumWidth(380);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(CV::heading(body).label(QStringLiteral("Keyboard shortcuts"), body));
        // The caps are 70 wide and the spacing is 14, so the meanings start at 84 and have at most
        // 296 of the 380 left.
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(8);
        for (int i = 0; i < rows.size(); ++i) {
            grid->addWidget(new KeyCap(rows.at(i).first, body), i, 0);
            grid->addWidget(CV::body(body).label(rows.at(i).second, body), i, 1);
        }
        column->addLayout(grid);
        auto *done = new QPushButton(QStringLiteral("Done"), body);
        // The navigator is looked up on the click, when the body sits in the dialog, and not while
        // the body is still being built.
        QObject::connect(done, &QPushButton::clicked, body, [body] {
            if (Navigator *navigator = Navigator::of(body))
                navigator->pop();
        });
        column->addWidget(done, 0, Qt::AlignRight);
        return body;
    };
    co_await showCVDialog(context, content);
}
