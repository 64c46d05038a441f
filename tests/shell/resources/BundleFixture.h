#pragma once
// Writes small bundles (and the "data" manifest naming their dependencies)
// into the package or the writable data folder, and resets the loaders
// between tests.
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "ResourceFixture.h"
#include "engine/assets/AssetType.h"

namespace restest {

struct AssetSpec {
    std::string name;
    engine::AssetType type = engine::AssetType::Text;
    std::string payload;
};

class BundleFixture : public ResourceFixture {
protected:
    BundleFixture();
    ~BundleFixture() override;

    // A bundle at data/<path> of the package (or of the writable folder).
    void Bundle(const std::string& path, std::vector<AssetSpec> assets, std::vector<std::string> deps = {},
                bool downloaded = false);
    // The "data" manifest bundle listing every bundle written so far; loads it.
    void WriteManifestAndInit();
    // Runs frames until `done` holds; false after five seconds. Frames are
    // spaced a millisecond apart so the loader thread gets its turn.
    template <class F>
    bool RunUntil(F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    std::map<std::string, std::vector<std::string>> dependencies;
};

}  // namespace restest
