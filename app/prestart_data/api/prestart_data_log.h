#pragma once

#include "toolkit/foundation/debug_print.h"

CORVESSEN_LOGGING_CATEGORY(lcPrestartData, "corvessen.prestartdata")
