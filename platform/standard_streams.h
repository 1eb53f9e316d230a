// The program's standard streams made safe to write to whoever reads them
// (platform/*/standard_streams_*.cpp).
#pragma once

namespace platform {

// The caller may stop reading standard output (| head -1, a logger that
// ended) or start the program with it closed. Neither may end the job: a
// write to a closed pipe fails quietly instead of raising SIGPIPE, and a
// standard stream that is not open is opened on /dev/null, so that its
// number is not handed to the next file opened (the lock file, a text file
// of the report), which would then receive the status lines. Windows raises
// no signal for a closed pipe and hands out no stream numbers to files
// opened with its own calls: nothing to do there.
void KeepStandardStreamsHarmless();

}  // namespace platform
