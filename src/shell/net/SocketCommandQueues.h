#pragma once
// The command queue and record pool a channel shares with its I/O threads.
#include <memory>
#include <optional>

#include "shell/jobs/ConcurrentQueue.h"
#include "shell/net/SocketCommand.h"

class SocketCommandQueues {
public:
    using Record = std::unique_ptr<SocketCommand>;

    // A cleared record from the pool, or a new one when the pool is empty.
    Record Take() {
        if (std::optional<Record> r = pool.Dequeue()) return std::move(*r);
        return std::make_unique<SocketCommand>();
    }
    void Post(Record record) { queue.Enqueue(std::move(record)); }
    void Post(SocketCommand::Type type, std::uint64_t socket) {
        Record r = Take();
        r->DataType = type;
        r->ConnectSocket = socket;
        Post(std::move(r));
    }
    void Recycle(Record record) {
        record->Dispose();
        pool.Enqueue(std::move(record));
    }

    Framework::ConcurrentQueue<Record> pool;   // _socketCommandPool
    Framework::ConcurrentQueue<Record> queue;  // _socketCommandQueue
};
