// The live stream's messages: the first byte says whether the frame came as
// text; the rest is the frame. A message is an object or a format error.

#include "app/live_map/live_map_exception.h"
#include "app/live_map/live_map_socket.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const bool isText = input.takeByte() & 1;
    try {
        detail::decodeLiveMapMessage(input.rest(), isText);
    } catch (const LiveMapFormatException &) { }
    return 0;
}
