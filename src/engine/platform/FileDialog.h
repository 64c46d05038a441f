#pragma once
// Native file choosers as a platform service. A desktop with a window can
// answer through the system's chooser; headless runs and tests answer from
// the product settings (SettingsFileDialog).
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileFilter {
    std::string name;                     // "CSV Files"
    std::vector<std::string> extensions;  // without the dot: "csv"
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The chosen path, or "" when the user cancels.
    virtual std::string SaveFilePanel(std::string_view title, std::string_view directory, std::string_view defaultName,
                                      std::string_view extension) = 0;
    // The chosen paths (at most one unless `multiselect`); empty when cancelled.
    virtual std::vector<std::string> OpenFilePanel(std::string_view title, std::string_view directory,
                                                   std::span<const FileFilter> filters, bool multiselect) = 0;
};

}  // namespace engine
