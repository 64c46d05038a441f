#include "Player.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "LoadingScreenWatch.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputReplay.h"
#include "engine/io/Environment.h"
#include "engine/io/Settings.h"
#include "engine/platform/JniJavaBridge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponents.h"
#include "shell/app/AppFacade.h"
#include "shell/app/BattleEditorMain.h"
#include "shell/app/SettingKeys.h"
#include "shell/app/Facade.h"
#include "shell/app/Main.h"
#include "shell/app/ShellComponents.h"
#include "shell/platform/PlatformServices.h"
#include "shell/script/LuaManager.h"
#include "shell/script/ScriptComponents.h"

class EnvironmentScope : public engine::Environment::Scope {
    using Scope::Scope;
};

struct Player::ErrorCount {
    std::mutex mutex;
    int count = 0;
    std::string first;
};

namespace {

std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// A package folder that `cellars-pack build` made holds data/ with at least
// the manifest; without it there is no entry script and no download server
// to ask, and the run would only wait.
bool HasContent(const std::filesystem::path& packageDir) {
    std::error_code ec;
    const std::filesystem::path data = packageDir / "data";
    return std::filesystem::is_directory(data, ec) && !std::filesystem::is_empty(data, ec) && !ec;
}

// Why `key` cannot be overridden ("" when it can): the client reads it, or the
// package's settings.json holds it (the game's own settings).
std::string UnknownSetting(const std::string& key, const engine::Settings& package) {
    const std::vector<std::string> known = SettingKeys::Known();
    if (package.Has(key) || SettingKeys::InFamily(key) || std::find(known.begin(), known.end(), key) != known.end())
        return {};
    std::string text = "--set: unknown setting \"" + key + "\"";
    if (const std::string near = SettingKeys::Closest(key, known); !near.empty())
        text += " (did you mean \"" + near + "\"?)";
    text += "; known settings:";
    for (const auto& k : known) text += " " + k;
    return text;
}

}  // namespace

Player::Player(PlayerOptions options) : options_(std::move(options)), errors_(std::make_shared<ErrorCount>()) {}

Player::~Player() {
    if (world_ && !quit_) Quit();
    if (Facade::GetWorld() == world_.get()) Facade::SetWorld(nullptr);
    if (errorListener_) engine::Log::RemoveListener(errorListener_);
}

bool Player::Start() {
    if (options_.strict)
        errorListener_ = engine::Log::AddListener([errors = errors_](const engine::LogMessage& m) {
            if (m.type != engine::LogType::Error && m.type != engine::LogType::Exception) return;
            std::lock_guard lock(errors->mutex);
            if (errors->count++ == 0) errors->first = std::string(engine::Log::Prefix(m.type)) + FirstLine(m.message);
        });
    try {
        env_ = engine::Environment::ForDesktop(options_.packageDir, options_.dataDir);
        if (!HasContent(options_.packageDir))
            throw std::runtime_error("the package folder " + options_.packageDir.string() +
                                     " has no content (no data/ folder, or an empty one); make one with "
                                     "cellars-pack build");
        for (const auto& kv : options_.settings) {
            if (const std::string problem = UnknownSetting(kv.substr(0, kv.find('=')), env_->GetSettings());
                !problem.empty()) {
                failure_ = Failure{kBadCommandLine, problem};
                engine::Log::Error("cellars: " + problem);
                return false;
            }
            if (!env_->GetSettings().SetFromArgument(kv)) throw std::invalid_argument("bad --set " + kv);
        }
        // The network the device reports (reachability), read by the engine.
        if (options_.network) env_->GetSettings().Set("network", options_.network->c_str());
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("cannot start: ") + e.what());
        return false;
    }
    scope_ = std::make_unique<EnvironmentScope>(*env_);

    std::unique_ptr<engine::Clock> clock;
    if (options_.fixedDt)
        clock = std::make_unique<engine::FixedStepClock>(*options_.fixedDt);
    else
        clock = std::make_unique<engine::RealTimeClock>(options_.fps);
    world_ = std::make_unique<engine::World>(std::move(clock));
    world_->GetApplication().SetTargetFrameRate(static_cast<int>(options_.fps));
    if (!options_.javaClassPath.empty()) {
        // The Java side of a device on a JVM: the player then runs as Android.
        try {
            std::string::size_type start = 0;
            for (;;) {
                const std::string::size_type colon = options_.javaClassPath.find(':', start);
                const std::string entry = options_.javaClassPath.substr(start, colon - start);
                if (!entry.empty() && entry.find('*') == std::string::npos && !std::filesystem::exists(entry))
                    throw std::runtime_error("no such class path entry: " + entry);
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
            PlatformServices::Of(*world_).SetJava(engine::JniJavaBridge::Start(options_.javaClassPath));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("cannot start: --java: ") + e.what());
            return false;
        }
        world_->GetApplication().SetPlatformName("Android");
    }
    ShellComponents::Register(world_->Components());
    if (!options_.audioOut.empty() && !world_->Service<engine::AudioMixer>().StartRecording(options_.audioOut)) {
        engine::Log::Error("cannot start: the audio file " + options_.audioOut.string() + " cannot be written");
        return false;
    }
    if (!options_.inputFile.empty()) {
        try {
            engine::Input::Of(*world_).AddSource(
                std::make_shared<engine::InputReplay>(engine::InputReplay::Load(options_.inputFile)));
        } catch (const std::invalid_argument& e) {
            engine::Log::Error(std::string("cannot start: ") + e.what());
            return false;
        }
    }
    Facade::SetWorld(world_.get());
    // The component types templates and scenes may name (the packer checks
    // content against the same registrations).
    engine::RegisterUiComponents(world_->Components());
    ScriptComponents::Register(world_->Components());

    // The start-up scene: the object that carries every manager, kept across
    // the scene changes procedures make, with one entry component.
    engine::SceneObject* gm = world_->CreateSceneObject("GameManager");
    world_->MarkPersistent(gm);
    // The start-up scene's screen canvas: the loading screen goes under
    // "init/ScreenCanvas2D/Loading" and stays across the scene loads of the
    // update procedures, until the scripts take the screen over.
    engine::SceneObject* init = world_->CreateSceneObject("init");
    world_->MarkPersistent(init);
    engine::SceneObject* canvas = world_->CreateSceneObject("ScreenCanvas2D", init->GetTransform());
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>();
    world_->CreateSceneObject("Loading", canvas->GetTransform())->AddComponent<engine::RectTransform>();
    if (options_.battleEditor)
        gm->AddComponent<BattleEditorMain>();
    else
        gm->AddComponent<Main>();
    // The player has no window yet: every run is headless, so somebody has
    // to stand in for the person at the loading screen.
    watch_ = gm->AddComponent<LoadingScreenWatch>();
    watch_->report = options_.reportScreen;
    if (options_.answerDialogs) watch_->answer = LoadingScreenWatch::ParseAnswer(*options_.answerDialogs);
    return true;
}

void Player::CheckFailure() {
    if (failure_) return;
    if (!options_.keepRunning) {
        if (LuaManager* lua = AppFacade::luaManager(); lua && !lua->EntryFailure().empty()) {
            failure_ = Failure{kScriptsFailed, "the scripts failed to start: " + lua->EntryFailure()};
            return;
        }
        if (watch_ && !watch_->Unanswerable().empty()) {
            std::string dialog = watch_->Unanswerable();
            std::replace(dialog.begin(), dialog.end(), '\n', ' ');  // the summary is one line
            failure_ = Failure{kUnanswerableDialog, "a dialog came up that nobody can answer in a headless run (\"" +
                                                        dialog + "\"); --answer-dialogs confirm|cancel answers it"};
            return;
        }
    }
    CheckErrorsLogged();
}

void Player::CheckErrorsLogged() {
    if (!failure_ && options_.strict) {
        std::lock_guard lock(errors_->mutex);
        if (errors_->count > 0)
            failure_ = Failure{kErrorsLogged, std::to_string(errors_->count) + " error line" +
                                                  (errors_->count == 1 ? "" : "s") + " logged (--strict); the first: " +
                                                  errors_->first};
    }
}

bool Player::Step() {
    if (quit_ || failure_) return false;
    if (options_.frames && frames_ >= *options_.frames) return false;
    if (options_.seconds && world_->Time().time >= *options_.seconds) return false;
    world_->Step();
    ++frames_;
    CheckFailure();
    return !failure_ && !world_->GetApplication().QuitRequested();
}

int Player::Quit() {
    if (quit_) return failure_ ? failure_->status : world_ ? world_->GetApplication().ExitCode() : kStartFailed;
    quit_ = true;
    if (!world_) return kStartFailed;
    world_->Shutdown();
    CheckErrorsLogged();  // an error logged while shutting down counts too
    return failure_ ? failure_->status : world_->GetApplication().ExitCode();
}

int Player::Run() {
    if (!Start()) return failure_ ? failure_->status : kStartFailed;
    while (Step()) {
    }
    const int status = Quit();
    if (failure_) std::fprintf(stderr, "cellars: %s\n", failure_->summary.c_str());
    return status;
}
