// Error types of the system. Every message text is Windows-1251, as the
// system's own texts are; the window converts it when it shows it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dravel {

// Base of every error the system raises on purpose.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A failure of the database engine or of a dataset.
class DatabaseError : public Error {
 public:
  using Error::Error;
};

// A file that cannot be opened or created ("Cannot open file %s", ...).
class FileError : public Error {
 public:
  using Error::Error;
};

// A text that does not convert to a number ("'%s' is not a valid integer value").
class ConvertError : public Error {
 public:
  using Error::Error;
};

// A value that has no form of the kind asked for ("Invalid variant type conversion").
class VariantError : public Error {
 public:
  using Error::Error;
};

// An index outside a list ("List index out of bounds (%d)").
class ListIndexError : public Error {
 public:
  using Error::Error;
};

// Replaces the first "%s" in `pattern` by `arg` (a message template of the system).
std::string FormatMessage(std::string_view pattern, std::string_view arg);
// Replaces each "%s" in order by the next argument; extra "%s" stay as they are.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// The text an error box shows: a full stop is appended when the text's last
// character comes after "." in character order (so "...!" gets none).
std::string ErrorBoxText(std::string_view message);

}  // namespace dravel
