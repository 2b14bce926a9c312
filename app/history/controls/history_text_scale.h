#pragma once

class QFont;

// How much larger than the 14 px body text this font is drawn: the factor
// every size of the history's layouts follows.
double historyTextScale(const QFont &font);
