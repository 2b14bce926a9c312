#include "app/prestart/prestart_link.h"
