#pragma once
// A file dialog that asks nobody: the save dialog answers the setting
// "saveDialogPath", the open dialog "openDialogPath" (set in settings.json or
// with --set on the command line). A missing or empty setting is a cancel.
#include "engine/io/Settings.h"
#include "engine/platform/FileDialog.h"

namespace engine {

class SettingsFileDialog : public FileDialog {
public:
    static constexpr std::string_view kSaveKey = "saveDialogPath";
    static constexpr std::string_view kOpenKey = "openDialogPath";

    explicit SettingsFileDialog(const Settings& settings) : settings_(settings) {}

    std::string SaveFilePanel(std::string_view title, std::string_view directory, std::string_view defaultName,
                              std::string_view extension) override;
    std::vector<std::string> OpenFilePanel(std::string_view title, std::string_view directory,
                                           std::span<const FileFilter> filters, bool multiselect) override;

private:
    const Settings& settings_;
};

}  // namespace engine
