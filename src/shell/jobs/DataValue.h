#pragma once
// One value as SQLite stored it: NULL, INTEGER, REAL, TEXT or BLOB. Values
// keep their storage class, so a script reads back an integer as an integer
// and a blob as bytes, never a text rendering of them.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using DataBlob = std::vector<std::uint8_t>;
using DataValue = std::variant<std::monostate, std::int64_t, double, std::string, DataBlob>;
