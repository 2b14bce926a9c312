/*
 * Builds a dialog that lists the keyboard shortcuts and paints its own dark background. The
 * constructor does the work once: it reads the rows from mapShortcutRows(), turns each into a
 * boxed key beside a description in a two-column grid, and puts a title above and a button below.
 * The rows are not refreshed afterwards, so a changed shortcut table shows only in a newly created
 * dialog.
 */
#include "app/live_map/toolbar/map_keyboard_shortcuts_dialog.h"

#include "app/live_map/toolbar/map_shortcuts.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// fromRgba reads the top byte as alpha, so the leading 0xFF makes this opaque.
const QColor kSurface = QColor::fromRgba(0xFF2C2C2C);

QLabel *keyCap(const QString &text, QWidget *parent)
{
    auto *cap = new QLabel(text, parent);
    // Left to itself, QLabel guesses the format, and a text that looks like markup would be
    // rendered instead of shown as typed.
    cap->setTextFormat(Qt::PlainText);
    cap->setAlignment(Qt::AlignCenter);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    font.setWeight(QFont::DemiBold);
    cap->setFont(font);
    cap->setStyleSheet(QStringLiteral("color: #f4f6f8; background: rgba(255,255,255,26);"
                                      "border: 1px solid rgba(255,255,255,46);"
                                      "border-radius: 6px; padding: 2px 8px;"));
    return cap;
}

} // namespace

MapKeyboardShortcutsDialog::MapKeyboardShortcutsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("map-shortcuts-dialog"));
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    // Closing deletes the dialog, so it has to be created with new, and a plain pointer kept to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    auto *title = new QLabel(QStringLiteral("Keyboard shortcuts"), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #f4f6f8;"));
    column->addWidget(title);
    auto *content = new QWidget(this);
    content->setFixedWidth(340);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 8, 0, 8);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const MapShortcutRow &shortcut : mapShortcutRows()) {
        // AlignLeft keeps a cap at its own width; without it a short one would stretch to the
        // widest cap in the column.
        grid->addWidget(keyCap(shortcut.keyCap, content), row, 0, Qt::AlignLeft);
        auto *description = new QLabel(shortcut.description, content);
        description->setTextFormat(Qt::PlainText);
        description->setStyleSheet(QStringLiteral("color: rgba(244,246,248,220);"));
        grid->addWidget(description, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addWidget(content);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("map-shortcuts-close"));
    close->setStyleSheet(QStringLiteral("QPushButton { color: #8ec5ff; background: transparent;"
                                        "border: none; padding: 6px 12px; font-weight: 600; }"));
    // accept() finishes the dialog the way Escape's reject() does, so WA_DeleteOnClose takes
    // effect for the button too.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
}

void MapKeyboardShortcutsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kSurface);
}
