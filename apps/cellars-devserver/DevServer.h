#pragma once
// Subcommands of cellars-devserver. Each receives the arguments after its
// name and returns the process exit code (0 ok, 1 failure, 2 usage error).
#include <string>
#include <vector>

// `download`: the download server (version query and patch files).
int RunDownloadServer(const std::vector<std::string>& args);
