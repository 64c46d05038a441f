/*
 * Converts battle lineups between the editor's text form and CSV. Export sorts the teams, parses
 * each lineup into a position map and writes one row per hero. Import goes the other way: it
 * gathers consecutive rows of one team into a lineup text and writes that to the team's own file
 * when the id changes or the input ends. Bad entries and rows are logged and skipped, so one of
 * them does not stop the rest. The overloads without a dialog parameter supply one built from the
 * current environment's settings.
 */
#include "shell/map/LuaSaveFilePanel.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "engine/platform/SettingsFileDialog.h"

namespace {

#ifdef _WIN32
constexpr std::string_view kLineBreak = "\r\n";
#else
constexpr std::string_view kLineBreak = "\n";
#endif
// The UTF-8 byte order mark. On import it falls in the header line, which is skipped, so it does
// not end up in a team id.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "team_id,hero_id,pos";

// Returns one piece more than there are separators: "a;b;" gives "a", "b" and "", and empty text
// gives a single empty piece.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

// A carriage return is dropped only at the end, where splitting a CRLF file on line feeds leaves
// it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A whole decimal integer (an optional minus sign, digits), or nothing.
std::optional<long long> Integer(std::string_view s) {
    s = Trim(s);
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Requiring the parse to stop at the very end rejects text such as "12x"; a number too large
    // for long long is reported through `ec`.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

bool LuaSaveFilePanel::IsPlainFileName(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    // The explicit length 3 keeps the NUL character in the search set; without it the literal
    // would end at the backslash. Both slashes are refused on every platform.
    return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void LuaSaveFilePanel::SortTeams(Lineups& content) {
    // Ids "10", "abc", "2" come out as "2", "10", "abc". Ids equal as numbers fall back to string
    // order, so "07" comes before "7".
    std::stable_sort(content.begin(), content.end(), [](const auto& a, const auto& b) {
        auto na = Integer(a.first), nb = Integer(b.first);
        if (na && nb) return *na != *nb ? *na < *nb : a.first < b.first;
        if (na || nb) return na.has_value();  // numbers first
        return a.first < b.first;
    });
}

void LuaSaveFilePanel::SaveTeamCfgWithData(Lineups content) {
    engine::Environment& env = engine::Environment::Current();
    engine::SettingsFileDialog dialog(env.GetSettings());
    SaveTeamCfgWithData(std::move(content), dialog);
}

std::vector<std::string> LuaSaveFilePanel::ImportFromCSV() {
    engine::Environment& env = engine::Environment::Current();
    engine::SettingsFileDialog dialog(env.GetSettings());
    return ImportFromCSV(dialog, env.GetPaths().PersistentDataPath());
}

void LuaSaveFilePanel::SaveTeamCfgWithData(Lineups content, engine::FileDialog& dialog) {
    const std::string path = dialog.SaveFilePanel("Export", "", "阵容导出列表", "csv");
    // An empty path means no file was chosen, so nothing is written or logged.
    if (path.empty()) return;
    // Binary mode stops the stream from translating line ends, which would turn the "\r\n" of
    // kLineBreak into "\r\r\n" on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        engine::Log::Error("SaveTeamCfgWithData: cannot write " + path);
        return;
    }
    out << kBom << kHeader << kLineBreak;
    SortTeams(content);
    for (const auto& [team, lineup] : content) {
        // A comma or line break in the id would shift every field of its rows.
        if (team.find_first_of(",\r\n") != std::string::npos) {
            engine::Log::Error("SaveTeamCfgWithData: team id \"" + team + "\" cannot be written to a CSV row; skipped");
            continue;
        }
        std::map<long long, std::string> heroes;  // position -> hero id; a later entry wins
        for (const std::string& entry : Split(lineup, ';')) {
            if (Trim(entry).empty()) continue;  // "a;b;" ends with an empty entry
            auto fields = Split(entry, ',');
            // With fewer than three fields all three values stay empty, so short entries and
            // non-numeric ones share the error below. Fields after the third are ignored.
            std::optional<long long> hero = fields.size() >= 3 ? Integer(fields[0]) : std::nullopt;
            std::optional<long long> row = fields.size() >= 3 ? Integer(fields[1]) : std::nullopt;
            std::optional<long long> column = fields.size() >= 3 ? Integer(fields[2]) : std::nullopt;
            if (!hero || !row || !column) {
                engine::Log::Error("SaveTeamCfgWithData: team " + team + ": entry \"" + entry +
                                   "\" is not hero,row,column; skipped");
                continue;
            }
            // Row 2, column 3 becomes key 2003, which is also the pos written to the file. The
            // hero id keeps its original digits, minus surrounding blanks.
            heroes[*row * 1000 + *column] = std::string(Trim(fields[0]));
        }
        // Looks up each grid position in output order: 1004, 2004 up to 8004, then 1003 and so on.
        // An entry whose key is not among these 32 produces no row.
        for (int column = 4; column >= 1; --column)
            for (int row = 1; row <= 8; ++row)
                if (auto it = heroes.find(row * 1000 + column); it != heroes.end())
                    out << team << ',' << it->second << ',' << it->first << kLineBreak;
    }
    out.close();
    // Checked after close, because buffered data may only fail to write when it is flushed.
    if (!out) engine::Log::Error("SaveTeamCfgWithData: writing " + path + " failed");
}

std::vector<std::string> LuaSaveFilePanel::ImportFromCSV(engine::FileDialog& dialog,
                                                        const std::filesystem::path& dataFolder) {
    const engine::FileFilter filters[] = {{"CSV Files", {"csv"}}};
    auto chosen = dialog.OpenFilePanel("选择导入文件", "", filters, false);
    if (chosen.empty() || chosen.front().empty()) return {};
    const std::string file = chosen.front();

    const std::filesystem::path folder = dataFolder / kTeamFolder;
    std::error_code ec;
    // The error_code overload does not throw; if the folder could not be made, the failure shows
    // up when a team file is written.
    std::filesystem::create_directories(folder, ec);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::Log::Error("ImportFromCSV: cannot read " + file);
        return {};
    }
    std::stringstream whole;
    whole << in.rdbuf();
    std::vector<std::string> lines = Split(whole.str(), '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the file's last line break

    // Replaces the team's file with `text`. The id must already have passed IsPlainFileName, since
    // it becomes part of the path.
    auto flush = [&](const std::string& team, const std::string& text) {
        engine::Log::Info(team + " " + text);
        const std::filesystem::path target = folder / (team + ".txt");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) engine::Log::Error("ImportFromCSV: cannot write " + target.string());
    };

    std::vector<std::string> teams;
    std::string previous;
    std::string text;
    std::optional<std::string> refused;  // the id whose rows are being skipped
    for (std::size_t i = 1; i < lines.size(); ++i) {  // line 1 is the header, whatever it says
        const std::size_t lineNo = i + 1;
        std::string_view line = lines[i];
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        auto fields = Split(line, ',');
        auto fail = [&](const std::string& why) {
            engine::Log::Error("ImportFromCSV: " + file + ": line " + std::to_string(lineNo) + " skipped: " + why);
        };
        if (fields.size() < 3) {
            fail("expected team_id,hero_id,pos");
            continue;
        }
        const std::string& team = fields[0];  // kept exactly: it names a file
        auto hero = Integer(fields[1]);
        auto pos = Integer(fields[2]);
        if (!hero || !pos) {
            fail(std::string(!hero ? "hero_id" : "pos") + " is not a decimal integer");
            continue;
        }
        if (!IsPlainFileName(team)) {
            // Only the first of consecutive rows with the same refused id is reported. An empty
            // `refused` compares unequal to any id.
            if (team != refused)
                fail("team id \"" + team + "\" is not a plain file name; its rows are skipped");
            refused = team;
            continue;
        }
        // An accepted row ends the run, so the same bad id is reported again if it returns later.
        refused.reset();
        // A new id closes the previous team. `text` is still empty at the first team, so nothing
        // is flushed then.
        if (team != previous || teams.empty()) {
            teams.push_back(team);
            if (!text.empty()) flush(previous, text);
            text.clear();
            previous = team;
        } else {
            text += ';';
        }
        // Undoes the export formula: pos 2003 gives row 2, column 3, so hero 15 is stored as
        // "15,2,3".
        text += std::string(Trim(fields[1])) + "," + std::to_string(*pos / 1000) + "," + std::to_string(*pos % 1000);
    }
    // The last team has no following id change to trigger its flush.
    if (!text.empty()) flush(previous, text);
    return teams;
}
