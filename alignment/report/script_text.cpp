/*
 * Turns UTF-8 text into pure ASCII script source. Literal walks the text one code point at a time
 * through NextCodePoint and either copies the character or has AppendUnit write it as a UTF-16
 * escape. Call checks the function name and passes each argument through Literal, so only the name
 * reaches the script unescaped.
 */
#include "alignment/report/script_text.h"

#include <cstdio>
#include <stdexcept>

namespace Libraries::ScriptText {
namespace {

void AppendUnit(std::string& out, unsigned unit) {
    // An escape is six characters plus the terminating null, so eight bytes suffice; the mask
    // keeps it to four hex digits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xFFFF);
    out += buffer;
}

// Decodes one UTF-8 sequence at text[i]; an invalid byte reads as U+FFFD and advances by one.
unsigned NextCodePoint(std::string_view text, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = b(i);
    // The bounds test comes first, so a sequence cut off at the end of the text is never read past
    // it.
    auto cont = [&](size_t k) { return k < text.size() && (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) {
        ++i;
        return c;
    }
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms of ASCII, hence the lower limit
    // 0xC2.
    if ((c & 0xE0) == 0xC0 && c >= 0xC2 && cont(i + 1)) {
        const unsigned cp = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return cp;
    }
    if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        const unsigned cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        // Overlong forms and surrogates fall through to the replacement: ED A0 80 yields U+FFFD
        // three times, once per byte.
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    }
    if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        const unsigned cp = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    ++i;
    return 0xFFFD;
}

}  // namespace

std::string Literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned cp = NextCodePoint(text, i);
        // Escaping angle brackets keeps a "</script>" in the text from closing the script element
        // around it.
        if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\' && cp != '`' && cp != '$' && cp != '<' && cp != '>') {
            out += static_cast<char>(cp);
        } else if (cp >= 0x10000) {
            // Code points above U+FFFF need a surrogate pair. For U+1F600, v is 0xF600, giving
            // 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
            const unsigned v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    out += '"';
    return out;
}

std::string Call(std::string_view function, const std::vector<std::string>& textArguments) {
    if (function.empty()) throw std::invalid_argument("script function without a name");
    for (size_t i = 0; i < function.size(); ++i) {
        const char c = function[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) throw std::invalid_argument("script function name is not an identifier");
    }
    std::string out(function);
    out += '(';
    for (size_t i = 0; i < textArguments.size(); ++i) {
        if (i > 0) out += ", ";
        out += Literal(textArguments[i]);
    }
    out += ')';
    return out;
}

}  // namespace Libraries::ScriptText
