/*
 * Pairs a row's values with a shared list of column names by position, and looks a value up by
 * scanning those names.
 */
#include "shell/jobs/DataRow.h"

#include <stdexcept>
#include <utility>

DataRow::DataRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DataValue> values)
    : columns_(std::move(columns)), values_(std::move(values)) {
    // Equal sizes let Find use a name's position in values_ without a check; the null test comes
    // first because it guards the dereference.
    if (!columns_ || columns_->size() != values_.size())
        throw std::invalid_argument("DataRow: the row has " + std::to_string(values_.size()) + " values for " +
                                    std::to_string(columns_ ? columns_->size() : 0) + " columns");
}

const DataValue* DataRow::Find(std::string_view column) const {
    for (std::size_t i = 0; i < columns_->size(); ++i)
        if ((*columns_)[i] == column) return &values_[i];
    return nullptr;
}

const DataValue& DataRow::operator[](std::string_view column) const {
    if (const DataValue* v = Find(column)) return *v;
    throw std::out_of_range("DataRow: no column named \"" + std::string(column) + "\"");
}
