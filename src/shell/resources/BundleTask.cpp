/*
 * Moves a bundle task from pending to done, either by polling in Update, at once in ForceDone, or
 * with a ready bundle in SetDone. Once done, progress stays at 1 and the request is no longer
 * consulted.
 */
#include "shell/resources/BundleTask.h"

BundleTask::BundleTask(std::shared_ptr<engine::AssetBundleCreateRequest> r) : request(std::move(r)) {}

float BundleTask::progress() const {
    if (m_IsDone) return 1.0f;
    if (!request) return 0.0f;
    // With the request at 0.5 and two dependencies at 1 and 0, the result is 1.5 / 3 = 0.5.
    float sum = request->Progress();
    for (const auto& dep : dependencies) sum += dep ? dep->progress() : 0.0f;
    return sum / static_cast<float>(1 + dependencies.size());
}

bool BundleTask::CheckIsDone() const {
    // Without a request there is nothing to wait for, so the next Update finishes the task with a
    // null resource.
    if (!request) return true;
    for (const auto& dep : dependencies)
        if (dep && !dep->isDone()) return false;
    return request->IsDone();
}

void BundleTask::TakeBundleFromRequest() {
    resource = request ? request->GetAssetBundle() : nullptr;
    request.reset();
    m_IsDone = true;
}

void BundleTask::Update() {
    if (!m_IsDone && CheckIsDone()) TakeBundleFromRequest();
}

void BundleTask::SetDone(std::shared_ptr<engine::AssetBundle> loaded) {
    resource = std::move(loaded);
    m_IsDone = true;
}

void BundleTask::ForceDone() {
    if (!m_IsDone) TakeBundleFromRequest();
}

std::shared_ptr<engine::AssetBundle> BundleTask::bundle() const {
    return std::dynamic_pointer_cast<engine::AssetBundle>(resource);
}

void BundleTask::Destroy() {
    if (auto b = bundle()) b->Unload(false);
    dependencies.clear();
}

void BundleTask::ReleaseBundleAssets() {
    if (auto b = bundle()) b->Unload(true);
    dependencies.clear();
}
