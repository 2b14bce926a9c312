/*
 * Divides the font's real pixel size by 14: 21 gives 1.5.
 */
#include "app/history/controls/history_text_scale.h"

#include <QFontInfo>

double historyTextScale(const QFont &font)
{
    return QFontInfo(font).pixelSize() / 14.0;
}
