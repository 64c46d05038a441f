#pragma once
#include <cstdint>

#include "shell/net/MsgObject.h"

// A message that answers a request; RequestID pairs the two.
class ResponseMsgObject : public MsgObject {
public:
    std::int32_t RequestID = 0;
};
