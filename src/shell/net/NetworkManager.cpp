/*
 * Keeps a list of TCP channels that are looked up by tag, and drives them from the frame tick.
 * CreateChannel applies the current settings and adds to the list, Close and CloseAll take
 * channels out before closing them, and Tick passes the frame time to those listed. Channels are
 * shared pointers, so one that has left the list lives on while someone still holds it.
 */
#include "shell/net/NetworkManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/jobs/BytesAllocator.h"

NetworkManager::~NetworkManager() { CloseAll(); }

void NetworkManager::OnStart() { tcpChannels.clear(); }

// Compares the tags in list order on each call, so a changed tag on a channel takes effect at the
// next lookup.
std::vector<std::shared_ptr<TcpChannel>>::const_iterator NetworkManager::Find(const std::string& tag) const {
    return std::find_if(tcpChannels.begin(), tcpChannels.end(), [&](const auto& c) { return c->tag == tag; });
}

std::shared_ptr<TcpChannel> NetworkManager::CreateChannel(const std::string& host, std::int32_t port,
                                                          const std::string& tag) {
    // For a known tag the host and port passed in are ignored, and the settings are not applied
    // again.
    if (auto found = Find(tag); found != tcpChannels.end()) return *found;
    auto channel = std::make_shared<TcpChannel>(host, port, tag);
    // Without a current environment the channel keeps the limits it was constructed with.
    if (engine::Environment::HasCurrent()) {
        const auto& settings = engine::Environment::Current().GetSettings();
        channel->SetMaxFrameSize(settings.GetInt(kMaxFrameSetting, TcpStreamCoDec::kDefaultMaxFrameSize));
        std::int64_t backlog = settings.GetInt(kReceiveBacklogSetting, TcpChannel::kDefaultReceiveBacklogBytes);
        if (backlog < 0) {
            engine::Log::Warning(std::string(kReceiveBacklogSetting) + ": " + std::to_string(backlog) +
                                 " is negative; using " + std::to_string(TcpChannel::kDefaultReceiveBacklogBytes));
            backlog = TcpChannel::kDefaultReceiveBacklogBytes;
        }
        channel->SetReceiveBacklogBytes(backlog);
        // The pool is shared, so this reaches beyond the new channel, and each newly created
        // channel sets it again.
        BytesAllocator::Shared().SetHighWaterBytes(
            settings.GetInt(kPoolHighWaterSetting, BytesAllocator::kDefaultHighWaterBytes));
    }
    tcpChannels.push_back(channel);
    return channel;
}

std::shared_ptr<TcpChannel> NetworkManager::GetChannel(const std::string& tag) const {
    const auto found = Find(tag);
    return found == tcpChannels.end() ? nullptr : *found;
}

void NetworkManager::Connect(const std::string& host, std::int32_t port, const std::string& tag) {
    // An unknown tag is silently ignored, as it is in Close.
    if (auto channel = GetChannel(tag)) channel->Connect(host, port);
}

void NetworkManager::Close(const std::string& tag) {
    const auto found = Find(tag);
    if (found == tcpChannels.end()) return;
    // The copy is needed because erase drops the list's reference and invalidates found; without
    // it the channel could be destroyed before Close runs.
    const std::shared_ptr<TcpChannel> channel = *found;  // may be the one being ticked
    tcpChannels.erase(found);
    channel->Close();
}

void NetworkManager::CloseAll() {
    // Taken out first: a channel's Close cannot reach the list, but the walk
    // must not see it change under it either way.
    std::vector<std::shared_ptr<TcpChannel>> closing;
    closing.swap(tcpChannels);
    for (const auto& channel : closing) channel->Close();
}

void NetworkManager::Tick() {
    // GetWorld is asked only when the manager is attached to a scene object; otherwise the
    // channels are ticked with a time step of 0.
    const bool attached = GetSceneObject() != nullptr;
    Tick(attached ? GetWorld().Time().deltaTime : 0.0f);
}

void NetworkManager::Tick(float deltaTime) {
    for (std::size_t i = 0; i < tcpChannels.size(); ++i) {
        const std::shared_ptr<TcpChannel> channel = tcpChannels[i];  // alive even if a callback closes it
        channel->Tick(deltaTime);
    }
}
