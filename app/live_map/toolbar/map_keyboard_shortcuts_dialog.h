#pragma once

#include <QDialog>

// The live map's keyboard shortcuts, one key cap and description per row,
// on the map's dark glass, with one "Close" button.
class MapKeyboardShortcutsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MapKeyboardShortcutsDialog(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
