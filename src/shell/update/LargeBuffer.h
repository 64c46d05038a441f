#pragma once
// Room for a large whole-buffer output. A fresh buffer of tens of MiB costs
// one page fault per 4 KiB page on first touch, which on this kind of machine
// takes longer than decompressing into it; asking the kernel for huge pages
// on the buffer (where it supports them) cuts that to one fault per 2 MiB.
// Only a hint: where refused, the buffer works as before.
#include <cstddef>
#include <cstdint>
#include <vector>

class LargeBuffer {
public:
    // Outputs below this are left alone: too small to hold an aligned huge page.
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    // Makes `v` hold at least `size` bytes of capacity and, when the new
    // storage spans whole huge pages, advises the kernel to back them so.
    static void Reserve(std::vector<std::uint8_t>& v, std::size_t size);
};
