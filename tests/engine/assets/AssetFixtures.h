#pragma once
// Small inputs the asset tests build: PNG and WAV files, bundles on disk,
// and a component type with a text field and an object-reference field.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/BundleWriter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/render/PngCodec.h"

namespace assettest {

// A whole RGBA image of transparent black.
inline std::vector<std::uint8_t> Png(std::uint32_t w, std::uint32_t h) {
    return engine::PngCodec::Encode(
        engine::Texture2D(static_cast<int>(w), static_cast<int>(h), engine::TextureFormat::RGBA32));
}

inline std::vector<std::uint8_t> Wav(int channels, int rate, const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
    std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF"); u32(36 + dataSize); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(static_cast<std::uint16_t>(channels)); u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2)); u16(static_cast<std::uint16_t>(channels * 2)); u16(16);
    tag("data"); u32(dataSize);
    for (auto s : samples) u16(static_cast<std::uint16_t>(s));
    return b;
}

// A behaviour with a text field and a reference to another object of its tree.
class Label : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Label"; }
    void OnCreate() override { created = true; }
    std::string text;
    engine::Ref<engine::SceneObject> target;
    bool created = false;
};

// The text of an object node with `levels` levels of single children below
// and including it: {"name": "n", "children": [{"name": "n", ...}]}.
inline std::string NestedNode(int levels) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 1; i < levels; ++i) text += "]}";
    return text;
}

inline void RegisterLabel(engine::ComponentRegistry& registry) {
    registry.Add(engine::Describe<Label, engine::Behaviour>("Label")
                     .Field("text", &Label::text)
                     .Field("target", &Label::target)
                     .Of("SceneObject"));
}

// Steps frames until `done` holds, giving the loader thread real time (frames
// on the fixed-step clock take no time at all); false after `seconds`.
template <class World, class Pred>
bool StepUntil(World& world, Pred done, double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        world.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace assettest
