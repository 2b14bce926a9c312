#pragma once

#include "app/native_hub/screens/native_inbox_cards.h"

class QAccessibleInterface;

// What screen readers see of the painted cards: the list, a list item per
// card named by its title, and in each the tick box, options and buttons
// under the names and states the widgets they stand for would have.
void installNativeInboxCardsAccessible();
QAccessibleInterface *nativeInboxCardAccessible(NativeInboxCards *cards, const QString &id,
                                                NativeInboxCards::Area area, int index);
