/*
 * Exposes the networking classes to Lua and converts between script values and the types the
 * channel uses. Send and Receive adapt a call to TcpChannel, turning Lua strings into byte spans
 * and a FrameHeader into separate results. SetOnRevData and GetOnRevData do the same for the
 * receive callback, wrapping it in one direction and unwrapping it in the other. AddNetBinders
 * registers these adapters together with the members that need no conversion.
 */
#include "shell/net/NetBindings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/Class.h"
#include "bind/LuaFunction.h"
#include "bind/Out.h"
#include "shell/net/Binutils.h"
#include "shell/net/NetworkManager.h"
#include "shell/net/TcpChannel.h"

namespace {

using bindings::ByteBuffer;
using bindings::Out;

// The result only points into b, so b must outlive it and stay unchanged meanwhile.
std::span<const std::byte> BytesOf(const ByteBuffer& b) {
    return {reinterpret_cast<const std::byte*>(b.bytes.data()), b.bytes.size()};
}

// Scripts pass flag before sequence here, while Receive and the callback give sequence before
// flag; swapping them would still compile, as both are int32 on the script side.
void Send(TcpChannel& c, std::int32_t UserID, std::int32_t MsgID, std::int32_t RoomID, std::int32_t RequestID,
          const std::string& SessionID, std::int32_t flag, std::int32_t sequence, std::int32_t apkVersion,
          std::int32_t resVersion, std::int32_t dataVersion, std::optional<ByteBuffer> data) {
    // An absent data is sent as empty content. Otherwise the span points into the data parameter,
    // which lives until this function returns.
    const std::span<const std::byte> content = data ? BytesOf(*data) : std::span<const std::byte>{};
    // The cast keeps only the low 8 bits of flag, so 258 goes out as 2.
    c.Send(UserID, MsgID, RoomID, RequestID, SessionID, static_cast<std::uint8_t>(flag), sequence, apkVersion,
           resVersion, dataVersion, content);
}

// channel:Receive() -> ok, userID, msgID, roomID, requestID, sequence, flag,
// apkVersion, resVersion, dataVersion, sessionID, msgContentLen: the out
// parameters in their order; then the content itself as a Lua string, which
// scripts would otherwise have to cut out of the receive buffer.
bool Receive(TcpChannel& c, Out<std::int32_t>& userID, Out<std::int32_t>& msgID, Out<std::int32_t>& roomID,
             Out<std::int32_t>& requestID, Out<std::int32_t>& sequence, Out<std::int32_t>& flag,
             Out<std::int32_t>& apkVersion, Out<std::int32_t>& resVersion, Out<std::int32_t>& dataVersion,
             Out<std::string>& sessionID, Out<std::int32_t>& msgContentLen, Out<ByteBuffer>& content) {
    // The header and length start at zero, so whatever Receive does not fill in reaches the script
    // as 0.
    FrameHeader h;
    std::int32_t length = 0;
    const bool ok = c.Receive(h, sessionID.value, length);
    userID.value = h.UserID;
    msgID.value = h.MsgID;
    roomID.value = h.RoomID;
    requestID.value = h.RequestID;
    sequence.value = h.sequence;
    flag.value = h.flag;
    apkVersion.value = h.apkVersion;
    resVersion.value = h.resVersion;
    dataVersion.value = h.dataVersion;
    msgContentLen.value = length;
    // Has to come after c.Receive, which sets length; length, not the size of the receive buffer,
    // decides how many bytes the script gets.
    content.value = ByteBuffer(c.RecvMsgContent().data(), static_cast<std::size_t>(length));
    return ok;
}

// What scripts see of OnRevData: the header fields one by one, the session
// id and the content as a Lua string of exactly its bytes.
using ScriptRevData = std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::string,
                                         ByteBuffer)>;

void SetOnRevData(TcpChannel& c, ScriptRevData f) {
    // An empty function is stored as null rather than wrapped. A wrapper around it would count as
    // a handler, and calling it would throw std::bad_function_call.
    if (!f) {
        c.OnRevData = nullptr;
        return;
    }
    // The lambda owns f, so the handler lasts as long as OnRevData holds it. The session view is
    // copied into a string of its own for the script.
    c.OnRevData = [f = std::move(f)](const FrameHeader& h, std::string_view session, std::span<const std::byte> data) {
        f(h.UserID, h.MsgID, h.RoomID, h.RequestID, h.sequence, h.flag, h.apkVersion, h.resVersion, h.dataVersion,
          std::string(session), ByteBuffer(data.data(), data.size()));
    };
}

// The reverse of SetOnRevData: it gives scripts a function that takes separate values and rebuilds
// the header and spans that the stored callback expects.
std::optional<ScriptRevData> GetOnRevData(TcpChannel& c) {
    if (!c.OnRevData) return std::nullopt;
    // Captures a copy of the callback, so a script can keep the old handler, install its own and
    // still call the old one from it.
    return ScriptRevData([d = c.OnRevData](std::int32_t userID, std::int32_t msgID, std::int32_t roomID,
                                           std::int32_t requestID, std::int32_t sequence, std::int32_t flag,
                                           std::int32_t apkVersion, std::int32_t resVersion, std::int32_t dataVersion,
                                           std::string session, ByteBuffer data) {
        // The values fill FrameHeader by position, so their order must follow its fields. Braces
        // reject a narrowing from int32 to uint8, hence the cast on flag.
        const FrameHeader h{userID, msgID, roomID, requestID, sequence, static_cast<std::uint8_t>(flag),
                            apkVersion, resVersion, dataVersion};
        // session and data are parameters of this lambda, so the views passed on here last only
        // for the duration of the call.
        d(h, session, BytesOf(data));
    });
}

}  // namespace

void AddNetBinders(bindings::BinderRegistry& reg) {
    reg.Add("net", [](lua_State* L) {
        // Connect is used both without arguments and with a host and port, so two lambdas register
        // one form each under the same name. MaxFrameSize, ReceiveBacklogBytes and OnRevData are
        // given a getter and a setter, so script assignments to them go through a function.
        bindings::Class<TcpChannel>(L, "TcpChannel")
            .Constructor<std::string, std::int32_t, std::string>()  // TcpChannel.New(host, port, tag)
            .Method("Tick", &TcpChannel::Tick)
            .Method("Connect", [](TcpChannel& c) { c.Connect(); })
            .Method("Connect", [](TcpChannel& c, const std::string& host, std::int32_t port) { c.Connect(host, port); })
            .Method("Send", &Send)
            .Method("Receive", &Receive)
            .Method("Close", &TcpChannel::Close)
            .Property("tag", &TcpChannel::tag)
            .Property("port", &TcpChannel::port)
            .Property("host", &TcpChannel::host)
            .Property("IsConnected", &TcpChannel::IsConnected)
            .Property("MaxFrameSize", &TcpChannel::MaxFrameSize, &TcpChannel::SetMaxFrameSize)
            .Property("ReceiveBacklogBytes", &TcpChannel::ReceiveBacklogBytes, &TcpChannel::SetReceiveBacklogBytes)
            .Property("OnConnectFinish", &TcpChannel::OnConnectFinish)
            .Property("OnDisconnect", &TcpChannel::OnDisconnect)
            .Property("OnChannelError", &TcpChannel::OnChannelError)
            .Property("OnRevData", &GetOnRevData, &SetOnRevData);
        // Tick is overloaded in NetworkManager, so a plain member pointer would be ambiguous here;
        // the lambda picks the form that works out the frame time itself.
        bindings::Class<NetworkManager>(L, "NetworkManager")
            .Base<Manager>()
            .Method("CreateChannel", &NetworkManager::CreateChannel)
            .Method("Connect", &NetworkManager::Connect)
            .Method("Close", &NetworkManager::Close)
            .Method("CloseAll", &NetworkManager::CloseAll)
            .Method("Tick", [](NetworkManager& m) { m.Tick(); });
        bindings::Class<Binutils>(L, "Binutils")
            .Static("HexDump", [](std::optional<ByteBuffer> bytes, std::optional<std::int32_t> bytesPerLine) {
                const int perLine = bytesPerLine.value_or(16);
                // Passes the missing value on as nullopt instead of an empty span, so HexDump can
                // tell nil from an empty string. The line width falls back to 16 when the script
                // leaves it out.
                if (!bytes) return Binutils::HexDump(std::nullopt, perLine);
                return Binutils::HexDump(std::optional(BytesOf(*bytes)), perLine);
            });
    });
}
