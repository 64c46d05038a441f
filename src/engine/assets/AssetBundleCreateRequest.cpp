/*
 * Loads a bundle in two halves. Execute reads the bytes from a package store or a plain file
 * through ReadAll, parses them and leaves either file_ or error_ behind under mutex_.
 * GetAssetBundle then turns the parsed file into a bundle on its first call and hands out that
 * same result afterwards.
 */
#include "engine/assets/AssetBundleCreateRequest.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Log.h"
#include "engine/io/PackageStore.h"

namespace engine {
namespace {
constexpr std::size_t kChunk = 256 * 1024;

// Reads a whole file in pieces through `read`, checking the header as soon as
// it is in so a truncated file is named as such.
std::vector<std::uint8_t> ReadAll(std::uint64_t total, const std::function<std::size_t(std::span<std::uint8_t>)>& read,
                                  std::atomic<float>& progress) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
    std::size_t have = 0;
    while (have < bytes.size()) {
        std::size_t n = read(std::span<std::uint8_t>(bytes).subspan(have, std::min(kChunk, bytes.size() - have)));
        if (n == 0) throw std::invalid_argument("read error after " + std::to_string(have) + " bytes");
        // True for one piece at most, the one that carries the count past the header size. have
        // still holds the count before this piece, so it may be raised only after the check. A
        // file shorter than the header never gets in here and is left to Parse.
        if (have < BundleFile::kHeaderSize && have + n >= BundleFile::kHeaderSize) {
            std::uint64_t announced = BundleFile::AnnouncedSize(std::span<const std::uint8_t>(bytes).first(BundleFile::kHeaderSize));
            if (announced > total)
                throw std::invalid_argument("truncated: " + std::to_string(total) + " of " + std::to_string(announced) +
                                            " bytes");
        }
        have += n;
        // total is above zero here, as an empty file never enters the loop. A 600 KiB file comes
        // in pieces of 256, 256 and 88 KiB and reports about 0.43, 0.85 and 1.
        progress.store(static_cast<float>(have) / static_cast<float>(total), std::memory_order_relaxed);
    }
    return bytes;
}
}  // namespace

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string label, std::string path, const PackageStore* store)
    : label_(std::move(label)), path_(std::move(path)), store_(store) {}

float AssetBundleCreateRequest::Progress() const {
    // A load that failed part way leaves progress_ below 1, so being done takes precedence.
    return IsDone() ? 1.0f : progress_.load(std::memory_order_relaxed);
}

void AssetBundleCreateRequest::Execute() {
    std::shared_ptr<const BundleFile> file;
    std::string error;
    try {
        std::vector<std::uint8_t> bytes;
        if (store_) {
            auto stream = store_->Open(path_);
            if (!stream) throw std::invalid_argument("file not found in " + store_->Describe());
            bytes = ReadAll(stream->Size(), [&](std::span<std::uint8_t> into) { return stream->Read(into); }, progress_);
        } else {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path_, ec)) throw std::invalid_argument("file not found");
            auto size = std::filesystem::file_size(path_, ec);
            if (ec) throw std::invalid_argument("cannot size file: " + ec.message());
            std::ifstream in(path_, std::ios::binary);
            if (!in) throw std::invalid_argument("cannot open file");
            bytes = ReadAll(size, [&](std::span<std::uint8_t> into) {
                in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
                return static_cast<std::size_t>(in.gcount());
            }, progress_);
        }
        file = BundleFile::Parse(std::move(bytes));
    } catch (const std::exception& e) {
        // file is still null at this point, which is how GetAssetBundle tells a failure.
        error = e.what();
    }
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    error_ = std::move(error);
}

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::GetAssetBundle() {
    // Must come before the lock: Execute may run inside this call and takes the same mutex, which
    // is not recursive.
    RunOrWait();
    std::lock_guard lock(mutex_);
    if (!reported_) {
        reported_ = true;
        if (file_)
            bundle_ = AssetBundle::FromParsed(label_, std::move(file_));
        else
            Log::Error("AssetBundle " + label_ + " not loaded: " + error_);
    }
    return bundle_;
}

std::string AssetBundleCreateRequest::Error() const {
    if (!IsDone()) return {};
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace engine
