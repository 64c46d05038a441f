/*
 * Matches tasks by exact source and path; Auto matches only Auto.
 */
#include "shell/resources/LoadTask.h"

#include "shell/resources/LoadManager.h"

bool LoadTask::PathEquals(std::string_view otherPath, LoadSource otherSource) const {
    return otherSource == source && LoadManager::PathEquals(path, otherPath);
}
