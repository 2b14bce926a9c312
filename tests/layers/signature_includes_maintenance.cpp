// The signature pad serves the pre-start checklist as well as maintenance,
// so it knows nothing of either: including maintenance must not compile.
// The build of this file is expected to fail.
#include "app/maintenance/data/maintenance_records.h"
