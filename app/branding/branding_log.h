/*
 * Names the logging category whose messages appear under "corvessen.branding".
 */
#pragma once

#include "toolkit/foundation/debug_print.h"

CORVESSEN_LOGGING_CATEGORY(lcBranding, "corvessen.branding")
