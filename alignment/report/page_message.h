#pragma once
// A message posted by a page: a name and text arguments. The page sends it through the web view's
// channel as one JSON text {"path": name, "args": {key: text, ...}}; anything else is refused.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Libraries {

struct PageMessage {
    std::string Path;
    std::map<std::string, std::string> Args;

    bool Has(const std::string& key) const { return Args.count(key) != 0; }
    // The argument's text, or none when absent.
    const std::string* Arg(const std::string& key) const {
        auto it = Args.find(key);
        return it == Args.end() ? nullptr : &it->second;
    }
};

// The largest message text taken from a page: one export chunk with some room for the envelope.
inline constexpr size_t MAX_PAGE_MESSAGE_BYTES = 1024 * 1024 + 4096;
inline constexpr size_t MAX_PAGE_MESSAGE_NAME = 64;
inline constexpr size_t MAX_PAGE_MESSAGE_ARGS = 16;
inline constexpr size_t MAX_PAGE_MESSAGE_KEY = 64;

// None (with the reason in *why when given) for a text over the caps, not JSON, not an object of
// that shape, or with an argument that is not a text.
std::optional<PageMessage> ParsePageMessage(std::string_view text, std::string* why = nullptr);

}  // namespace Libraries
