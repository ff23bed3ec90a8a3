#pragma once
// Broken preconditions of the reference fits. The result model catches every one of them and
// falls back to the next kind of reference.
#include <stdexcept>
#include <string>

namespace Libraries::ArvixOpticAlgorithms::Geometry {

class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const std::string& message, std::string paramName)
        : std::invalid_argument(message), _paramName(std::move(paramName)) {}
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _paramName;
};

class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
