#include "app/bridges/scanner_bridge.h"
