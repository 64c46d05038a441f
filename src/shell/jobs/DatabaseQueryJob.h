#pragma once
#include "shell/jobs/DatabaseJob.h"

class DataTable;

// A statement whose rows come back: when it ends, Current() holds its DataTable.
class DatabaseQueryJob : public DatabaseJob {
public:
    using DatabaseJob::DatabaseJob;
    void StartJob() override;

    // The rows once the statement has ended well; null before, or on failure.
    std::shared_ptr<const DataTable> Table() const;
};
