/*
 * Logs refusals and hands them to an optional handler; trims the heap under glibc, elsewhere does
 * nothing.
 */
#include "platform/qt/web/page_view.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/log.h"

namespace platform::web {

void PageView::Refused(const std::string& what) const {
    platform::Log::Warning("platform.web", "refused: " + what);
    // Calling an empty std::function would throw.
    if (OnRefused) OnRefused(what);
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform::web
