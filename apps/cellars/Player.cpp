#include "Player.h"

#include <filesystem>
#include <stdexcept>

#include "LoadingScreenWatch.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputReplay.h"
#include "engine/io/Environment.h"
#include "engine/platform/JniJavaBridge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponents.h"
#include "shell/app/BattleEditorMain.h"
#include "shell/app/Facade.h"
#include "shell/app/Main.h"
#include "shell/app/ShellComponents.h"
#include "shell/platform/PlatformServices.h"
#include "shell/script/ScriptComponents.h"

class EnvironmentScope : public engine::Environment::Scope {
    using Scope::Scope;
};

Player::Player(PlayerOptions options) : options_(std::move(options)) {}

Player::~Player() {
    if (world_ && !quit_) Quit();
    if (Facade::GetWorld() == world_.get()) Facade::SetWorld(nullptr);
}

bool Player::Start() {
    try {
        env_ = engine::Environment::ForDesktop(options_.packageDir, options_.dataDir);
        for (const auto& kv : options_.settings)
            if (!env_->GetSettings().SetFromArgument(kv)) throw std::invalid_argument("bad --set " + kv);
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
    if (options_.reportScreen) {
        auto* watch = gm->AddComponent<LoadingScreenWatch>();
        watch->answer = LoadingScreenWatch::ParseAnswer(options_.answerDialogs).value_or(LoadingScreenWatch::Answer::None);
    }
    return true;
}

bool Player::Step() {
    if (quit_) return false;
    if (options_.frames && frames_ >= *options_.frames) return false;
    if (options_.seconds && world_->Time().time >= *options_.seconds) return false;
    world_->Step();
    ++frames_;
    return !world_->GetApplication().QuitRequested();
}

int Player::Quit() {
    if (quit_) return world_ ? world_->GetApplication().ExitCode() : 1;
    quit_ = true;
    if (!world_) return 1;
    world_->Shutdown();
    return world_->GetApplication().ExitCode();
}

int Player::Run() {
    if (!Start()) return 1;
    while (Step()) {
    }
    return Quit();
}
