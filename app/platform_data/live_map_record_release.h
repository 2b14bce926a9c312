#pragma once

#include "app/platform_data/live_map_asset.h"

#include <vector>

// Lets go of records on a thread of its own. The last copy of a record the
// stream replaced is let go of long after the merge, when its memory is
// cold: freeing its parts there cost the app's thread as much as the merge
// that made the newer record. Whoever replaces records it held hands the
// older ones here instead; a record still held elsewhere stays as it is.
class LiveMapRecordRelease
{
public:
    static void later(std::vector<LiveMapAsset> records);
};
