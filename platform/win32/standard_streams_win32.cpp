// The standard streams on Windows: nothing to guard (see the header).
#include "platform/standard_streams.h"

namespace platform {

void KeepStandardStreamsHarmless() {}

}  // namespace platform
