#pragma once
// Developer overlay: frame time, the bundle and asset loader counters, and on
// request every asset load in flight with its bundle's dependency tree
// (one more tab per level). Added to the game manager's object by
// ResourceManager::ShowResourceView and shown while enabled.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/GuiStyle.h"

class BundleTask;

class ResourceView : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "ResourceView"; }

    static constexpr const char* TAB = "\t";

    void OnFrame() override;
    void OnGui() override;

    // "16.7 ms (60 fps)".
    static std::string FrameLine(float deltaTime);
    // The three counters: bundles loading, bundles cached, assets loading.
    static std::vector<std::string> CounterLines();
    // Every asset load in flight, each followed by its bundle's dependency tree.
    static std::vector<std::string> DetailLines();

    bool ShowDetail() const { return m_ShowDetail; }

    static constexpr const char* DetailButton = "显示详细信息";
    static constexpr const char* CollectButton = "清理资源缓存";

private:
    static void AddDependencies(const BundleTask& bundle, std::string indent, std::vector<std::string>& lines);

    float m_DeltaTime = 0;
    engine::Vector2 m_ScrollPos{0, 0};
    // White text in size 14; kept for callers, the labels use the default style.
    engine::GuiStyle m_FontStyle{engine::Color::White(), 14};
    bool m_ShowDetail = false;
};
