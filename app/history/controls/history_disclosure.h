#pragma once

#include <QToolButton>

// The arrow that opens and closes a card of the history's lists: checked
// while open, pointing up then, and named for what a tap does.
class HistoryDisclosure : public QToolButton
{
    Q_OBJECT
public:
    HistoryDisclosure(const QString &key, bool open, QWidget *parent = nullptr);

private:
    void showOpen(bool open);
};
