/*
 * Lets derived requests append raw bytes to a buffer, or strings through the LuaBitConverterHelper
 * writer.
 */
#include "shell/net/BaseRequest.h"

void BaseRequest::_WriteBytesToMS(std::vector<std::byte>& ms, std::span<const std::byte> bs) {
    ms.insert(ms.end(), bs.begin(), bs.end());
}

void BaseRequest::_WriteString(LuaBitConverterHelper::Writer& bw, std::string_view str) {
    LuaBitConverterHelper::WriteString(bw, str);
}
