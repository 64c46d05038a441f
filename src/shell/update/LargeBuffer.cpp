#include "shell/update/LargeBuffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

void LargeBuffer::Reserve(std::vector<std::uint8_t>& v, std::size_t size) {
    if (size <= v.capacity()) return;
    v.reserve(size);
#if defined(MADV_HUGEPAGE)
    if (size < 2 * kHugePage) return;
    // Only the untouched part past the current contents; the pages holding
    // them are already faulted in.
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data() + v.size());
    const auto end = reinterpret_cast<std::uintptr_t>(v.data() + v.capacity());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    const std::uintptr_t last = end & ~(std::uintptr_t{kHugePage} - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint; failure is harmless
#endif
}
