/*
 * Schedules and cancels notifications through the Java class and keeps their ids in one
 * preference, joined by "=". Init reads that list at start-up and cancels each id in it.
 * Cancelling does not take an id off the list. Exceptions thrown while creating or cancelling are
 * logged and go no further.
 */
#include "shell/platform/LocalNotificationService.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "shell/platform/PlatformServices.h"

LocalNotificationService& LocalNotificationService::Inst() {
    static LocalNotificationService instance;
    return instance;
}

std::vector<std::string> LocalNotificationService::SplitIds(const std::string& list) {
    std::vector<std::string> ids;
    if (list.empty()) return ids;
    // "a==b" gives "a", "" and "b"; Init skips the empty one.
    for (std::size_t start = 0;;) {
        std::size_t sep = list.find('=', start);
        ids.push_back(list.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return ids;
}

void LocalNotificationService::Init() {
    std::string list = engine::Environment::Current().Prefs().GetString(ListPreference);
    for (const std::string& id : SplitIds(list))
        if (!id.empty()) CancelNotification(id);
}

void LocalNotificationService::CreateNotification(const std::string& notId, int seconds, const std::string& content) {
    // "=" separates the stored ids: such an id would be split apart at the next
    // start and its notification never cancelled, so it is refused.
    if (notId.empty() || notId.find('=') != std::string::npos) {
        engine::Log::Error("notification id \"" + notId + "\" refused: ids must be non-empty and contain no '='");
        return;
    }
    try {
        // The Java call comes first, so an id is stored only if scheduling did not throw.
        PlatformServices::Current().Java().CallStatic(JavaClass, "createNotification", notId, seconds, content);
        engine::Preferences& prefs = engine::Environment::Current().Prefs();
        std::string list = prefs.GetString(ListPreference);
        std::vector<std::string> ids = SplitIds(list);
        if (std::find(ids.begin(), ids.end(), notId) != ids.end()) {
            prefs.SetString(ListPreference, list);
            return;
        }
        // The first id is stored alone; after that "a=b" and "c" become "a=b=c".
        prefs.SetString(ListPreference, ids.empty() ? notId : list + "=" + notId);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

void LocalNotificationService::CancelNotification(const std::string& notId) {
    // Catching here lets Init go on to the next id when one cancel fails.
    try {
        PlatformServices::Current().Java().CallStatic(JavaClass, "cancelNotification", notId);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}
