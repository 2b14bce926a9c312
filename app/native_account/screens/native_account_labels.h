#pragma once

#include <QString>

class QLabel;
class QWidget;

// The text roles of the account's section and document screens.
enum class NativeAccountText { body, small, muted, heading, error };

// A word-wrapped label in the theme's style for `role`, restyled whenever
// the theme around it changes. `size` and `weight` override the role's
// (0 keeps them).
QLabel *nativeAccountLabel(const QString &text, NativeAccountText role, QWidget *parent,
                           qreal size = 0, int weight = 0);
