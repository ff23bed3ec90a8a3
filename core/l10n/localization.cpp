/*
 * Finds one text by following a dotted key through the tree's fields, turning every miss into an
 * empty string.
 */
#include "core/l10n/localization.h"

#include <type_traits>
#include <vector>

namespace Internationalization {

std::string Localization::Get(const std::string& key) const {
    if (key.empty()) return "";
    try {
        // Split at every '.', keeping empty parts: they match no field.
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            size_t dot = key.find('.', start);
            // "common.Yes" gives "common" and "Yes"; "common..Yes" gives an empty part between
            // them.
            parts.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        std::string text;
        Libraries::Fields::VisitPath(*this, parts, [&](const auto& field) {
            // The lambda must compile for sections as well as texts; for a section it does
            // nothing, so the text stays empty.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) text = field;
        });
        return text;
    } catch (...) {
        return "";
    }
}

}  // namespace Internationalization
