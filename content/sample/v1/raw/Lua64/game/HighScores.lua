-- The local high-score table: SQLite in the writable data folder, every
-- statement run as a database job (one at a time, off the main thread).
-- All functions run inside a coroutine (bind.start) and wait on their job.
HighScores = {}

local FILE = "highscores.db"

-- Beside the downloaded content tree, not inside it: wiping damaged
-- downloads must not take the player's scores with it.
local function WritableFolder()
    return (LoadManager.dataPath:match("^(.*)/[^/]+$")) or "."
end

-- Waits for a database job; a failed statement leaves its error on the
-- job's thread job.
local function Run(job)
    bind.await(job)
    local err = job.threadJob and job.threadJob.error
    if err ~= nil and err ~= "" then return nil, err end
    return job
end

function HighScores.Open()
    local opened, db = pcall(SqliteDatabase.New, WritableFolder() .. "/" .. FILE)
    if not opened then return false, db end
    HighScores.db = db
    local ok, err = Run(AppFacade.databaseManager:StartExecuteNonQuery(HighScores.db,
        "CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY, player TEXT NOT NULL, " ..
        "score INTEGER NOT NULL, played_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"))
    if ok then Log.Step("db", "high-score table open in %s", FILE) end
    return ok ~= nil, err
end

function HighScores.Add(player, score)
    if HighScores.db == nil then return false, "the high-score table is not open" end
    local ok, err = Run(AppFacade.databaseManager:StartExecuteNonQuery(HighScores.db,
        "INSERT INTO scores (player, score) VALUES (?, ?)", { player, score }))
    if ok then Log.Step("db", "score %d of %s stored", score, player) end
    return ok ~= nil, err
end

-- The best n scores as a list of {player=, score=}.
function HighScores.Top(n)
    if HighScores.db == nil then return nil, "the high-score table is not open" end
    local job, err = Run(AppFacade.databaseManager:StartExecuteQuery(HighScores.db,
        "SELECT player, score FROM scores ORDER BY score DESC, id LIMIT ?", { n }))
    if job == nil then return nil, err end
    local rows = job.Current and job.Current.Rows or {}
    Log.Step("db", "%d high scores read", #rows)
    return rows
end
