/*
 * Turns a failure into text for logs and messages. The trace and caller forms both build on the
 * virtual ToString(), so a derived failure's own wording shows in each of them.
 */
#include "core/failure.h"

namespace Libraries {

const char* FailureTypeName(FailureType type) {
    switch (type) {
        case FailureType::Error: return "Error";
        case FailureType::Warning: return "Warning";
    }
    // Reached only by a value cast from outside the enumeration.
    return "Error";
}

Failure::Failure(std::string name, std::string message, FailureType type)
    : Name(std::move(name)), Message(std::move(message)), Type(type) {}

std::string Failure::ToString() const {
    return std::string("[") + FailureTypeName(Type) + "] " + Name + ": " + Message;
}

std::string Failure::ToString(bool trace) const {
    if (!trace) return ToString();
    return ToString() + "\n\t" + Trace();
}

std::string Failure::ToFailureString(const Failure& message, int lineNumber, const std::string& caller) {
    return message.ToString() + " + (caller: " + caller + ", line: " + std::to_string(lineNumber) + ")";
}

std::string Failure::ToFailureString(const FailurePtr& message, int lineNumber, const std::string& caller) {
    if (!message) return "<null> + (caller: " + caller + ", line: " + std::to_string(lineNumber) + ")";
    return ToFailureString(*message, lineNumber, caller);
}

// Each call makes a new object, not null, so filling one in leaves the others alone.
FailurePtr Failure::EmptyError() { return MakeFailure("", "", FailureType::Error); }

void Failure::WithContext(std::string ctx) { _context.push_back(std::move(ctx)); }

// Oldest context first: "load" then "parse" gives "load", a new line, a tab and "->parse". With no
// context the result is empty.
std::string Failure::Trace() const {
    std::string out;
    for (size_t i = 0; i < _context.size(); ++i) {
        if (i > 0) out += "\n\t->";
        out += _context[i];
    }
    return out;
}

}  // namespace Libraries
