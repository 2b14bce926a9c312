#pragma once

#include <QString>

class QLabel;
class QWidget;

// A plain-text, word-wrapped line of the cameras tab named `name`:
// semi-bold when `strong`, smaller when `small`.
QLabel *dashcamLabel(QWidget *parent, const QString &name, const QString &value,
                     bool strong = false, bool small = false);

// The tab's information card: an icon, a semi-bold title, the text below it
// and, when given, `action` under the text, in the app's card style.
QWidget *dashcamMessageCard(const QString &icon, const QString &title, const QString &text,
                            QWidget *action, QWidget *parent);
