#pragma once
// Makes the response object registered for a response type. The shell
// registers no types itself; protocol code does, once, at start-up.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "shell/net/BaseResponse.h"

class ResponseFactory {
public:
    using Maker = std::function<std::unique_ptr<BaseResponse>()>;

    template <class T>
    static void Register(std::int32_t rType) {
        Register(rType, [] { return std::make_unique<T>(); });
    }
    static void Register(std::int32_t rType, Maker maker);
    static void Unregister(std::int32_t rType);

    // A new response of the registered class; null, with the error
    // "Response type {rType} not found" logged, when none is registered.
    static std::unique_ptr<BaseResponse> CreateResponse(std::int32_t rType);

private:
    struct Registry {
        std::mutex mutex;
        std::map<std::int32_t, Maker> IdToType;
    };
    static Registry& Types();
};
