// Script access to engine/ui: the described UI component types with their
// methods, Rect, rich-text links, the RectTransform axis and Screen.
#include <optional>
#include <string>
#include <vector>

#include "bind/Class.h"
#include "bind/DescribedClass.h"
#include "bind/Enum.h"
#include "bind/engine/EngineBindings.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiComponents.h"

namespace bindings {

namespace {

void BindRect(lua_State* L) {
    using engine::Rect;
    Class<Rect>(L, "Rect")
        .Constructor<float, float, float, float>()
        .Property("x", &Rect::x)
        .Property("y", &Rect::y)
        .Property("width", &Rect::width)
        .Property("height", &Rect::height)
        .Property("xMax", &Rect::XMax)
        .Property("yMax", &Rect::YMax)
        .Property("center", &Rect::Center)
        .Method("Contains", &Rect::Contains);
}

void BindLayout(lua_State* L) {
    using engine::RectTransform;
    Enum<RectTransform::Axis>(L, "RectTransformAxis")
        .Value("Horizontal", RectTransform::Axis::Horizontal)
        .Value("Vertical", RectTransform::Axis::Vertical);
    Class<RectTransform>(L, "RectTransform")
        .Property("rect", &RectTransform::LocalRect)
        .Property("canvasRect", &RectTransform::CanvasRect)
        .Property("parentRect", &RectTransform::ParentRect)
        .Method("SetOffsets", &RectTransform::SetOffsets)
        .Method("SetAnchors", &RectTransform::SetAnchors)
        .Method("Stretch", &RectTransform::Stretch)
        // Lower-left, upper-left, upper-right, lower-right, in world space (an array from 0).
        .Method("GetWorldCorners",
                [](RectTransform& r) {
                    // The result is kept in a named local so that begin() and end() come from the
                    // same container; the corners are then copied into a vector, which owns them
                    // after c is gone.
                    auto c = r.WorldCorners();
                    return std::vector<engine::Vector3>(c.begin(), c.end());
                })
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
            // The range check must come before the cast, since static_cast turns any int into an
            // Axis without complaint. Axis 0 and 1 pass; 2 or -1 throws with the value in the
            // message.
            if (axis < 0 || axis > 1)
                throw std::invalid_argument("bad axis value " + std::to_string(axis) + " (0..1 expected)");
            r.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
        });
    Class<engine::Canvas>(L, "Canvas").Static("FindInParents", [](engine::SceneObject* o) {
        // FindInParents takes a reference, so a null object is answered here with null instead of
        // being dereferenced.
        return o ? engine::Canvas::FindInParents(*o) : nullptr;
    });
}

void BindRichText(lua_State* L) {
    using engine::RichText;
    Class<RichText::Link>(L, "RichTextLink")
        .Property("href", &RichText::Link::href)
        .Property("start", &RichText::Link::start)
        .Property("length", &RichText::Link::length);
    // The links lambda has no declared return type, so any reference returned by Links() is
    // dropped and the caller gets a value, not an alias into the text object.
    Class<RichText>(L, "RichText")
        .Property("links", [](RichText& t) { return t.Links(); })
        .Method("LinkAt", [](RichText& t, int index) -> std::optional<RichText::Link> {
            // LinkAt answers with a pointer, null when it has no link to give. The link is copied
            // into an optional so the result does not point into the RichText, and null becomes an
            // empty optional.
            const RichText::Link* l = t.LinkAt(index);
            return l ? std::optional<RichText::Link>(*l) : std::nullopt;
        });
}

void BindWidgets(lua_State* L) {
    Class<engine::Selectable>(L, "Selectable").Method("IsInteractable", &engine::Selectable::IsInteractable);
    Class<engine::Button>(L, "Button").Method("Click", &engine::Button::Click);
    Class<engine::Slider>(L, "Slider").Method("SetValueWithoutNotify", &engine::Slider::SetValueWithoutNotify);
}

}  // namespace

void BindScreen(lua_State* L, engine::World& world) {
    // The Screen is looked up once and the lambdas below keep the raw pointer, so it must outlive
    // each use of these properties from Lua. They read it on every access, so scripts see current
    // values, not those at binding time. The orientation is turned into a std::string that owns
    // its characters.
    engine::Screen* screen = &engine::Screen::Of(world);
    Class<engine::Screen>(L, "Screen")
        .StaticProperty("width", [screen] { return screen->Width(); })
        .StaticProperty("height", [screen] { return screen->Height(); })
        .StaticProperty("dpi", [screen] { return screen->dpi; })
        .StaticProperty("safeArea", [screen] { return screen->SafeArea(); })
        .StaticProperty("orientation", [screen] { return std::string(screen->Orientation()); });
}

// Only the screen binding needs the world, because it captures that world's Screen; the other
// steps register types against L alone.
void BindUi(lua_State* L, engine::World& world) {
    BindRect(L);
    BindScreen(L, world);
    BindDescriptions(L, engine::UiComponents::Descriptions());
    BindLayout(L);
    BindRichText(L);
    BindWidgets(L);
}

}  // namespace bindings
