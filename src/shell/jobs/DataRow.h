#pragma once
// One row of a query result: the values by column name (or by position). The
// column names are shared by every row of the table.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/jobs/DataValue.h"

class DataRow {
public:
    DataRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DataValue> values);

    // The value of the first column so named; std::out_of_range naming the
    // column when the row has none.
    const DataValue& operator[](std::string_view column) const;
    // Null when the row has no such column.
    const DataValue* Find(std::string_view column) const;

    const DataValue& At(std::size_t index) const { return values_.at(index); }
    std::size_t Count() const { return values_.size(); }
    const std::vector<std::string>& Columns() const { return *columns_; }
    const std::vector<DataValue>& Values() const { return values_; }

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<DataValue> values_;
};
