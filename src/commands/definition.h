#pragma once
// The command definition language. A definition is a command's number, operation, transactions
// (request and reply data items, one line each in wire order) and response codes; engine.cpp
// applies it to a DDCommand. Everything here is plain data, so the command tables read like the
// layouts they come from.

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ddc::commands {

enum Operation : std::int32_t { kRead = 0, kWrite = 1, kCommand = 2 };

// --- Data items ------------------------------------------------------------------------------

// Where the description wrote a resolved reference: reported with every problem found in it.
struct Position {
  std::string_view file;
  std::int32_t line;
  std::int32_t column;
};

// A variable named directly and never looked up. The mask selects its bits of a shared byte;
// an index item carries the index of the transaction's indexed references (INFO and INDEX).
struct Variable {
  std::string_view name;
  std::int32_t mask = 0;
  bool index = false;
};
// One byte on the wire.
struct Constant {
  std::int16_t value;
};
// A member of the primary-variable collection, element 1 of `dynamic_variables`.
struct DynamicMember {
  std::string_view member;
  Position at;
};
// The element of an array at the current value of an index variable.
struct Indexed {
  std::string_view array;
  std::string_view index;
  Position at;
};
using DataItem = std::variant<Variable, Constant, DynamicMember, Indexed>;

enum class Direction { kRequest, kReply };
struct Line {
  Direction direction;
  DataItem item;
};

struct Transaction {
  std::int32_t number;
  std::vector<Line> lines;  // request and reply items, each list in wire order
};

// --- Response codes --------------------------------------------------------------------------

enum ResponseClass : std::int32_t {
  kSuccess = 0,
  kDataEntryWarning = 1,
  kMiscWarning = 2,
  kDataEntryError = 3,
  kModeError = 4,
  kMiscError = 6,
};

struct ResponseCode {
  std::int32_t value;
  ResponseClass response_class;
  std::string_view description;
};

struct CommandDefinition {
  std::int32_t number;
  Operation operation;
  std::vector<Transaction> transactions;    // in the order they are appended
  std::vector<ResponseCode> response_codes;  // in ascending value order
};

struct CommandEntry {
  std::string_view name;
  CommandDefinition definition;
};

// --- Shorthands used by the command tables ---------------------------------------------------

inline DataItem var(std::string_view name) { return Variable{name}; }
inline DataItem masked(std::string_view name, std::int32_t mask) { return Variable{name, mask}; }
inline DataItem index(std::string_view name) { return Variable{name, 0, true}; }
inline DataItem constant(std::int16_t value) { return Constant{value}; }
inline DataItem dyn(std::string_view member, Position at) { return DynamicMember{member, at}; }
inline DataItem indexed(std::string_view array, std::string_view index_variable, Position at) {
  return Indexed{array, index_variable, at};
}

inline Line request(DataItem item) { return {Direction::kRequest, std::move(item)}; }
inline Line request(const char* variable) { return request(var(variable)); }
inline Line reply(DataItem item) { return {Direction::kReply, std::move(item)}; }
inline Line reply(const char* variable) { return reply(var(variable)); }

// Positions in the three files that hold resolved references: the universal commands, the
// common-practice commands and the device's own description.
inline constexpr Position univ5(std::int32_t line, std::int32_t column) {
  return {R"(00\\02\\0501\\UNIV5)", line, column};
}
inline constexpr Position common7(std::int32_t line, std::int32_t column) {
  return {R"(00\\03\\0701\\COMMON7)", line, column};
}
inline constexpr Position device(std::int32_t line, std::int32_t column) {
  return {R"(X7\\10\\0102\\Krx53x02)", line, column};
}

}  // namespace ddc::commands
