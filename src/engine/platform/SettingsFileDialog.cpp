/*
 * Looks the path up in the settings on each call instead of keeping a copy; the directory, name,
 * extension and filter arguments play no part in the answer.
 */
#include "engine/platform/SettingsFileDialog.h"

#include "engine/core/Log.h"

namespace engine {

std::string SettingsFileDialog::SaveFilePanel(std::string_view title, std::string_view, std::string_view,
                                              std::string_view) {
    std::string path = settings_.GetString(kSaveKey);
    if (path.empty()) Log::Info(std::string(title) + ": no " + std::string(kSaveKey) + " set; cancelled");
    return path;
}

std::vector<std::string> SettingsFileDialog::OpenFilePanel(std::string_view title, std::string_view,
                                                           std::span<const FileFilter>, bool) {
    std::string path = settings_.GetString(kOpenKey);
    if (path.empty()) {
        Log::Info(std::string(title) + ": no " + std::string(kOpenKey) + " set; cancelled");
        return {};
    }
    // One path at most comes back, even when several may be selected.
    return {path};
}

}  // namespace engine
