#pragma once
// The result of a query: the column names in select order and the rows in the
// order SQLite returned them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "shell/jobs/DataRow.h"

class DataTable {
public:
    DataTable() : DataTable(std::vector<std::string>{}) {}
    explicit DataTable(std::vector<std::string> columns);

    // Appends a row; its values follow the column order.
    void AddRow(std::vector<DataValue> values);

    const std::vector<std::string>& Columns() const { return *columns_; }
    const std::vector<DataRow>& Rows() const { return rows_; }
    std::size_t RowCount() const { return rows_.size(); }

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<DataRow> rows_;
};
