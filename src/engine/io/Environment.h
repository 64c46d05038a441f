#pragma once
// What the running player offers every subsystem, like a device's platform
// services: the folders, the read-only package store, the product settings and
// the stored preferences. The player (or a test) builds one and makes it
// current for its lifetime; code reads it through Environment::Current().
#include <filesystem>
#include <memory>

#include "engine/io/PackageStore.h"
#include "engine/io/Paths.h"
#include "engine/io/Preferences.h"
#include "engine/io/Settings.h"

namespace engine {

class Environment {
public:
    // Desktop layout: the package folder read through a FolderPackageStore,
    // "settings.json" loaded from it when present, preferences in `dataDir`.
    static std::unique_ptr<Environment> ForDesktop(const std::filesystem::path& packageDir,
                                                   const std::filesystem::path& dataDir);
    Environment(Paths paths, std::unique_ptr<PackageStore> store);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const Paths& GetPaths() const { return paths_; }
    const PackageStore& Package() const { return *store_; }
    Settings& GetSettings() { return settings_; }
    Preferences& Prefs() { return *prefs_; }

    // The environment made current last; throws std::logic_error when none is.
    static Environment& Current();
    static bool HasCurrent();

    // Makes `env` current until the scope ends, then restores the previous one.
    class Scope {
    public:
        explicit Scope(Environment& env);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Environment* previous_;
    };

private:
    Paths paths_;
    std::unique_ptr<PackageStore> store_;
    Settings settings_;
    std::unique_ptr<Preferences> prefs_;
};

}  // namespace engine
