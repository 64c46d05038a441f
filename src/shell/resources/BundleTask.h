#pragma once
// One bundle carried through loading: an optional engine request, the handles
// on its direct dependencies and the number of outstanding loads.
#include <memory>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "shell/resources/LoadTask.h"
#include "shell/resources/LoadTaskR.h"

class BundleTask : public LoadTask {
public:
    explicit BundleTask(std::shared_ptr<engine::AssetBundleCreateRequest> request = nullptr);

    // One handle per manifest entry, in manifest order; each holds one
    // reference on the dependency's task. Empty when there are none.
    std::vector<std::shared_ptr<LoadTaskR>> dependencies;
    // Present while an asynchronous load runs.
    std::shared_ptr<engine::AssetBundleCreateRequest> request;
    int referenceCount = 1;

    // 1 when done, 0 without a request, else the mean of the request's and
    // the dependencies' progress.
    float progress() const override;
    // Always empty: a bundle that failed to load is still a finished task.
    std::string error() const override { return {}; }
    bool isDone() const override { return m_IsDone; }
    // Finishes once the request and every dependency are done.
    void Update() override;
    // Unloads the bundle, keeping objects already taken from it, and drops the
    // dependency handles.
    void Destroy() override;

    bool CheckIsDone() const;
    void SetDone(std::shared_ptr<engine::AssetBundle> loaded);
    // Completes the request on the spot (blocks until the engine has the bundle).
    void ForceDone();
    void SetDependencies(std::vector<std::shared_ptr<LoadTaskR>> deps) { dependencies = std::move(deps); }
    // Unloads the bundle together with every object loaded from it.
    void ReleaseBundleAssets();

    std::shared_ptr<engine::AssetBundle> bundle() const;

private:
    void TakeBundleFromRequest();
    bool m_IsDone = false;
};
