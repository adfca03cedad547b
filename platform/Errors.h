#pragma once
// Errors that abandon the current command. The message loop's handler shows their text and
// the program carries on, as it does for every other failure of a command.
#include <stdexcept>
#include <string>

namespace platform {

class CommandError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A run-time file operation failed outside the pending-error discipline.
class InOutError : public CommandError {
public:
  InOutError(int code, const std::string& what) : CommandError(what), code(code) {}
  int code;
};

// A floating-point value could not be converted (a 6-byte real of 2^127 or more).
class OverflowError : public CommandError {
public:
  OverflowError() : CommandError("Floating point overflow") {}
};

// A text could not be read as a number where the command insists on one.
class ConvertError : public CommandError {
public:
  explicit ConvertError(const std::string& what) : CommandError(what) {}
};

} // namespace platform
