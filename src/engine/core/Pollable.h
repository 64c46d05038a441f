#pragma once
// Anything a routine (or a script coroutine) can wait on answers one question,
// asked once per frame on the main thread: is it still running?
// Job handles, load handles, database jobs and HTTP requests implement it.
namespace engine {

class Pollable {
public:
    virtual ~Pollable() = default;
    virtual bool IsRunning() const = 0;
};

}  // namespace engine
