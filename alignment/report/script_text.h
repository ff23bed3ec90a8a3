#pragma once
// Texts handed into a page's script. A text becomes a double-quoted script string with every
// character outside printable ASCII, every quote, backslash and backquote escaped, so no content
// (a line break, "${", a quote in a translation) can end the literal or run as script.
#include <string>
#include <string_view>
#include <vector>

namespace Libraries::ScriptText {

std::string Literal(std::string_view text);
// "name(arg1, arg2)" with every argument as a literal; the name must be a plain identifier.
std::string Call(std::string_view function, const std::vector<std::string>& textArguments);

}  // namespace Libraries::ScriptText
