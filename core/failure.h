#pragma once
// The error record that every fallible operation hands back. One failure is shared by every
// result and holder that refers to it; its Name and Message may be changed by whoever passes it on.
#include <memory>
#include <string>
#include <vector>

namespace Libraries {

enum class FailureType { Error = 0, Warning = 1 };

const char* FailureTypeName(FailureType type);

class Failure;
using FailurePtr = std::shared_ptr<Failure>;

class Failure {
public:
    Failure(std::string name, std::string message, FailureType type = FailureType::Error);
    virtual ~Failure() = default;

    std::string Name;
    std::string Message;
    FailureType Type;

    // "[{type}] {name}: {message}"
    virtual std::string ToString() const;
    std::string ToString(bool trace) const;

    // "{failure} + (caller: {caller}, line: {line})"; a missing failure reads "<null>".
    static std::string ToFailureString(const FailurePtr& message, int lineNumber = 0, const std::string& caller = "");
    static std::string ToFailureString(const Failure& message, int lineNumber = 0, const std::string& caller = "");

    static FailurePtr EmptyError();

    void WithContext(std::string ctx);
    std::string Trace() const;

    template <class M>
    M LogWithReturn(M value) const { return value; }

private:
    std::vector<std::string> _context;
};

inline FailurePtr MakeFailure(std::string name, std::string message, FailureType type = FailureType::Error) {
    return std::make_shared<Failure>(std::move(name), std::move(message), type);
}

}  // namespace Libraries
