/*
 * Gives its includers one shared logging category, lcLiveMap, named "corvessen.livemap".
 */
#pragma once

#include "toolkit/foundation/debug_print.h"

CORVESSEN_LOGGING_CATEGORY(lcLiveMap, "corvessen.livemap")
