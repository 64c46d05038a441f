#pragma once
#include "shell/jobs/DatabaseJob.h"

// A statement run for its effect: when it ends, Current() is nothing.
class DatabaseNonQueryJob : public DatabaseJob {
public:
    using DatabaseJob::DatabaseJob;
    void StartJob() override;
};
