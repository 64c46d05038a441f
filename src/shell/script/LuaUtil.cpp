/*
 * Lets scripts place and size scene objects with plain numbers, and read a size back as text. Null
 * objects are tolerated throughout.
 */
#include "shell/script/LuaUtil.h"

#include <cctype>
#include <charconv>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace {
std::string Shortest(float v) {
    char buf[32];
    // to_chars ignores the locale, so the decimal mark stays a point and can't be mistaken for the
    // comma in GetSize.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc{} ? end : buf);
    // The cast to unsigned char is required because toupper is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // 1E-05, INF
    return s;
}
}  // namespace

void LuaUtil::SetPosition(engine::SceneObject* o, float x, float y, float z) {
    if (o) o->GetTransform()->localPosition = {x, y, z};
}

void LuaUtil::SetScale(engine::SceneObject* o, float x, float y, float z) {
    if (o) o->GetTransform()->localScale = {x, y, z};
}

void LuaUtil::SetSize(engine::SceneObject* o, float x, float y) {
    if (auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr) rt->SetSizeDelta({x, y});
}

std::string LuaUtil::GetSize(engine::SceneObject* o) {
    auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
    // A null object and an object without a rect transform give the same empty answer.
    if (!rt) return "";
    return Shortest(rt->SizeDelta().x) + "," + Shortest(rt->SizeDelta().y);
}
