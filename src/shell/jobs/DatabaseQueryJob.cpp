#include "shell/jobs/DatabaseQueryJob.h"

#include "shell/jobs/DataTable.h"
#include "shell/jobs/SqliteDatabase.h"

void DatabaseQueryJob::StartJob() {
    // The worker gets its own copies of the plain data, never this handle.
    Submit([db = database(), sql = query(), values = params()]() -> std::any {
        return values ? db->ExecuteQuery(sql, *values) : db->ExecuteQuery(sql);
    });
}

std::shared_ptr<const DataTable> DatabaseQueryJob::Table() const {
    return threadJob() ? threadJob()->ResultAs<DataTable>() : nullptr;
}
