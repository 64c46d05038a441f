/*
 * Implements the helpers as free-standing steps that share no state of their own. Script values go
 * through ToInteger or ParseNumber, which reject bad input by throwing, while the file helpers and
 * GenTransSign log an error and return an empty or zero result. Random numbers, shaders and
 * quality levels come from services of the running world, reached through World(), so those calls
 * need a world to be running.
 */
#include "shell/script/Util.h"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <limits>
#include <malloc.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/MeshRenderer.h"
#include "engine/core/ShaderLibrary.h"
#include "engine/core/SkinnedMeshRenderer.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "engine/net/Reachability.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/LoadManager.h"
#include "shell/script/LuaManager.h"
#include "shell/update/MD5Helper.h"

namespace {

// Ties go to the even neighbour: for 2.5, round(1.25) is 1 and doubles to 2; for 3.5, round(1.75)
// is 2 and doubles to 4. Other values keep the plain std::round result.
double RoundHalfEven(double x) {
    double r = std::round(x);  // ties away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

template <class I>
I ParseInteger(std::string_view text, const char* op) {
    std::string_view s = Trim(text);
    // std::from_chars accepts a leading "-" but not a "+", so the plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    I value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range(std::string(op) + ": " + Quoted(text) + " is out of range");
    // Requiring the parse to end at the last character rejects text such as "12px", which
    // from_chars alone would read as 12.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
        throw std::invalid_argument(std::string(op) + ": " + Quoted(text) + " is not an integer");
    return value;
}

double ParseNumber(std::string_view text, const char* op) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec == std::errc::invalid_argument || end != s.data() + s.size())
        throw std::invalid_argument(std::string(op) + ": " + Quoted(text) + " is not a number");
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range(std::string(op) + ": " + Quoted(text) + " is out of range");
    return value;
}

// Nothing becomes 0 and a bool 0 or 1. Strings must hold a whole integer, so "2.5" throws although
// the double 2.5 converts to 2.
template <class I>
I ToInteger(const Util::Value& o, const char* op) {
    using Limits = std::numeric_limits<I>;
    auto outOfRange = [&](auto v) {
        std::ostringstream s;
        s << op << ": " << v << " is out of range";
        return std::out_of_range(s.str());
    };
    if (std::holds_alternative<std::monostate>(o)) return 0;
    if (auto* b = std::get_if<bool>(&o)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&o)) return ParseInteger<I>(*s, op);
    if (auto* i = std::get_if<std::int64_t>(&o)) {
        if (*i < Limits::min() || *i > Limits::max()) throw outOfRange(*i);
        return static_cast<I>(*i);
    }
    double d = std::get<double>(o);
    // Rounds before the range test, so the limits apply to the result. For 32 bits, 2147483647.4
    // gives 2147483647, while 2147483647.5 ties to 2147483648 and throws.
    double r = RoundHalfEven(d);
    // 2^63 and 2^31 are exact in a double; the upper bound is exclusive.
    constexpr double lo = static_cast<double>(Limits::min());
    constexpr double hi = -lo;
    if (std::isnan(r) || r < lo || r >= hi) throw outOfRange(d);
    return static_cast<I>(r);
}

}  // namespace

std::int32_t Util::Int(const Value& o) { return ToInteger<std::int32_t>(o, "Util.Int"); }
std::int64_t Util::Long(const Value& o) { return ToInteger<std::int64_t>(o, "Util.Long"); }

// A value holding nothing matches no branch and leaves f at 0.
float Util::Float(const Value& o) {
    float f = 0;
    if (auto* b = std::get_if<bool>(&o)) f = *b ? 1.0f : 0.0f;
    else if (auto* i = std::get_if<std::int64_t>(&o)) f = static_cast<float>(*i);
    else if (auto* d = std::get_if<double>(&o)) f = static_cast<float>(*d);
    else if (auto* s = std::get_if<std::string>(&o)) f = static_cast<float>(ParseNumber(*s, "Util.Float"));
    // The rounding sees the single-precision value: 0.125 is exact, gives 12.5, ties to 12 and
    // returns 0.12. Infinities and NaN skip the rounding and pass through.
    double v = f;
    // Beyond 1e16 a double has no fraction digits left to round.
    if (std::isfinite(v) && std::fabs(v) < 1e16) v = RoundHalfEven(v * 100.0) / 100.0;
    return static_cast<float>(v);
}

// Throws instead of returning null, so callers can chain Service calls without a check.
engine::World& Util::World() {
    engine::World* w = Facade::GetWorld();
    if (!w) throw std::logic_error("Util: no world is running");
    return *w;
}

int Util::Random(int min, int max) { return World().Service<engine::Random>().Range(min, max); }
float Util::Random(float min, float max) { return World().Service<engine::Random>().Range(min, max); }

// For example "item_3_17" gives "17", and text without "_" comes back whole.
std::string Util::Uid(std::string_view uid) {
    auto pos = uid.rfind('_');
    return std::string(pos == std::string_view::npos ? uid : uid.substr(pos + 1));
}

std::int64_t Util::GetTime() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Util::GenNewGuid() {
    std::random_device device;
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < b.size(); i += 4) {
        // Each call supplies 32 bits, so four calls fill the 16 bytes, lowest byte first.
        std::uint32_t r = device();
        for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    // Keeps the low four bits and forces the high four to 4: 0xAB becomes 0x4B, so the third group
    // starts with "4".
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}

// Each capital gains a "_" in front, a leading one included: "userName" gives "user_name" and
// "UserName" gives "_user_name". RecoverFromUnderline with isFirstCharUpper false turns both back.
std::string Util::CamelToUnderline(std::string_view v) {
    std::string out;
    out.reserve(v.size() + 4);
    for (char c : v) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

// Underscores are dropped and the next other character is raised, so a run of them acts as one and
// a trailing one vanishes: "a__b_" gives "aB".
std::string Util::RecoverFromUnderline(std::string_view v, bool isFirstCharUpper) {
    std::string out;
    out.reserve(v.size());
    bool upperNext = false;
    for (char c : v) {
        if (c == '_') {
            upperNext = true;
            continue;
        }
        out += upperNext ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upperNext = false;
    }
    if (isFirstCharUpper && !out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string Util::md5(std::string_view source) {
    std::string digest = MD5Helper::ComputeMD5(
        std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    // ComputeMD5's digest is lowered here but used unchanged in GenTransSign, so the two results
    // differ in letter case and must not be swapped.
    for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digest;
}

std::string Util::GenTransSign(std::string_view signMsg, std::string_view toLang) {
    if (!engine::Environment::HasCurrent() ||
        !engine::Environment::Current().GetSettings().Has(TranslationSaltKey)) {
        engine::Log::Error("GenTransSign: the product setting \"translationSalt\" is not set");
        return "";
    }
    std::string text = engine::Environment::Current().GetSettings().GetString(TranslationSaltKey);
    text += '_';
    text += signMsg;
    text += '_';
    text += toLang;
    return MD5Helper::ComputeMD5(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Decodes six bits per character into acc and emits a byte whenever eight are ready. For "TWE=", T
// and W (19, 22) make 1238, which yields 77 and leaves 6; E (4) makes 388, which yields 97 and
// leaves 0. White space is ignored, and empty input gives an empty result.
std::vector<std::uint8_t> Util::FromBase64(std::string_view base64Str) {
    engine::Log::Info(std::to_string(base64Str.size()));
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string clean;
    clean.reserve(base64Str.size());
    for (char c : base64Str)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    auto fail = [] { return std::invalid_argument("Util.FromBase64: the input is not valid base64"); };
    // Padding is mandatory: "TWE" without its "=" is refused.
    if (clean.size() % 4 != 0) throw fail();
    // Strips at most two "=" from the end; one anywhere else reaches value(), gets -1 and fails.
    std::size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    std::vector<std::uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < clean.size() - pad; ++i) {
        int v = value(clean[i]);
        if (v < 0) throw fail();
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            // Keeps just the bits not yet written out, so acc stays small and the check after the
            // loop sees only the leftovers. "TWF=" leaves 1 there and is refused.
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) throw fail();  // leftover bits must be zero in a canonical encoding
    return out;
}

engine::SceneObject* Util::Child(const engine::Transform* go, std::string_view subnode) {
    if (!go) return nullptr;
    engine::Transform* t = go->Find(subnode);
    return t ? t->GetSceneObject() : nullptr;
}

engine::SceneObject* Util::Child(const engine::SceneObject* go, std::string_view subnode) {
    return go ? Child(go->GetTransform(), subnode) : nullptr;
}

engine::SceneObject* Util::Peer(const engine::Transform* go, std::string_view subnode) {
    // Parent() needs no check here, because Child returns null for a null transform.
    return go ? Child(go->Parent(), subnode) : nullptr;
}

engine::SceneObject* Util::Peer(const engine::SceneObject* go, std::string_view subnode) {
    return go ? Peer(go->GetTransform(), subnode) : nullptr;
}

void Util::ClearChild(engine::Transform* go) {
    if (!go) return;
    // Counting down keeps the remaining indices valid even if Destroy detaches the child at once.
    for (std::size_t i = go->ChildCount(); i-- > 0;) engine::Destroy(go->GetChild(i)->GetSceneObject());
}

namespace {
// Depth-first over the whole subtree. It changes the material objects in place, so a renderer
// elsewhere that shares one of them changes too. Empty material slots are skipped.
void AssignShader(engine::Transform* t, const std::shared_ptr<engine::Shader>& shader) {
    engine::SceneObject* go = t->GetSceneObject();
    auto assign = [&](engine::Renderer* r) {
        for (auto& m : r->materials)
            if (m) m->shader = shader;
    };
    for (auto* r : go->GetComponents<engine::MeshRenderer>()) assign(r);
    for (auto* r : go->GetComponents<engine::SkinnedMeshRenderer>()) assign(r);
    for (engine::Transform* child : t->Children()) AssignShader(child, shader);
}
}  // namespace

std::vector<engine::Ref<AnimatorStateEvent>> Util::AnimatorGetBehaviours(engine::Animator* animator) {
    if (!animator) return {};
    auto found = animator->GetBehaviours<AnimatorStateEvent>();
    return {found.begin(), found.end()};
}

void Util::ReplaceShader(engine::Transform* trans, std::string_view shaderName) {
    if (!trans) return;
    // Looked up once, before the first material is touched, so a failed lookup leaves the subtree
    // as it was.
    auto shader = World().Service<engine::ShaderLibrary>().Find(shaderName);
    if (!shader) {
        engine::Log::Warning("ReplaceShader: no shader named \"" + std::string(shaderName) + "\"");
        return;
    }
    AssignShader(trans, shader);
}

// Binary mode keeps the bytes and line ends as stored. An empty file also returns "", so only the
// log line tells it from a failed open.
std::string Util::GetFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::Error("Util.GetFileText: cannot read " + path);
        return "";
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double Util::GetFileSize(const std::string& path) {
    // The error_code overload reports a failure here instead of throwing into the script call.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        engine::Log::Error("Util.GetFileSize: cannot read " + path + ": " + ec.message());
        return 0;
    }
    return static_cast<double>(size);
}

void Util::Log(std::string_view str) { engine::Log::Info(str); }
void Util::LogWarning(std::string_view str) { engine::Log::Warning(str); }
void Util::LogError(std::string_view str) { engine::Log::Error(str); }
void Util::SwitchLog(bool on) { engine::Log::SetEnabled(on); }

bool Util::NetAvailable() { return engine::Reachability::Current() != engine::NetworkReachability::NotReachable; }
// True only for a local network, whereas NetAvailable accepts any state other than NotReachable.
bool Util::IsWifi() {
    return engine::Reachability::Current() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

int Util::GetQualityLevelCount() { return World().Service<engine::QualitySettings>().Count(); }
int Util::GetQualityLevel() { return World().Service<engine::QualitySettings>().Level(); }
void Util::SetQualityLevel(int level, bool applyExpensiveChanges) {
    World().Service<engine::QualitySettings>().SetLevel(level, applyExpensiveChanges);
}

std::string Util::DataPath() { return LoadManager::dataPath() + "/"; }
std::string Util::GetRelativePath() { return LoadManager::dataUrl() + "/"; }
std::string Util::AppContentPath() { return LoadManager::packagePath() + "/"; }

void Util::ClearMemory() {
    // Scripts first: the handles they dropped are what keeps assets alive.
    if (LuaManager* lua = Facade::GetManager<LuaManager>(ManagerName::Lua)) lua->LuaGC();
    engine::AssetBundle::ReleaseAllUnusedAssets();
    // Comes last because it can hand back only memory that the two steps before it have already
    // freed.
    malloc_trim(0);
}
