#include "shell/ui/UiBindings.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/Enum.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/ui/ColorConvert.h"
#include "shell/ui/ScriptListeners.h"
#include "shell/ui/ScriptUiEvent.h"

namespace {

using engine::Component;
using engine::SceneObject;

// Enum values arrive as plain numbers: refuse those outside the enumeration
// rather than store a value no switch over it handles.
template <class E>
E UiEnumValue(int v, int count, const char* what) {
    if (v < 0 || v >= count) {
        throw std::invalid_argument(std::string("bad ") + what + " value " + std::to_string(v) + " (0.." +
                                    std::to_string(count - 1) + " expected)");
    }
    return static_cast<E>(v);
}

// Component types that scripts may name by a base class too ("Graphic" finds a Text).
struct UiLookupType {
    std::string_view name;
    bool (*is)(const Component&);
};
template <class T>
bool UiLookupIs(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
}
constexpr UiLookupType kUiLookupTypes[] = {
    {"Behaviour", &UiLookupIs<engine::Behaviour>}, {"Graphic", &UiLookupIs<engine::Graphic>},
    {"Selectable", &UiLookupIs<engine::Selectable>},
};

bool UiLookupMatches(const Component& c, std::string_view name) {
    if (c.IsDestroyed()) return false;
    if (c.TypeName() == name) return true;
    for (const UiLookupType& t : kUiLookupTypes)
        if (t.name == name) return t.is(c);
    return false;
}

Component* UiLookupOn(const SceneObject& o, std::string_view name) {
    for (const auto& c : o.Components())
        if (UiLookupMatches(*c, name)) return c.get();
    return nullptr;
}

Component* UiLookupInChildren(const SceneObject& o, std::string_view name, bool includeInactive) {
    if (!includeInactive && !o.ActiveInHierarchy()) return nullptr;
    if (Component* c = UiLookupOn(o, name)) return c;
    if (!o.GetTransform()) return nullptr;
    for (engine::Transform* child : o.GetTransform()->Children())
        if (Component* c = UiLookupInChildren(*child->GetSceneObject(), name, includeInactive)) return c;
    return nullptr;
}

// What scripts reach of Text and RichText alike.
template <class T>
bindings::Class<T>& UiTextSurface(bindings::Class<T>&& c) {
    return c.template Base<engine::Graphic>()
        .Property("text", [](T& t) { return t.GetText(); }, [](T& t, std::string s) { t.SetText(std::move(s)); })
        .Property("font", &T::font)
        .Property("fontSize", [](T& t) { return t.fontSize; },
                  [](T& t, int size) {
                      if (size < 1) throw std::invalid_argument("font size must be at least 1, got " + std::to_string(size));
                      t.fontSize = size;
                  })
        .Property("lineSpacing", &T::lineSpacing)
        .Property("alignment", [](T& t) { return t.alignment; },
                  [](T& t, int v) { t.alignment = UiEnumValue<engine::TextAnchor>(v, 9, "alignment"); })
        .Property("preferredWidth", &T::PreferredWidth)
        .Property("preferredHeight", &T::PreferredHeight);
}

void BindUiLookup(lua_State* L) {
    bindings::Class<SceneObject>(L, "SceneObject")
        .Method("GetComponent", [](SceneObject& o, std::string_view name) { return UiLookupOn(o, name); })
        .Method("GetComponentInChildren",
                [](SceneObject& o, std::string_view name, std::optional<bool> includeInactive) {
                    return UiLookupInChildren(o, name, includeInactive.value_or(false));
                })
        .Method("AddComponent", [](SceneObject& o, std::string_view name) {
            const auto* type = o.GetWorld().Components().Find(name);
            if (!type) throw std::invalid_argument("no component type named '" + std::string(name) + "'");
            return o.AddComponent(type->create());
        });
}

void BindRectLayout(lua_State* L) {
    using engine::Rect;
    using engine::RectTransform;
    bindings::Class<Rect>(L, "Rect")
        .Constructor<float, float, float, float>()
        .Property("x", &Rect::x)
        .Property("y", &Rect::y)
        .Property("width", &Rect::width)
        .Property("height", &Rect::height)
        .Property("xMax", &Rect::XMax)
        .Property("yMax", &Rect::YMax)
        .Property("center", &Rect::Center)
        .Method("Contains", &Rect::Contains);

    bindings::Enum<RectTransform::Axis>(L, "RectTransformAxis")
        .Value("Horizontal", RectTransform::Axis::Horizontal)
        .Value("Vertical", RectTransform::Axis::Vertical);
    bindings::Class<RectTransform>(L, "RectTransform")
        .Base<Component>()
        .Property("anchorMin", &RectTransform::anchorMin)
        .Property("anchorMax", &RectTransform::anchorMax)
        .Property("pivot", &RectTransform::pivot)
        .Property("anchoredPosition", &RectTransform::anchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta)
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax)
        .Property("size", &RectTransform::Size)
        .Property("rect", &RectTransform::LocalRect)
        .Property("canvasRect", &RectTransform::CanvasRect)
        .Property("parentRect", &RectTransform::ParentRect)
        .Method("SetOffsets", &RectTransform::SetOffsets)
        .Method("SetAnchors", &RectTransform::SetAnchors)
        .Method("Stretch", &RectTransform::Stretch)
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
            r.SetSizeWithCurrentAnchors(UiEnumValue<RectTransform::Axis>(axis, 2, "axis"), size);
        });

    bindings::Class<engine::Behaviour>(L, "Behaviour")
        .Base<Component>()
        .Property("enabled", &engine::Behaviour::Enabled, &engine::Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &engine::Behaviour::IsActiveAndEnabled);

    using engine::Canvas;
    bindings::Class<Canvas>(L, "Canvas")
        .Base<engine::Behaviour>()
        .Property("size", &Canvas::Size,
                  [](Canvas& c, engine::Vector2 size) {
                      // The engine keeps the old size; a script must hear that it was refused.
                      if (!c.SetSize(size)) {
                          throw std::invalid_argument("canvas size must be positive, got (" +
                                                      std::to_string(size.x) + ", " + std::to_string(size.y) + ")");
                      }
                  })
        .Property("sortingOrder", &Canvas::sortingOrder)
        .Property("scaleFactor", &Canvas::scaleFactor)
        .Static("FindInParents", [](SceneObject* o) { return o ? Canvas::FindInParents(*o) : nullptr; });
}

void BindGraphics(lua_State* L) {
    using engine::Graphic;
    bindings::Class<Graphic>(L, "Graphic")
        .Base<engine::Behaviour>()
        .Property("color", &Graphic::color)
        .Property("raycastTarget", &Graphic::raycastTarget)
        .Property("isVisible", &Graphic::IsVisible)
        .Property("rectTransform", &Graphic::GetRectTransform)
        .Property("canvas", &Graphic::GetCanvas);

    using engine::TextAnchor;
    bindings::Enum<TextAnchor>(L, "TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    using engine::Text;
    UiTextSurface(bindings::Class<Text>(L, "Text")).Property("richText", &Text::richText);

    using engine::RichText;
    bindings::Class<RichText::Link>(L, "RichTextLink")
        .Property("href", &RichText::Link::href)
        .Property("start", &RichText::Link::start)
        .Property("length", &RichText::Link::length);
    UiTextSurface(bindings::Class<RichText>(L, "RichText"))
        .Property("visibleText", [](RichText& t) { return t.VisibleText(); })
        .Property("links", [](RichText& t) { return t.Links(); })
        .Method("LinkAt", [](RichText& t, int index) -> std::optional<RichText::Link> {
            const RichText::Link* l = t.LinkAt(index);
            return l ? std::optional<RichText::Link>(*l) : std::nullopt;
        });

    using engine::Image;
    bindings::Enum<Image::Type>(L, "ImageType")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled)
        .Value("Filled", Image::Type::Filled);
    bindings::Class<Image>(L, "Image")
        .Base<Graphic>()
        .Property("sprite", &Image::sprite)
        .Property("type", [](Image& i) { return i.type; },
                  [](Image& i, int v) { i.type = UiEnumValue<Image::Type>(v, 4, "image type"); })
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Property("preserveAspect", &Image::preserveAspect);
}

void BindWidgets(lua_State* L, const std::shared_ptr<ScriptListeners>& store) {
    bindings::Class<ScriptUiEvent>(L, "WidgetEvent")
        .Method("AddListener", &ScriptUiEvent::AddListener)
        .Method("RemoveListener", &ScriptUiEvent::RemoveListener)
        .Method("RemoveAllListeners", &ScriptUiEvent::RemoveAllListeners)
        .Property("listenerCount", &ScriptUiEvent::GetListenerCount);

    using engine::Selectable;
    bindings::Class<Selectable>(L, "Selectable")
        .Base<engine::Behaviour>()
        .Property("interactable", &Selectable::interactable)
        .Method("IsInteractable", &Selectable::IsInteractable);

    using engine::Button;
    bindings::Class<Button>(L, "Button")
        .Base<Selectable>()
        .Property("onClick", [store](Button& b) { return ScriptUiEvent(b, store); })
        .Method("Click", &Button::Click);

    using engine::Slider;
    bindings::Enum<Slider::Direction>(L, "SliderDirection")
        .Value("LeftToRight", Slider::Direction::LeftToRight)
        .Value("RightToLeft", Slider::Direction::RightToLeft)
        .Value("BottomToTop", Slider::Direction::BottomToTop)
        .Value("TopToBottom", Slider::Direction::TopToBottom);
    bindings::Class<Slider>(L, "Slider")
        .Base<Selectable>()
        .Property("value", &Slider::Value, &Slider::SetValue)
        .Property("minValue", &Slider::MinValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::MaxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers)
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .Property("direction", [](Slider& s) { return s.direction; },
                  [](Slider& s, int v) { s.direction = UiEnumValue<Slider::Direction>(v, 4, "slider direction"); })
        .Property("fillRect", &Slider::FillRect)
        .Property("onValueChanged", [store](Slider& s) { return ScriptUiEvent(s, store); })
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

}  // namespace

void AddUiBinders(bindings::BinderRegistry& reg) {
    reg.Add("ui", [](lua_State* L) {
        // One store per Lua state: it goes with the state's bindings.
        auto store = std::make_shared<ScriptListeners>();
        BindUiLookup(L);
        BindRectLayout(L);
        BindGraphics(L);
        BindWidgets(L, store);
    });
}
