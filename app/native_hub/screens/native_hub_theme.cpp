#include "app/native_hub/screens/native_hub_theme.h"

#include "app/widgets/cv.h"

QColor nativeNotificationAccent(const QWidget *context)
{
    return CV::of(context) == CVTheme::light ? CV::accent(context) : QColor(Qt::white);
}
