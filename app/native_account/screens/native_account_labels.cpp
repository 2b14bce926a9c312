/*
 * Builds the labels and buttons of the account screens and gives them the look of the theme.
 * nativeAccountLabel makes a plain label and hands it to styleNativeAccountText, which turns a
 * role into a text style through styleFor, writes font and colour into the widget and registers
 * the same step to run again on a theme change.
 */
#include "app/native_account/screens/native_account_labels.h"

#include "app/native_account/screens/native_account_dialog.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QLabel>

namespace {

// Reads the theme around `context` at each call. muted is the small style and error the body
// style, each with its colour replaced.
CVTextStyle styleFor(NativeAccountText role, const QWidget *context)
{
    switch (role) {
    case NativeAccountText::small:
        return CV::small(context);
    case NativeAccountText::muted: {
        CVTextStyle style = CV::small(context);
        style.colour = CV::muted(context);
        return style;
    }
    case NativeAccountText::heading:
        return CV::heading(context);
    case NativeAccountText::error: {
        CVTextStyle style = CV::body(context);
        style.colour = kNativeAccountDanger;
        return style;
    }
    case NativeAccountText::body:
        break;
    }
    return CV::body(context);
}

} // namespace

QLabel *nativeAccountLabel(const QString &text, NativeAccountText role, QWidget *parent, qreal size,
                           int weight)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Keeps QLabel from taking a string with tags in it for rich text and rendering it.
    label->setTextFormat(Qt::PlainText);
    styleNativeAccountText(label, role, size, weight);
    return label;
}

void styleNativeAccountText(QWidget *widget, NativeAccountText role, qreal size, int weight)
{
    // Holds the role and not a finished style, so that each run asks the theme anew.
    auto restyle = [widget, role, size, weight] {
        CVTextStyle style = styleFor(role, widget);
        if (size > 0)
            style.size = size;
        if (weight > 0)
            style.weight = weight;
        widget->setFont(style.font(widget->font()));
        QPalette palette = widget->palette();
        // QLabel draws with WindowText, input fields with Text, so both are set.
        palette.setColor(QPalette::WindowText, style.colour);
        palette.setColor(QPalette::Text, style.colour);
        widget->setPalette(palette);
    };
    restyle();
    new CVThemeDependency(widget, restyle);
}

CVButton *nativeAccountButton(const QString &label, const QString &icon, const QString &key,
                              bool quiet, std::function<void()> pressed, QWidget *parent)
{
    auto *button = new CVButton(label, std::move(pressed), parent);
    button->setObjectName(key);
    button->setIconName(icon);
    button->setQuiet(quiet);
    return button;
}
