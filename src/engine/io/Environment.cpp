/*
 * Builds the environment and tracks which one is current through a single global pointer, which
 * owns nothing. A Scope swaps that pointer and puts the old one back.
 */
#include "engine/io/Environment.h"

#include <stdexcept>

#include "engine/io/FolderPackageStore.h"

namespace engine {

namespace {
Environment* g_current = nullptr;  // the platform's one running environment
}

std::unique_ptr<Environment> Environment::ForDesktop(const std::filesystem::path& packageDir,
                                                     const std::filesystem::path& dataDir) {
    Paths paths = Paths::ForDesktop(packageDir, dataDir);
    // Must run before the next line moves `paths` away.
    auto store = std::make_unique<FolderPackageStore>(paths.PackageDataPath());
    auto env = std::make_unique<Environment>(std::move(paths), std::move(store));
    if (env->Package().Exists(Settings::FileName)) env->GetSettings().LoadFrom(env->Package());
    return env;
}

// Reads paths_, not the moved-from parameter; paths_ is declared before prefs_ and so is
// initialized first.
Environment::Environment(Paths paths, std::unique_ptr<PackageStore> store)
    : paths_(std::move(paths)),
      store_(std::move(store)),
      prefs_(std::make_unique<Preferences>(paths_.PersistentDataPath())) {}

Environment::~Environment() {
    if (g_current == this) g_current = nullptr;
}

Environment& Environment::Current() {
    if (!g_current) throw std::logic_error("no engine environment is current");
    return *g_current;
}

bool Environment::HasCurrent() { return g_current != nullptr; }

// Nested scopes must end in reverse order, as each restores the pointer it found.
Environment::Scope::Scope(Environment& env) : previous_(g_current) { g_current = &env; }
Environment::Scope::~Scope() { g_current = previous_; }

}  // namespace engine
