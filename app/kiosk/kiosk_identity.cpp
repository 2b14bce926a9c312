#include "app/kiosk/kiosk_identity.h"
