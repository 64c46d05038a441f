#include "engine/ui/UiComponents.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

using json = nlohmann::json;
using Type = ComponentRegistry::Type;

float Number(const json& v) {
    if (!v.is_number()) throw std::invalid_argument("expected a number, got " + v.dump());
    return v.get<float>();
}

int Integer(const json& v) {
    if (!v.is_number_integer()) throw std::invalid_argument("expected an integer, got " + v.dump());
    return v.get<int>();
}

bool Boolean(const json& v) {
    if (!v.is_boolean()) throw std::invalid_argument("expected true or false, got " + v.dump());
    return v.get<bool>();
}

std::string String(const json& v) {
    if (!v.is_string()) throw std::invalid_argument("expected a string, got " + v.dump());
    return v.get<std::string>();
}

// [x, y] or {"x": .., "y": ..}
Vector2 ToVector2(const json& v) {
    if (v.is_array() && v.size() == 2) return {Number(v[0]), Number(v[1])};
    if (v.is_object() && v.size() == 2 && v.contains("x") && v.contains("y")) return {Number(v["x"]), Number(v["y"])};
    throw std::invalid_argument("expected [x, y], got " + v.dump());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// [r, g, b] / [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
Color ToColor(const json& v) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4))
        return {Number(v[0]), Number(v[1]), Number(v[2]), v.size() == 4 ? Number(v[3]) : 1.0f};
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            std::array<float, 4> c{0, 0, 0, 1};
            bool ok = true;
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
    }
    throw std::invalid_argument("expected a colour ([r, g, b, a] or \"#RRGGBBAA\"), got " + v.dump());
}

template <class E, std::size_t N>
E ToEnum(const json& v, const std::array<std::string_view, N>& names) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == s) return static_cast<E>(i);
    }
    std::string allowed;
    for (auto n : names) allowed += (allowed.empty() ? "" : ", ") + std::string(n);
    throw std::invalid_argument("expected one of " + allowed + ", got " + v.dump());
}

constexpr std::array<std::string_view, 9> kTextAnchors{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                       "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::array<std::string_view, 4> kImageTypes{"Simple", "Sliced", "Tiled", "Filled"};
constexpr std::array<std::string_view, 4> kDirections{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

template <class T, class F>
void Field(Type& type, const char* name, F set) {
    type.fields[name] = [set](Component& c, const json& v, const FieldContext& ctx) {
        if constexpr (std::is_invocable_v<F, T&, const json&, const FieldContext&>)
            set(static_cast<T&>(c), v, ctx);
        else
            set(static_cast<T&>(c), v);
    };
}

template <class T>
void BehaviourFields(Type& type) {
    Field<T>(type, "enabled", [](T& b, const json& v) { b.SetEnabled(Boolean(v)); });
}

template <class T>
void GraphicFields(Type& type) {
    BehaviourFields<T>(type);
    Field<T>(type, "color", [](T& g, const json& v) { g.color = ToColor(v); });
    Field<T>(type, "raycastTarget", [](T& g, const json& v) { g.raycastTarget = Boolean(v); });
}

// Text and RichText take the same fields.
template <class T>
void TextFields(Type& type) {
    GraphicFields<T>(type);
    Field<T>(type, "text", [](T& x, const json& v) { x.SetText(String(v)); });
    Field<T>(type, "font", [](T& x, const json& v) { x.font = String(v); });
    Field<T>(type, "fontSize", [](T& x, const json& v) {
        int size = Integer(v);
        if (size < 1) throw std::invalid_argument("font size must be at least 1, got " + v.dump());
        x.fontSize = size;
    });
    Field<T>(type, "lineSpacing", [](T& x, const json& v) { x.lineSpacing = Number(v); });
    Field<T>(type, "alignment", [](T& x, const json& v) { x.alignment = ToEnum<TextAnchor>(v, kTextAnchors); });
}

template <class T>
void SelectableFields(Type& type) {
    BehaviourFields<T>(type);
    Field<T>(type, "interactable", [](T& s, const json& v) { s.interactable = Boolean(v); });
}

}  // namespace

void RegisterUiComponents(ComponentRegistry& registry) {
    {
        Type& t = registry.Register<RectTransform>("RectTransform");
        Field<RectTransform>(t, "anchorMin", [](RectTransform& r, const json& v) { r.anchorMin = ToVector2(v); });
        Field<RectTransform>(t, "anchorMax", [](RectTransform& r, const json& v) { r.anchorMax = ToVector2(v); });
        Field<RectTransform>(t, "pivot", [](RectTransform& r, const json& v) { r.pivot = ToVector2(v); });
        Field<RectTransform>(t, "anchoredPosition",
                             [](RectTransform& r, const json& v) { r.anchoredPosition = ToVector2(v); });
        Field<RectTransform>(t, "sizeDelta", [](RectTransform& r, const json& v) { r.sizeDelta = ToVector2(v); });
        Field<RectTransform>(t, "offsetMin", [](RectTransform& r, const json& v) { r.SetOffsetMin(ToVector2(v)); });
        Field<RectTransform>(t, "offsetMax", [](RectTransform& r, const json& v) { r.SetOffsetMax(ToVector2(v)); });
    }
    {
        Type& t = registry.Register<Canvas>("Canvas");
        BehaviourFields<Canvas>(t);
        Field<Canvas>(t, "size", [](Canvas& c, const json& v) {
            if (!c.SetSize(ToVector2(v))) throw std::invalid_argument("canvas size must be positive, got " + v.dump());
        });
        Field<Canvas>(t, "sortingOrder", [](Canvas& c, const json& v) { c.sortingOrder = Integer(v); });
        Field<Canvas>(t, "scaleFactor", [](Canvas& c, const json& v) { c.scaleFactor = Number(v); });
    }
    {
        Type& t = registry.Register<Text>("Text");
        TextFields<Text>(t);
        Field<Text>(t, "richText", [](Text& x, const json& v) { x.richText = Boolean(v); });
    }
    TextFields<RichText>(registry.Register<RichText>("RichText"));
    {
        Type& t = registry.Register<Image>("Image");
        GraphicFields<Image>(t);
        Field<Image>(t, "sprite", [](Image& i, const json& v) { i.sprite = String(v); });
        Field<Image>(t, "type", [](Image& i, const json& v) { i.type = ToEnum<Image::Type>(v, kImageTypes); });
        Field<Image>(t, "fillAmount", [](Image& i, const json& v) { i.SetFillAmount(Number(v)); });
        Field<Image>(t, "preserveAspect", [](Image& i, const json& v) { i.preserveAspect = Boolean(v); });
    }
    {
        Type& t = registry.Register<Button>("Button");
        SelectableFields<Button>(t);
    }
    {
        Type& t = registry.Register<Slider>("Slider");
        SelectableFields<Slider>(t);
        Field<Slider>(t, "minValue", [](Slider& s, const json& v) { s.SetMinValue(Number(v)); });
        Field<Slider>(t, "maxValue", [](Slider& s, const json& v) { s.SetMaxValue(Number(v)); });
        Field<Slider>(t, "wholeNumbers", [](Slider& s, const json& v) { s.SetWholeNumbers(Boolean(v)); });
        Field<Slider>(t, "value", [](Slider& s, const json& v) { s.SetValueWithoutNotify(Number(v)); });
        Field<Slider>(t, "direction",
                      [](Slider& s, const json& v) { s.direction = ToEnum<Slider::Direction>(v, kDirections); });
        Field<Slider>(t, "fillRect", [](Slider& s, const json& v, const FieldContext& ctx) {
            std::string path = String(v);
            SceneObject* o = ctx.ResolveObject(path);
            if (!o) throw std::invalid_argument("no object \"" + path + "\" in the template");
            s.fillObject = o;
        });
    }
}

}  // namespace engine
