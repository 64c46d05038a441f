#pragma once
#include <cstddef>
#include <functional>

namespace testkit {

// Runs `body` on a fresh thread whose stack is `stackBytes` large and waits
// for it; an exception thrown by `body` is thrown again here. Shows that
// deep call chains fit the small stacks of mobile threads. Under
// ThreadSanitizer the stack is four times larger, as its frames are.
void RunOnStack(std::size_t stackBytes, const std::function<void()>& body);

}  // namespace testkit
