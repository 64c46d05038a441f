// The configuration check's MD5 list. Any text may stand in the list; the
// check must either pass, and then every listed name lies inside the folder
// and names a file there with the listed digest (in either letter case), and
// progress reached 1 in steps of one file, or fail with an UnzipError that names the reason, having reported
// progress only for the files before the failing one.
#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "shell/update/LuaUnzipHelper.h"

namespace fs = std::filesystem;

namespace {

// A configuration folder with a few files the list can name.
const fs::path& ConfigFolder() {
    static const fs::path folder = [] {
        fs::path f = fuzz::FreshFolder("md5-config");
        fs::create_directories(f / "sub");
        std::ofstream(f / "a.txt", std::ios::binary) << "alpha";
        std::ofstream(f / "sub" / "b.json", std::ios::binary) << "{\"b\":1}";
        std::ofstream(f / "empty", std::ios::binary);
        return f;
    }();
    return folder;
}

std::string Md5Hex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    fuzz::Check(EVP_Digest(s.data(), s.size(), digest, &n, EVP_md5(), nullptr) == 1, "EVP_Digest");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzMd5List) {
    fuzz::QuietLog();
    const fs::path& config = ConfigFolder();
    {
        std::ofstream out(config / "MD5", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<float> progress;
    bool ok = true;
    try {
        LuaUnzipHelper::CheckConfigMD5(config, [&](std::string_view event, float value) {
            fuzz::Check(event == LuaUnzipHelper::CHECK_CONFIGMD5_PROGRESS, "an unexpected event");
            progress.push_back(value);
        });
    } catch (const UnzipError& e) {
        fuzz::Check(*e.what() != '\0', "an UnzipError without a message");
        ok = false;
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("the check threw something other than an UnzipError: ") + e.what());
    }

    const auto list = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!ok) {
        if (list.is_array()) fuzz::Check(progress.size() < list.size(), "failed after verifying every file");
        return 0;
    }
    fuzz::Check(list.is_array(), "passed a list that is not a JSON array");
    fuzz::Check(progress.size() == list.size(), "progress was not reported once per file");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        fuzz::Check(item.is_object() && item.contains("name") && item["name"].is_string() && item.contains("md5") &&
                        item["md5"].is_string(),
                    "passed an entry without the text members name and md5");
        const auto inside = fuzz::InsideName(item["name"].get<std::string>());
        fuzz::Check(inside && !inside->empty(), "passed a name outside the folder: " + item["name"].dump());
        const fs::path file = config / *inside;
        fuzz::Check(fs::is_regular_file(file), "passed a listed file that is not there: " + file.string());
        fuzz::Check(Md5Hex(file) == Lower(item["md5"].get<std::string>()), "passed a file whose digest differs");
        fuzz::Check(progress[i] == static_cast<float>(i + 1) / static_cast<float>(list.size()),
                    "progress is not files verified / files listed");
    }
    return 0;
}
