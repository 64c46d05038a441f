#pragma once
// Development overlay: the frame-rate median and the byte-chunk pool's
// allocated memory, as two labels of the immediate-mode GUI.
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/ui/GuiStyle.h"

class ShowFPS : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "ShowFPS"; }

    void OnStart() override;
    void OnGui() override;

    // The two lines as drawn: "平均帧率:<median>" and "BytesAllocator分配内存: <KiB>k".
    static std::string FpsLine(int mediumFps);
    static std::string MemoryLine(long long allocatedBytes);

    const engine::GuiStyle& Style() const { return m_Style; }

private:
    engine::GuiStyle m_Style;
};
