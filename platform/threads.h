// Threads and processors: a lower priority for helper threads and the number
// of processors the program may run on (platform/*/threads_*.cpp).
#pragma once

namespace platform {

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
// Lowers the calling thread's scheduling priority below normal (Windows:
// THREAD_PRIORITY_BELOW_NORMAL; Linux: a nice value 5 above the thread's own,
// at most 19), for helper threads that must not starve the machine's own
// programs. A refusal is ignored.
void LowerThreadPriority();

// The number of processors this program may run on, at least 1: those of
// the calling thread's affinity mask on Linux (taskset, cpusets), of the
// process affinity mask on Windows (start /affinity, a job object). Not the
// machine's count, which the system information reports.
unsigned UsableProcessorCount();

}  // namespace platform
