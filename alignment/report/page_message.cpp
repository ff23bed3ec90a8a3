/*
 * Checks a page's text step by step and copies its name and arguments into a PageMessage, leaving
 * at the first rule broken. Size comes first, then JSON syntax, then shape, so later steps can
 * rely on what earlier ones proved. Each refusal goes through one helper that hands back the
 * reason.
 */
#include "alignment/report/page_message.h"

#include <algorithm>

#include "core/storage/json_fields.h"

namespace Libraries {
namespace {

// Lets a check refuse in one return statement; why may be null, and is left untouched when parsing
// succeeds.
std::optional<PageMessage> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<PageMessage> ParsePageMessage(std::string_view text, std::string* why) {
    // Tested before the text is copied and parsed, so an oversized message costs nothing more.
    if (text.size() > MAX_PAGE_MESSAGE_BYTES) return Refuse(why, "message too long");
    Json::Value document;
    Json::ReadContext ctx;
    // A message with more arguments than it may have is refused while it is read, not once built.
    Json::ParseLimits limits;
    // At least 2, since the envelope itself needs room for "path" and "args" even if the argument
    // cap were set lower.
    limits.MaxObjectKeys = std::max<size_t>(MAX_PAGE_MESSAGE_ARGS, 2);
    if (!Json::Parse(std::string(text), document, ctx, limits)) {
        return Refuse(why, "message refused: " + (ctx.Problems.empty() ? std::string("not JSON") : ctx.Problems.front()));
    }
    if (!document.is_object()) return Refuse(why, "message is not an object");
    auto path = document.find("path");
    if (path == document.end() || !path->is_string()) return Refuse(why, "message without a name");
    PageMessage message;
    message.Path = path->get<std::string>();
    if (message.Path.empty() || message.Path.size() > MAX_PAGE_MESSAGE_NAME) return Refuse(why, "bad message name");
    auto args = document.find("args");
    // Missing or null arguments are valid and leave Args empty.
    if (args != document.end() && !args->is_null()) {
        if (!args->is_object()) return Refuse(why, "arguments are not an object");
        if (args->size() > MAX_PAGE_MESSAGE_ARGS) return Refuse(why, "too many arguments");
        for (auto it = args->begin(); it != args->end(); ++it) {
            // Lengths here and for the name are counted in bytes, not characters.
            if (it.key().empty() || it.key().size() > MAX_PAGE_MESSAGE_KEY) return Refuse(why, "bad argument key");
            if (!it.value().is_string()) return Refuse(why, "argument '" + it.key() + "' is not a text");
            message.Args[it.key()] = it.value().get<std::string>();
        }
    }
    return message;
}

}  // namespace Libraries
