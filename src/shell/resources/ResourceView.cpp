/*
 * Draws a live picture of the loaders. OnFrame stores the smoothed frame time and OnGui rebuilds
 * the text from BundleManager and AssetManager each time it draws, so nothing about the loads is
 * cached here. The static line builders need no GUI and can be called on their own. Only the
 * detail switch and the scroll position last between draws.
 */
#include "shell/resources/ResourceView.h"

#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiLayout.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/ResourceManager.h"

namespace {

// Truncates, so 0.999 shows as 99 and 100 appears only once progress reaches 1.
int Percent(float progress) { return static_cast<int>(progress * 100.0f); }

}  // namespace

void ResourceView::OnFrame() { m_DeltaTime = GetSceneObject()->GetWorld().Time().smoothDeltaTime; }

std::string ResourceView::FrameLine(float deltaTime) {
    char line[64];
    std::snprintf(line, sizeof line, "%.1f ms (%.0f fps)", deltaTime * 1000.0, 1.0 / deltaTime);
    return line;
}

std::vector<std::string> ResourceView::CounterLines() {
    return {
        "加载Bundle\t" + std::to_string(BundleManager::taskCount()),
        "缓存Bundle\t" + std::to_string(BundleManager::cacheCount()),
        "加载Asset\t\t" + std::to_string(AssetManager::taskCount()),
    };
}

// Siblings share one level: each level below is indented by one more tab.
void ResourceView::AddDependencies(const BundleTask& bundle, std::string indent, std::vector<std::string>& lines) {
    // indent is a copy, so the added tab affects this level and those below it, not the caller's.
    indent += TAB;
    for (const auto& dep : bundle.dependencies) {
        // A null entry, or a handle whose task was unloaded or is no bundle task, gives null and
        // is skipped with everything beneath it.
        auto task = dep ? std::dynamic_pointer_cast<BundleTask>(dep->task) : nullptr;
        if (!task) continue;
        lines.push_back(indent + task->path + "(" + std::to_string(Percent(task->progress())) + "%)");
        AddDependencies(*task, indent, lines);
    }
}

std::vector<std::string> ResourceView::DetailLines() {
    std::vector<std::string> lines;
    for (const auto& asset : AssetManager::taskes()) {
        lines.push_back(asset->path + "(" + std::to_string(Percent(asset->progress())) + "%)");
        if (!asset->bundleTask) continue;
        // Only the dependencies are listed; the asset's own bundle gets no line of its own.
        if (auto bundle = std::dynamic_pointer_cast<BundleTask>(asset->bundleTask->task))
            AddDependencies(*bundle, "", lines);
    }
    return lines;
}

void ResourceView::OnGui() {
    engine::Gui& gui = engine::Gui::Of(GetSceneObject()->GetWorld());
    engine::Vector2 screen = gui.ScreenSize();
    // Leaves the left 100 units uncovered: at a width of 1280 the panel spans 100 to 1280.
    engine::Rect panel{100, 0, screen.x - 100, screen.y};
    gui.color = engine::Color{0, 0, 0, 0.5f};
    gui.Box(panel);
    // Restores the colour after the half-transparent black box, so that the labels are not tinted
    // by it.
    gui.color = engine::Color::White();

    engine::GuiLayout layout(gui);
    layout.BeginArea(panel);
    layout.Label(FrameLine(m_DeltaTime));
    for (const std::string& line : CounterLines()) layout.Label(line);
    layout.BeginHorizontal();
    // The flag flips before it is tested below, so the details appear in the same pass as the
    // click.
    if (layout.Button(DetailButton, {.width = 100, .height = 50})) m_ShowDetail = !m_ShowDetail;
    if (layout.Button(CollectButton, {.width = 100, .height = 50})) ResourceManager::CollectGarbage();
    layout.EndHorizontal();
    if (m_ShowDetail) {
        m_ScrollPos = layout.BeginScrollView(m_ScrollPos);
        for (const std::string& line : DetailLines()) layout.Label(line);
        layout.EndScrollView();
    }
    layout.EndArea();
}
