#pragma once
// Keeps the client's TCP channels under string tags and ticks them once per
// frame on the main thread; every channel callback of a frame runs inside
// Tick(). Scripts create, connect and close channels by tag.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/Manager.h"
#include "shell/net/TcpChannel.h"

class NetworkManager : public Manager {
public:
    // Product setting: the longest frame length a server may announce.
    static constexpr const char* kMaxFrameSetting = "net_max_frame_size";
    // Product setting: received bytes a channel lets wait undelivered before
    // it stops reading.
    static constexpr const char* kReceiveBacklogSetting = "net_receive_backlog_bytes";
    // Product setting: free bytes the byte pool keeps before it gives arrays back.
    static constexpr const char* kPoolHighWaterSetting = "byte_pool_high_water_bytes";

    std::string_view TypeName() const override { return "NetworkManager"; }
    ~NetworkManager() override;

    void OnStart() override;
    void OnFrame() override { Tick(); }
    void OnDestroy() override { CloseAll(); }

    // The first channel with the tag, unchanged; else a new STOPPED one
    // (with the frame size and backlog limits of the current settings, which
    // also set the byte pool's high-water mark).
    std::shared_ptr<TcpChannel> CreateChannel(const std::string& host, std::int32_t port, const std::string& tag);
    // Null when no channel has the tag.
    std::shared_ptr<TcpChannel> GetChannel(const std::string& tag) const;
    void Connect(const std::string& host, std::int32_t port, const std::string& tag);
    // Closes (no callback) and forgets the first channel with the tag.
    void Close(const std::string& tag);
    void CloseAll();
    // Ticks every channel, walking by index and re-reading the length, so a
    // channel closed by a callback leaves at once and one created joins in.
    void Tick();
    void Tick(float deltaTime);

    const std::vector<std::shared_ptr<TcpChannel>>& Channels() const { return tcpChannels; }

private:
    std::vector<std::shared_ptr<TcpChannel>>::const_iterator Find(const std::string& tag) const;

    std::vector<std::shared_ptr<TcpChannel>> tcpChannels;
};
