/*
 * Builds one description per UI component type and hands the whole list to a component registry.
 * Each description chains fields, read-only getters, checks and doc strings onto a Describe
 * object, where a modifier such as Doc or Check applies to the entry just before it. Fields bind
 * either to a plain member or to a getter and setter pair, so a write through a pair runs the
 * component's own logic. TextFields holds the part that Text and RichText have in common.
 */
#include "engine/ui/UiComponents.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Only names are listed, without values, so position is the link to the enum: the order here has
// to follow the order of TextAnchor. Inserting a name in the middle would shift the meaning of
// those after it.
constexpr std::array<std::string_view, 9> kTextAnchors{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                       "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::array<std::string_view, 4> kImageTypes{"Simple", "Sliced", "Tiled", "Filled"};
// Same order as Slider::Direction; index 2, for example, is BottomToTop in both.
constexpr std::array<std::string_view, 4> kDirections{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

// Used as the check of the fontSize field: 1 passes, while 0 throws with "font size must be at
// least 1, got 0".
void FontSizeAtLeastOne(int size) {
    if (size < 1) throw std::invalid_argument("font size must be at least 1, got " + std::to_string(size));
}

// Text and RichText show the same surface.
template <class T>
Describe<T, Graphic>& TextFields(Describe<T, Graphic>& d) {
    // Compiles for any T that has these members under the same names, so renaming one in Text or
    // RichText means renaming it in the other. The reference that came in is returned, which lets
    // the caller go on chaining its own fields. The preferred sizes are getters because they are
    // computed from the text and the font settings.
    return d.Field("text", &T::GetText, &T::SetText)
        .Doc("The string shown (with markup for rich text).")
        .Mark("multiline")
        .Field("font", &T::font)
        .Field("fontSize", &T::fontSize)
        .Check(FontSizeAtLeastOne)
        .Field("lineSpacing", &T::lineSpacing)
        .Doc("Line height as a multiple of the font size.")
        .Field("alignment", &T::alignment, EnumNames{"TextAnchor", kTextAnchors})
        .Getter("preferredWidth", &T::PreferredWidth)
        .Doc("Width of the longest line at this font size.")
        .Getter("preferredHeight", &T::PreferredHeight)
        .Doc("Height of all lines at this font size.");
}

}  // namespace

// Builds a new list on each call. Graphic and Selectable are added ahead of the types that name
// them as their base; keep that order when adding a type.
std::vector<ComponentDescription> UiComponents::Descriptions() {
    std::vector<ComponentDescription> out;
    // The anchors, pivot, position and offsets go through setters, so RectTransform handles each
    // write itself. The size has only a getter here; to change it, write one of the fields that
    // determine it.
    out.push_back(Describe<RectTransform, Component>("RectTransform")
                      .Doc("The rectangle a UI object lays out in, relative to its parent's.")
                      .Field("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
                      .Doc("Lower-left anchor as a fraction of the parent rectangle.")
                      .Field("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
                      .Doc("Upper-right anchor as a fraction of the parent rectangle.")
                      .Field("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
                      .Doc("The point it is placed and scaled about, as a fraction of its own size.")
                      .Field("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
                      .Doc("The pivot's position relative to the anchors.")
                      .Field("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
                      .Doc("Size relative to the distance between the anchors.")
                      .Field("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
                      .Doc("Lower-left corner relative to the lower-left anchor.")
                      .Field("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax)
                      .Doc("Upper-right corner relative to the upper-right anchor.")
                      .Getter("size", &RectTransform::Size)
                      .Doc("The resulting width and height."));

    // The check is written as a negated "both greater than zero" so that NaN is refused too, since
    // any comparison with NaN is false. A size of (100, 0) is refused because one side is not
    // positive, and the message carries both numbers.
    out.push_back(Describe<Canvas, Behaviour>("Canvas")
                      .Doc("The root of a UI tree: the area its children lay out in.")
                      .Field("size", &Canvas::Size, [](Canvas& c, Vector2 size) { c.SetSize(size); })
                      .Check([](Vector2 size) {
                          // The engine would keep the old size; the writer must hear that it was refused.
                          if (!(size.x > 0 && size.y > 0))
                              throw std::invalid_argument("canvas size must be positive, got (" + std::to_string(size.x) +
                                                          ", " + std::to_string(size.y) + ")");
                      })
                      .Doc("Size in canvas units.")
                      .Field("sortingOrder", &Canvas::sortingOrder)
                      .Doc("Higher orders draw (and take pointers) above lower ones.")
                      .Field("scaleFactor", &Canvas::scaleFactor)
                      .Doc("Canvas units per screen pixel."));

    // Holds the fields shared by Text, RichText and Image, which name Graphic as their base and so
    // do not repeat them. A getter that yields a component states the component's type name with
    // Of.
    out.push_back(Describe<Graphic, Behaviour>("Graphic")
                      .Abstract()
                      .Doc("Base of everything a canvas draws.")
                      .Field("color", &Graphic::color)
                      .Doc("Tint, channels 0..1.")
                      .Field("raycastTarget", &Graphic::raycastTarget)
                      .Doc("Whether pointer rays stop on it.")
                      .Getter("isVisible", &Graphic::IsVisible)
                      .Doc("Enabled, active in the hierarchy and not fully transparent.")
                      .Getter("rectTransform", &Graphic::GetRectTransform)
                      .Of("RectTransform")
                      .Getter("canvas", &Graphic::GetCanvas)
                      .Of("Canvas")
                      .Doc("The nearest canvas on the object or a parent."));

    {
        // A named local is needed because TextFields takes a non-const reference, which cannot
        // bind to a temporary. The Doc call made before any field describes the component itself.
        // The finished description is moved into the list, so it must not be used after that.
        Describe<Text, Graphic> text("Text");
        text.Doc("A run of text drawn in its rectangle.");
        TextFields(text).Field("richText", &Text::richText).Doc("Whether markup tags are read.");
        out.push_back(std::move(text));
    }
    {
        // Built in the same way as Text, but with a read-only visibleText in place of the richText
        // switch.
        Describe<RichText, Graphic> rich("RichText");
        rich.Doc("Text with markup runs (size, colour, links) and inline images.");
        TextFields(rich).Getter("visibleText", &RichText::VisibleText).Doc("The text without its markup.");
        out.push_back(std::move(rich));
    }

    // fillAmount goes through its accessors, while sprite, type and preserveAspect are written
    // straight into the members.
    out.push_back(Describe<Image, Graphic>("Image")
                      .Doc("A sprite drawn in its rectangle, optionally filled part way.")
                      .Field("sprite", &Image::sprite)
                      .Doc("The sprite's name.")
                      .Field("type", &Image::type, EnumNames{"ImageType", kImageTypes})
                      .Field("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
                      .Doc("0..1 of a filled image.")
                      .Field("preserveAspect", &Image::preserveAspect));

    // This exposes the plain flag, not IsInteractable(), so it can read true on a widget that is
    // disabled or inactive and therefore does not respond.
    out.push_back(Describe<Selectable, Behaviour>("Selectable")
                      .Abstract()
                      .Doc("Base of the widgets a player can operate.")
                      .Field("interactable", &Selectable::interactable)
                      .Doc("Whether it answers the player."));
    // Adds no fields of its own; interactable comes from Selectable.
    out.push_back(Describe<Button, Selectable>("Button").Doc("Calls its listeners when clicked."));
    // Set the range before the value: with the default range 0..1, writing value 5 stores 1, and
    // raising maxValue to 10 afterwards leaves it at 1. Narrowing the range can also change the
    // value and notify: value 5 in 0..10 becomes 3 when maxValue is set to 3. normalizedValue is a
    // second view of the same value and is kept out of files. fillRect reads a RectTransform but
    // stores the object that owns it, and writing null clears the reference.
    out.push_back(Describe<Slider, Selectable>("Slider")
                      .Doc("A value between a minimum and a maximum, shown by a fill rectangle.")
                      .Field("minValue", &Slider::MinValue, &Slider::SetMinValue)
                      .Field("maxValue", &Slider::MaxValue, &Slider::SetMaxValue)
                      .Field("wholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers)
                      .Doc("Rounds the value to whole numbers.")
                      .Field("value", &Slider::Value, &Slider::SetValue)
                      .Doc("Clamped to the range; listeners hear a change.")
                      .Field("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
                      .NotInFiles()
                      .Doc("0..1 along the range.")
                      .Field("direction", &Slider::direction, EnumNames{"SliderDirection", kDirections})
                      .Field("fillRect", &Slider::FillRect,
                             [](Slider& s, RectTransform* fill) { s.fillObject = fill ? fill->GetSceneObject() : nullptr; })
                      .Of("RectTransform")
                      .Doc("The rectangle stretched along the value (a path in files)."));
    return out;
}

void RegisterUiComponents(ComponentRegistry& registry) { registry.Add(UiComponents::Descriptions()); }

}  // namespace engine
