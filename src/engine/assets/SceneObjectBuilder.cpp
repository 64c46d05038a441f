/*
 * Turns JSON nodes into objects in fixed stages, with faults marked by their JSON path. Shape
 * checks the whole tree first, because MakeObjects reads the values without testing their kinds.
 * MakeObjects then creates the objects and lists them, and AddComponents walks that list, so a
 * component field can name an object anywhere in the tree; deferred setters run last. Validate
 * goes through the stages in a scratch world and collects faults, while Build does so in the real
 * world and throws at the first one.
 */
#include "engine/assets/SceneObjectBuilder.h"

#include <stdexcept>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetFieldContext.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Accepts exactly a or b numbers. A caller with a single legal length passes it twice, as with 3,
// 3 for a position.
bool IsNumbers(const nlohmann::json& v, std::size_t a, std::size_t b) {
    if (!v.is_array() || (v.size() != a && v.size() != b)) return false;
    for (auto& x : v)
        if (!x.is_number()) return false;
    return true;
}

// Needs three numbers, which Shape has made sure of; indexing a const JSON array past its end is
// undefined, not an exception.
Vector3 ToVector3(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// Object paths in component fields are relative to the tree's root.
class TreeContext : public AssetFieldContext {
public:
    // Keeps references to both arguments, so the root object and the lookup must outlive the
    // context.
    TreeContext(SceneObject& root, const SceneObjectBuilder::AssetLookup& assets) : root_(root), assets_(assets) {}
    std::shared_ptr<Asset> ResolveAsset(std::string_view path, AssetType type) const override {
        return assets_ ? assets_(path, type) : nullptr;
    }
    SceneObject* ResolveObject(std::string_view path) const override {
        // An empty path or "." is the root itself. Other paths go to Find on the root's transform,
        // and one that finds nothing gives null.
        if (path.empty() || path == ".") return &root_;
        Transform* t = root_.GetTransform()->Find(path);
        return t ? t->GetSceneObject() : nullptr;
    }
    void AfterComponents(Component& component, std::function<void(Component&)> set) const override {
        // Stores the current path with the setter, since at_ will have moved on to another
        // component when the setter runs. The list is mutable because this method is const.
        deferred_.push_back({at_, Ref<Component>(&component), std::move(set)});
    }

    // The JSON path of the component being made, for faults found later.
    void SetPath(std::string at) { at_ = std::move(at); }

    // Runs the deferred setters of components that were attached.
    void RunDeferred(std::vector<std::string>* faults) {
        // With a null faults the first failure throws and the remaining setters do not run;
        // otherwise each failure is recorded and the loop goes on.
        for (auto& d : deferred_) {
            Component* c = d.component.get();
            if (!c) continue;  // its component failed and was never attached
            try {
                d.set(*c);
            } catch (const std::invalid_argument& e) {
                std::string fault = d.at + ": " + e.what();
                if (!faults) throw std::invalid_argument(fault);
                faults->push_back(std::move(fault));
            }
        }
        deferred_.clear();
    }

private:
    struct Deferred {
        std::string at;
        Ref<Component> component;
        std::function<void(Component&)> set;
    };
    SceneObject& root_;
    const SceneObjectBuilder::AssetLookup& assets_;
    std::string at_;
    mutable std::vector<Deferred> deferred_;
};

// node points into the caller's JSON, which must stay in place and unchanged until the components
// have been added. path is where fault paths for this node begin.
struct Made {
    const nlohmann::json* node;
    SceneObject* object;
    std::string path;
};

// Creates the objects of the tree (no components yet), depth first.
SceneObject* MakeObjects(World& world, const nlohmann::json& node, Transform* parent, const std::string& path,
                         std::vector<Made>& made) {
    // Relies on Shape for the name: operator[] on a const node must not be given a missing key.
    SceneObject* o = world.CreateSceneObject(node["name"].get<std::string>(), parent);
    // made is empty only in the outermost call, so this test picks out the root. It has to come
    // before the push_back below.
    if (made.empty()) o->SetActive(false);  // the root stays inactive until the tree is whole
    else o->SetActive(node.value("active", true));
    Transform* t = o->GetTransform();
    if (auto p = node.find("position"); p != node.end()) t->localPosition = ToVector3(*p);
    if (auto r = node.find("rotation"); r != node.end()) {
        // Shape lets through only three or four numbers, so the size alone tells Euler degrees
        // from a quaternion.
        t->localRotation = r->size() == 3 ? Quaternion::Euler(ToVector3(*r))
                                          : Quaternion{(*r)[0].get<float>(), (*r)[1].get<float>(),
                                                       (*r)[2].get<float>(), (*r)[3].get<float>()};
    }
    if (auto s = node.find("scale"); s != node.end()) t->localScale = ToVector3(*s);
    if (auto l = node.find("layer"); l != node.end()) o->SetLayer(l->get<int>());
    if (auto g = node.find("tag"); g != node.end()) o->SetTag(g->get<std::string>());
    // Added before the children are visited, so components are later made for a parent ahead of
    // its children, and for a first child's whole subtree ahead of the second child.
    made.push_back({&node, o, path});
    if (auto c = node.find("children"); c != node.end())
        for (std::size_t i = 0; i < c->size(); ++i)
            MakeObjects(world, (*c)[i], t, path + ".children[" + std::to_string(i) + "]", made);
    return o;
}

// Adds every component; each fault goes to `faults`, or is thrown when it is null.
void AddComponents(const std::vector<Made>& made, const ComponentRegistry& registry, SceneObject& root,
                   const SceneObjectBuilder::AssetLookup& assets, std::vector<std::string>* faults) {
    // One context serves the whole tree; that is what lets deferred setters wait for the last
    // component of the last object.
    TreeContext context(root, assets);
    for (auto& m : made) {
        auto c = m.node->find("components");
        if (c == m.node->end()) continue;
        for (std::size_t i = 0; i < c->size(); ++i) {
            const auto& comp = (*c)[i];
            std::string at = m.path + ".components[" + std::to_string(i) + "]";
            static const nlohmann::json kNoFields;
            // A component without "fields" gets a JSON null. Both choices are const objects that
            // live on, so fields refers to one of them and nothing is copied.
            const auto& fields = comp.contains("fields") ? comp["fields"] : kNoFields;
            // Must come before Instantiate, because a setter deferred during that call records
            // this path.
            context.SetPath(at);
            try {
                registry.Instantiate(*m.object, comp["type"].get<std::string>(), fields, context);
            } catch (const std::invalid_argument& e) {
                std::string fault = at + ": " + e.what();
                if (!faults) throw std::invalid_argument(fault);
                faults->push_back(std::move(fault));
            }
        }
    }
    // By now each component has been tried, so a deferred setter can find components that come
    // later in the document than its own.
    context.RunDeferred(faults);
}

// `level` is the node's depth, the root being 1.
void Shape(const nlohmann::json& node, const std::string& path, std::vector<std::string>& out, int level) {
    // Faults are collected instead of ending the check, so one pass can report several. A node
    // that is not an object has no keys to look at and stops here.
    if (!node.is_object()) {
        out.push_back(path + ": expected an object node");
        return;
    }
    auto name = node.find("name");
    // The order of the tests matters: get<std::string>() throws when the value is not a string.
    if (name == node.end() || !name->is_string() || name->get<std::string>().empty())
        out.push_back(path + ".name: expected a non-empty string");
    for (auto& [key, v] : node.items()) {
        std::string at = path + "." + key;
        if (key == "name") continue;
        if (key == "active") {
            if (!v.is_boolean()) out.push_back(at + ": expected true or false");
        } else if (key == "layer") {
            if (!v.is_number_integer()) out.push_back(at + ": expected an integer");
        } else if (key == "tag") {
            if (!v.is_string()) out.push_back(at + ": expected a string");
        } else if (key == "position" || key == "scale") {
            if (!IsNumbers(v, 3, 3)) out.push_back(at + ": expected [x, y, z]");
        } else if (key == "rotation") {
            if (!IsNumbers(v, 3, 4)) out.push_back(at + ": expected Euler degrees [x, y, z] or [x, y, z, w]");
        } else if (key == "components") {
            if (!v.is_array()) {
                out.push_back(at + ": expected an array");
                continue;
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                std::string ci = at + "[" + std::to_string(i) + "]";
                const auto& c = v[i];
                if (!c.is_object()) {
                    out.push_back(ci + ": expected an object with \"type\"");
                    continue;
                }
                // Only the kind of value is checked here; whether the type is registered comes out
                // when AddComponents asks the registry for it.
                if (!c.contains("type") || !c["type"].is_string()) out.push_back(ci + ".type: expected a string");
                if (c.contains("fields") && !c["fields"].is_object()) out.push_back(ci + ".fields: expected an object");
                for (auto& [ck, cv] : c.items())
                    if (ck != "type" && ck != "fields") out.push_back(ci + "." + ck + ": unknown key");
            }
        } else if (key == "children") {
            if (!v.is_array()) {
                out.push_back(at + ": expected an array");
                continue;
            }
            // Refusing the children before visiting them is what bounds the recursion. With the
            // root at level 1, a node at level 256 may have an empty "children" array but no
            // child.
            if (level == SceneObjectBuilder::kMaxDepth && !v.empty()) {
                out.push_back(at + ": objects nest deeper than " + std::to_string(SceneObjectBuilder::kMaxDepth) +
                              " levels");
                continue;
            }
            for (std::size_t i = 0; i < v.size(); ++i) Shape(v[i], at + "[" + std::to_string(i) + "]", out, level + 1);
        } else {
            // Reporting unknown keys keeps a misspelling such as "postion" from being silently
            // ignored.
            out.push_back(at + ": unknown key");
        }
    }
}

}  // namespace

nlohmann::json SceneObjectBuilder::ParseDocument(std::span<const std::uint8_t> bytes) {
    // The parser itself keeps its own stack, but copies, comparisons and our
    // checks recurse: refuse a deep document as soon as it goes too deep.
    struct TooDeep {};
    const nlohmann::json::parser_callback_t bound = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        // The parser reports the outermost container at depth 0, so depth 1023 is the 1024th level
        // and still passes, while depth 1024 throws.
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth) throw TooDeep{};
        return true;
    };
    nlohmann::json json;
    try {
        // The last argument turns off the parser's own exceptions, so bad syntax comes back as a
        // discarded value, tested below. TooDeep still passes out of the callback.
        json = nlohmann::json::parse(bytes.begin(), bytes.end(), bound, false);
    } catch (const TooDeep&) {
        throw std::invalid_argument("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    if (json.is_discarded()) throw std::invalid_argument("not valid JSON");
    return json;
}

SceneObjectBuilder::AssetLookup SceneObjectBuilder::BundleReferences(const Asset& owner) {
    // An owner without a bundle name gets an empty function, which ResolveAsset tests for before
    // calling.
    if (owner.BundleName().empty()) return {};
    return [bundle = owner.BundleName()](std::string_view path, AssetType type) {
        return AssetBundle::LoadReferenced(bundle, path, type);
    };
}

std::vector<std::string> SceneObjectBuilder::CheckShape(const nlohmann::json& node, const std::string& jsonPath) {
    std::vector<std::string> out;
    Shape(node, jsonPath.empty() ? "$" : jsonPath, out, 1);
    return out;
}

std::vector<std::string> SceneObjectBuilder::Validate(const nlohmann::json& node, const ComponentRegistry& registry,
                                                      const std::string& jsonPath, AssetLookup assets) {
    std::string path = jsonPath.empty() ? "$" : jsonPath;
    auto faults = CheckShape(node, path);
    // MakeObjects may only see a sound shape, so shape faults are returned alone and component
    // faults appear once the shape is right.
    if (!faults.empty()) return faults;
    // A scratch world runs every factory and setter for real, object
    // references included, without touching any live scene.
    World scratch;
    // Gives the scratch world the caller's component types; a type missing from that registry is
    // then reported as a fault.
    scratch.Components() = registry;
    std::vector<Made> made;
    SceneObject* root = MakeObjects(scratch, node, nullptr, path, made);
    // Passing the list makes AddComponents collect faults instead of throwing. The root stays
    // inactive throughout, as nothing here switches it on.
    AddComponents(made, scratch.Components(), *root, assets, &faults);
    return faults;
}

SceneObject* SceneObjectBuilder::Build(World& world, const nlohmann::json& node, Transform* parent,
                                       AssetLookup assets) {
    // Checked here as well, so Build does not depend on an earlier Validate. Nothing has been
    // created yet when this throws.
    auto faults = CheckShape(node, "$");
    if (!faults.empty()) throw std::invalid_argument(faults.front());
    std::vector<Made> made;
    SceneObject* root = MakeObjects(world, node, parent, "$", made);
    // The objects now exist in the real world, so any exception, not only std::invalid_argument,
    // must take the partial tree down through its root before it goes on.
    try {
        AddComponents(made, world.Components(), *root, assets, nullptr);
    } catch (...) {
        Destroy(root);
        throw;
    }
    // MakeObjects left the root inactive whatever its node says, so its own flag is applied here,
    // after the deferred setters; a missing flag counts as true.
    root->SetActive(node.value("active", true));
    return root;
}

}  // namespace engine
