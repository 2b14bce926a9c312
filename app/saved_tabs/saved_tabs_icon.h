#pragma once

#include "app/saved_tabs/records/saved_tab_entry.h"

#include <QColor>
#include <QWidget>

// The colour that marks an entry's session: its own, else the blue of the
// signed-in user's tabs.
QColor savedTabColour(const SavedTabEntry &entry);

// One Material icon in one colour, at a fixed size.
class SavedTabsIcon : public QWidget
{
public:
    SavedTabsIcon(QString name, QColor colour, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_colour;
};
