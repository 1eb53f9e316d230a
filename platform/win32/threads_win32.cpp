// Thread priority on Windows.
#include "platform/win32/win32_internal.h"

namespace platform {

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace platform
