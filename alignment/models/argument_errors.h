/*
 * Two exceptions that carry the name of the offending parameter beside the message, so a handler
 * can read it without parsing what().
 */
#pragma once
// Broken preconditions of the job models: an argument outside what the operation accepts.
#include <stdexcept>
#include <string>

// Caught by handlers for std::out_of_range, but not by those for std::invalid_argument.
class ArgumentOutOfRangeError : public std::out_of_range {
public:
    ArgumentOutOfRangeError(std::string paramName, const std::string& message)
        : std::out_of_range(message), _paramName(std::move(paramName)) {}
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _paramName;
};

// Shares only std::logic_error and its bases with the class above.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(std::string paramName, const std::string& message)
        : std::invalid_argument(message), _paramName(std::move(paramName)) {}
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _paramName;
};
