/*
 * Gathers the settings keys from the constants of the classes that read them, plus a few literals,
 * and matches a given key against them. A key can be in the known list or belong to a prefix
 * family; for one that is neither, Closest searches the list passed in for a likely spelling. The
 * functions keep no state.
 */
#include "shell/app/SettingKeys.h"

#include <algorithm>
#include <cctype>

#include "engine/io/Settings.h"
#include "engine/net/DeviceInfo.h"
#include "engine/net/Reachability.h"
#include "engine/platform/SettingsFileDialog.h"
#include "shell/net/NetworkManager.h"
#include "shell/platform/ChannelStartup.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/GoogleSignInManager.h"
#include "shell/script/AppConst.h"
#include "shell/script/Util.h"
#include "shell/update/VersionManager.h"

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative char values other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance in a single row: before step i, row[j] is the cost of turning the first i-1
// characters of a into the first j of b. For "ab" and "b" the row goes from 0,1 to 1,1 and then
// 2,1, so the answer is 1.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, as the next column needs it as its
            // diagonal.
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> SettingKeys::Known() {
    std::vector<std::string> keys{
        std::string(engine::Reachability::kSettingKey),
        std::string(engine::DeviceInfo::kSettingKey),
        std::string(engine::Settings::SecretKeysMember),
        NetworkManager::kMaxFrameSetting,
        NetworkManager::kReceiveBacklogSetting,
        NetworkManager::kPoolHighWaterSetting,
        ChannelStartup::AttributionKeySetting,
        ChannelStartup::AppStoreIdSetting,
        CrashLogger::HostSetting,
        GoogleSignInManager::WebClientIdSetting,
        GoogleSignInManager::IosClientIdSetting,
        AppConst::DownloadHostSetting,
        std::string(Util::TranslationSaltKey),
        VersionManager::kStallTimeoutSetting,
        "packageId",                  // read where the scripts start
        "messagingDependencies",      // the messaging service's dependency check
        "messagingDependencyFrames",
        "messagingTaskFrames",
        std::string(engine::SettingsFileDialog::kSaveKey),
        std::string(engine::SettingsFileDialog::kOpenKey),
    };
    std::sort(keys.begin(), keys.end());
    // unique drops only neighbouring duplicates, so it depends on the sort above.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool SettingKeys::InFamily(std::string_view key) {
    // The desktop stand-ins of the vendor layers read one key per operation
    // ("facebook.login", "messaging.SubscribeAsync"; docs/platform.md).
    for (std::string_view family : {"facebook.", "apple.", "messaging."})
        if (key.starts_with(family) && key.size() > family.size()) return true;
    return false;
}

std::string SettingKeys::Closest(std::string_view key, const std::vector<std::string>& known) {
    std::string best;
    // One above the largest accepted distance, since the test below is strict. "packagid" is 1
    // away from "packageId" once both are lowered, so that key is suggested; on a tie the earlier
    // entry of known wins.
    std::size_t bestDistance = 3;
    for (const auto& k : known) {
        const std::size_t d = Lower(k) == Lower(key) ? 0 : EditDistance(Lower(k), Lower(key));
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}
