#pragma once
// A sprite (by name) drawn in its RectTransform, optionally filled part way
// (progress bars, cool-down dials).
#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    std::string_view TypeName() const override { return "Image"; }

    enum class Type { Simple, Sliced, Tiled, Filled };

    std::string sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN counts as 0.
    void SetFillAmount(float amount);

private:
    float fillAmount_ = 1;
};

}  // namespace engine
