/*
 * Shares one column list among its rows; appending values of another length throws.
 */
#include "shell/jobs/DataTable.h"

#include <utility>

DataTable::DataTable(std::vector<std::string> columns)
    : columns_(std::make_shared<const std::vector<std::string>>(std::move(columns))) {}

void DataTable::AddRow(std::vector<DataValue> values) { rows_.emplace_back(columns_, std::move(values)); }
