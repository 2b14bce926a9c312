#pragma once

#include "app/prestart/prestart_tab.h"

#include <functional>

struct LiveMapTabContext;

// The screen of a pre-start tab, over what the boot screen lends the map
// tabs; none without a context.
NativeScreenBuilder<NativePrestartTabRequest>
prestartTabBuilder(std::function<LiveMapTabContext()> context);
// The same screen as a page of its own, with a client of the account of
// `context`.
std::function<QWidget *(const NativePrestartTabRequest &, std::function<void()>,
                        std::function<void()>)>
prestartPageBuilder(LiveMapTabContext context);
