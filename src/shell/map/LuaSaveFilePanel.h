#pragma once
// The battle editor's team export and import. SaveTeamCfgWithData writes
// lineups to a CSV file picked in a save dialog; ImportFromCSV reads such a
// file, picked in an open dialog, back into one lineup file per team under
// "BattleEdit/" in the writable data folder. Both are static: the component
// carries no state.
//
// A lineup is "hero,row,column" entries joined by ";". CSV rows are
// "team_id,hero_id,pos" with pos = row * 1000 + column.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/platform/FileDialog.h"

class LuaSaveFilePanel : public engine::Component {
public:
    std::string_view TypeName() const override { return "LuaSaveFilePanel"; }

    // Team id -> lineup text.
    using Lineups = std::vector<std::pair<std::string, std::string>>;
    static constexpr std::string_view kTeamFolder = "BattleEdit";

    // Through the settings-answered dialog of the current environment; team
    // files go to its writable data folder.
    static void SaveTeamCfgWithData(Lineups content);
    static std::vector<std::string> ImportFromCSV();

    // Teams are written in ascending numeric id, then ids that are not
    // numbers in string order; within a team, column 4 down to 1, rows 1 to 8.
    static void SaveTeamCfgWithData(Lineups content, engine::FileDialog& dialog);
    static std::vector<std::string> ImportFromCSV(engine::FileDialog& dialog, const std::filesystem::path& dataFolder);

    // The order teams are written in (see above).
    static void SortTeams(Lineups& content);
    // True for an id that is a plain file name: not empty, not "." or "..", no path separator.
    static bool IsPlainFileName(std::string_view id);
};
