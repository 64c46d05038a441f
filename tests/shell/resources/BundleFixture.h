#pragma once
// Writes small bundles (and the "data" manifest naming their dependencies)
// into the package or the writable data folder, and resets the loaders
// between tests.
#include <map>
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
    // Runs frames until `done` holds (at most `limit` frames); false on time-out.
    template <class F>
    bool RunUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.Step();
        }
        return done();
    }

    std::map<std::string, std::vector<std::string>> dependencies;
};

}  // namespace restest
