/*
 * Translates between asset kinds and their lower-case names through one table, scanned in either
 * direction.
 */
#include "engine/assets/AssetType.h"

#include <array>
#include <utility>

namespace engine {
namespace {
// The size is written out, so a new kind needs both a row here and a larger count.
constexpr std::array<std::pair<AssetType, std::string_view>, 10> kNames{{
    {AssetType::Any, "any"},
    {AssetType::ObjectTemplate, "template"},
    {AssetType::Texture, "texture"},
    {AssetType::Text, "text"},
    {AssetType::Data, "data"},
    {AssetType::AudioClip, "audio"},
    {AssetType::Scene, "scene"},
    {AssetType::Manifest, "manifest"},
    {AssetType::Typed, "typed"},
    {AssetType::Font, "font"},
}};
}  // namespace

std::string_view AssetTypeName(AssetType type) {
    for (auto& [t, n] : kNames)
        if (t == type) return n;
    return "unknown";
}

// Compares exactly, so "Texture" gives nullopt while "texture" is found.
std::optional<AssetType> AssetTypeFromName(std::string_view name) {
    for (auto& [t, n] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

}  // namespace engine
