/*
 * Keeps whatever the loader returns for a name, even an empty result, in a static map, so no name
 * is loaded twice.
 */
#include "geometry/screens/screen_manager.h"

#include <map>

namespace Libraries::screen_manager_detail {

platform::ui::StyleSheetPtr LoadSheet(const QString& name) {
    static std::map<QString, platform::ui::StyleSheetPtr> cache;
    auto found = cache.find(name);
    if (found != cache.end()) return found->second;
    auto sheet = platform::ui::StyleSheet::Load(name);
    cache[name] = sheet;
    return sheet;
}

}  // namespace Libraries::screen_manager_detail
