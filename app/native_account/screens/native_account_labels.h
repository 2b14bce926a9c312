#pragma once

#include <QString>

#include <functional>

class CVButton;
class QLabel;
class QWidget;

// The text roles of the account's section and document screens.
enum class NativeAccountText { body, small, muted, heading, error };

// A word-wrapped label in the theme's style for `role`, restyled whenever
// the theme around it changes. `size` and `weight` override the role's
// (0 keeps them).
QLabel *nativeAccountLabel(const QString &text, NativeAccountText role, QWidget *parent,
                           qreal size = 0, int weight = 0);
// Gives `widget` the font and text colour of `role`, now and whenever the
// theme around it changes.
void styleNativeAccountText(QWidget *widget, NativeAccountText role, qreal size = 0,
                            int weight = 0);

// A button of those screens with its element key and Material Icons name;
// quiet: text only, without the filled background.
CVButton *nativeAccountButton(const QString &label, const QString &icon, const QString &key,
                              bool quiet, std::function<void()> pressed, QWidget *parent);
