// Bundle files. Any bytes must be refused with a reason or parse into
// entries that lie inside the file; every asset of a parsed bundle must
// decode or be reported as not decoding, templates among them must
// instantiate or fail cleanly, and unloading must let go of everything.
// The checksums would stop nearly every mutation at the header, so each
// input is also tried with its three checksums set right.
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/LittleEndian.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::BundleFile;
using engine::LittleEndian;

std::shared_ptr<const BundleFile> Parse(const Bytes& bytes) {
    return fuzz::Decoded([&] { return BundleFile::Parse(bytes); });
}

std::uint32_t Crc(const std::uint8_t* p, std::uint64_t n) { return static_cast<std::uint32_t>(crc32_z(0, p, n)); }

// The same bytes with the table, data and header checksums made to match
// what the header's sizes cover (as far as the file holds them).
Bytes WithChecksums(Bytes b) {
    constexpr std::size_t h = BundleFile::kHeaderSize;
    if (b.size() < h) return b;
    std::span<std::uint8_t> s(b);
    const auto tableSize = LittleEndian::Load<std::uint64_t>(s.subspan(24));
    const auto dataSize = LittleEndian::Load<std::uint64_t>(s.subspan(32));
    const std::uint64_t room = b.size() - h;
    if (tableSize <= room) {
        LittleEndian::Store<std::uint32_t>(s.subspan(40), Crc(b.data() + h, tableSize));
        if (dataSize <= room - tableSize)
            LittleEndian::Store<std::uint32_t>(s.subspan(44), Crc(b.data() + h + tableSize, dataSize));
    }
    LittleEndian::Store<std::uint32_t>(s.subspan(h - 4), Crc(b.data(), h - 4));
    return b;
}

void Use(const Bytes& bytes, const std::shared_ptr<const BundleFile>& file) {
    fuzz::Check(BundleFile::AnnouncedSize(std::span(bytes).first(BundleFile::kHeaderSize)) == bytes.size(),
                "the header announces another size than the file that parsed");
    const std::uint64_t dataStart =
        BundleFile::kHeaderSize + LittleEndian::Load<std::uint64_t>(std::span(bytes).subspan(24));
    fuzz::Check(file->ByteSize() == bytes.size(), "the parsed file is not the whole input");
    fuzz::Check(dataStart <= bytes.size(), "the table runs past the file");
    for (const auto& e : file->Entries()) {
        fuzz::Check(e.offset <= bytes.size() - dataStart && e.size <= bytes.size() - dataStart - e.offset &&
                        file->Payload(e).size() == e.size,
                    "an entry lies outside the file");
    }

    engine::World& world = fuzz::ShellWorld();
    const std::size_t objects = world.ObjectCount();
    auto bundle = engine::AssetBundle::FromParsed("fuzz.unity3d", file);
    fuzz::Check(bundle != nullptr, "a parsed bundle was not made");
    fuzz::ErrorCount errors;
    try {
        for (const auto& name : bundle->GetAllAssetNames()) {
            const int before = errors.Errors();
            auto asset = bundle->LoadAsset(name);
            fuzz::Check(asset || errors.Errors() > before, "an asset that does not load logged no error");
            if (auto manifest = std::dynamic_pointer_cast<engine::AssetBundleManifest>(asset))
                for (const auto& b : manifest->GetAllAssetBundles()) (void)manifest->GetAllDependencies(b);
            if (auto prefab = std::dynamic_pointer_cast<engine::ObjectTemplate>(asset))
                if (auto* made = engine::Instantiate(*prefab, world)) engine::Destroy(made);
        }
        world.Step();
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("loading the assets threw: ") + e.what());
    }
    bundle->Unload(true);
    for (const auto& loaded : engine::AssetBundle::GetAllLoadedAssetBundles())
        fuzz::Check(loaded != bundle, "an unloaded bundle is still listed");
    fuzz::Check(world.ObjectCount() == objects, "objects were left in the world");
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzBundle) {
    fuzz::QuietLog();
    const Bytes raw(data, data + size);
    if (auto file = Parse(raw)) Use(raw, file);
    const Bytes fixed = WithChecksums(raw);
    if (fixed != raw)
        if (auto file = Parse(fixed)) Use(fixed, file);
    return 0;
}
