/*
 * Logs each refusal as a warning, then passes it to OnRefused when set.
 */
#include "platform/qt/web/page_view.h"

#include "platform/core/log.h"

namespace platform::web {

void PageView::Refused(const std::string& what) const {
    platform::Log::Warning("platform.web", "refused: " + what);
    if (OnRefused) OnRefused(what);
}

}  // namespace platform::web
