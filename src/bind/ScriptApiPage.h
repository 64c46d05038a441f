#pragma once
// The part of the script API page that follows from component descriptions:
// per type its base, summary, properties (type, read-only or not, notes) and
// the enumerations its properties use. The page keeps it between two marker
// lines, so the hand-written parts around it stay hand-written:
//   <!-- described types: generated, do not edit -->
//   ...
//   <!-- end of described types -->
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentDescription.h"

namespace engine {
class ComponentRegistry;
}

namespace bindings {

class ScriptApiPage {
public:
    struct Module {
        std::string title;                                     // "Core"
        std::vector<const engine::ComponentDescription*> types;  // in page order
    };

    static constexpr std::string_view kBegin = "<!-- described types: generated, do not edit -->";
    static constexpr std::string_view kEnd = "<!-- end of described types -->";

    // The generated section (without the markers). `types` names the bases.
    static std::string Described(const std::vector<Module>& modules, const engine::ComponentRegistry& types);
    // `page` with its section between the markers replaced by `section`;
    // throws std::invalid_argument when the markers are missing.
    static std::string Replace(const std::string& page, const std::string& section);
};

}  // namespace bindings
