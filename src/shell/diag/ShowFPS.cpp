/*
 * Formats and draws two overlay lines, reading the median and the allocated byte count afresh on
 * each GUI pass.
 */
#include "shell/diag/ShowFPS.h"

#include "engine/ui/Gui.h"
#include "shell/diag/FPSCalculator.h"
#include "shell/jobs/BytesAllocator.h"

void ShowFPS::OnStart() {
    m_Style.textColor = engine::Color::Green();
    m_Style.fontSize = 40;
}

// Shows 0 until the first window of frames has finished.
std::string ShowFPS::FpsLine(int mediumFps) { return "平均帧率:" + std::to_string(mediumFps); }

std::string ShowFPS::MemoryLine(long long allocatedBytes) {
    // Whole KiB, rounded down (a count is never negative; keep it at 0 if it were).
    long long kib = allocatedBytes > 0 ? allocatedBytes / 1024 : 0;
    // 1536 bytes are shown as "1k", and anything below 1024 as "0k".
    return "BytesAllocator分配内存: " + std::to_string(kib) + "k";
}

void ShowFPS::OnGui() {
    engine::Gui& gui = engine::Gui::Of(GetWorld());
    gui.Label({10, 120, 1000, 40}, FpsLine(FPSCalculator::Instance().MediumFps()), m_Style);
    gui.Label({10, 200, 1000, 40}, MemoryLine(BytesAllocator::AllocBytesNum()), m_Style);
}
