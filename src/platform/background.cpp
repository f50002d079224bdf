#include "platform/background.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace vellora {

void give_way_to_the_ui() {
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    // On Linux a nice value belongs to the thread. Five steps down: about a third of the
    // weight of a normal thread, still a fair share beside a busy drawing program.
    constexpr int kNiceness = 5;
    setpriority(PRIO_PROCESS, 0, kNiceness);
#endif
}

}  // namespace vellora
