/*
 * Passes string reads of derived responses on to LuaBitConverterHelper.
 */
#include "shell/net/BaseResponse.h"

std::string BaseResponse::_ReadString(LuaBitConverterHelper::Reader& br) { return LuaBitConverterHelper::ReadString(br); }
