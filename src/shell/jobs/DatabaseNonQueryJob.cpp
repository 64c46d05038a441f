/*
 * Hands a worker copies of the database handle, SQL and values, and yields an empty result.
 */
#include "shell/jobs/DatabaseNonQueryJob.h"

#include "shell/jobs/SqliteDatabase.h"

void DatabaseNonQueryJob::StartJob() {
    Submit([db = database(), sql = query(), values = params()]() -> std::any {
        if (values) {
            db->ExecuteNonQuery(sql, *values);
        } else {
            db->ExecuteNonQuery(sql);
        }
        return {};
    });
}
