#include "engine/assets/AssetLoader.h"

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"

namespace engine {

AssetLoader::AssetLoader() : thread_([this](std::stop_token stop) { Run(stop); }) {}

AssetLoader::~AssetLoader() {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void AssetLoader::Enqueue(std::shared_ptr<LoaderJob> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t AssetLoader::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

AssetLoader& AssetLoader::Shared() {
    // The loader thread can drop the last hold on a bundle, which takes it off
    // the loaded list, and its jobs log: both are made first so they are torn
    // down after the thread has been joined at exit.
    (void)AssetBundle::GetAllLoadedAssetBundles();
    (void)Log::IsEnabled();
    static AssetLoader loader;
    return loader;
}

void AssetLoader::Run(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<LoaderJob> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job the main thread already completed on the spot is skipped.
        job->TryRun();
    }
}

}  // namespace engine
