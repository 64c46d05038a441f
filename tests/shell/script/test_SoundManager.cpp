/*
 * Checks how music, sound effects and voice share two audio sources: music and effects go through
 * the first, voice through the second. A test calls the manager, steps the engine frame by frame,
 * then reads the sources or the mixer's list of events. The sources are set up during the first
 * frame, so a test must run one frame before it plays anything.
 */
#include "shell/script/SoundManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioMixer.h"
#include "shell/app/Facade.h"
#include "testkit/EngineFixture.h"

namespace {

using Kind = engine::AudioMixer::Kind;

class SoundManagerTest : public testkit::EngineFixture {
protected:
    SoundManagerTest() { sound = world.CreateSceneObject("GameManager")->AddComponent<SoundManager>(); }
    // With the default 8000 frames at 8000 Hz a clip lasts one second, which is 60 engine frames;
    // 80 frames last a hundredth of a second.
    static SoundManager::ClipPtr Clip(const char* name, int frames = 8000) {
        return engine::AudioClip::Create(name, frames, 1, 8000, false);
    }
    const std::vector<engine::AudioMixer::Event>& Events() { return world.Service<engine::AudioMixer>().Events(); }
    SoundManager* sound;
};

TEST_F(SoundManagerTest, CallsBeforeTheFirstFrameFindNoSource) {
    EXPECT_THROW(sound->PlayBacksound(Clip("bg")), NullReferenceError);
    EXPECT_THROW(sound->PlaySoundEffect(Clip("fx")), NullReferenceError);
    const float samples[] = {0.1f};
    EXPECT_THROW(sound->PlayVoice(samples), NullReferenceError);
    RunFrames(1);
    ASSERT_NE(sound->BGaudio(), nullptr);
    ASSERT_NE(sound->VoiceAudio(), nullptr);
    EXPECT_NE(sound->BGaudio(), sound->VoiceAudio());
}

TEST_F(SoundManagerTest, KeepsASourceAlreadyOnTheObjectForTheMusic) {
    // Added before the first frame, so the setup finds it and takes it for the music instead of
    // making another.
    auto* existing = sound->GetSceneObject()->AddComponent<engine::AudioSource>();
    RunFrames(1);
    EXPECT_EQ(sound->BGaudio(), existing);
    EXPECT_NE(sound->VoiceAudio(), existing);
}

TEST_F(SoundManagerTest, SecondBackgroundClipStopsTheFirstAndLoops) {
    RunFrames(1);
    auto first = Clip("first"), second = Clip("second");
    sound->PlayBacksound(first);
    RunFrames(10);
    sound->PlayBacksound(first);  // the same clip restarts without a stop
    EXPECT_EQ(sound->BGaudio()->Time(), 0.0);
    sound->PlayBacksound(second);
    RunFrames(120);  // past the clip's one second: it loops
    EXPECT_TRUE(sound->BGaudio()->IsPlaying());
    EXPECT_EQ(sound->BGaudio()->Clip(), second);

    std::vector<std::pair<Kind, std::string>> got;
    for (const auto& e : Events()) got.emplace_back(e.kind, e.clip);
    // A change of clip records a stop, a restart of the same clip does not, and looping round adds
    // no event of its own.
    EXPECT_EQ(got, (std::vector<std::pair<Kind, std::string>>{
                       {Kind::Play, "first"}, {Kind::Play, "first"}, {Kind::Stop, "first"}, {Kind::Play, "second"}}));
    EXPECT_TRUE(Events().back().loop);

    // Stopping also lets go of the clip, not just the playback.
    sound->StopBackground();
    EXPECT_FALSE(sound->BGaudio()->IsPlaying());
    EXPECT_EQ(sound->BGaudio()->Clip(), nullptr);
}

TEST_F(SoundManagerTest, EffectsSoundAtEffectVolumeWhateverTheMusicVolume) {
    RunFrames(1);
    struct Case {
        float music, effect, heard;
    };
    // An effect shares the music's source, whose volume scales it, so the manager has to cancel
    // that volume out. At music volume 0 no factor can do so, and the effect stays silent.
    const std::vector<Case> cases = {{0.5f, 1.0f, 1.0f}, {1.0f, 0.3f, 0.3f}, {0.25f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        world.Service<engine::AudioMixer>().ClearEvents();
        sound->BGaudio()->SetVolume(c.music);
        sound->effectVolume = c.effect;
        sound->PlaySoundEffect(Clip("fx", 80));
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].kind, Kind::OneShot);
        EXPECT_FLOAT_EQ(Events()[0].volume, c.heard) << c.music;
    }
    sound->BGaudio()->SetVolume(0.5f);
    sound->effectVolume = 1.0f;
    sound->PlaySoundEffect(Clip("fx", 80));
    // The scale is effect over music volume: 1.0 / 0.5 = 2.0, and 0.5 * 2.0 gives the 1.0 that is
    // heard.
    EXPECT_FLOAT_EQ(sound->BGaudio()->OneShots().back().volumeScale, 2.0f);
    sound->PlaySoundEffect(nullptr);
    // The final loop pass left one event, the call at music volume 0.5 added the second, and the
    // null clip adds none.
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(SoundManagerTest, VoiceOfEightThousandSamplesPlaysForOneSecond) {
    RunFrames(1);
    std::vector<float> voice(8000, 0.25f);
    sound->PlayVoice(voice);
    auto clip = sound->VoiceAudio()->Clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "Voice");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 8000);
    EXPECT_EQ(clip->Samples(), 8000);
    EXPECT_FALSE(clip->Streamed());
    EXPECT_EQ(clip->Data()[7999], 0.25f);
    // 8000 samples at 8000 Hz are 60 frames: still playing after 59, over after one more.
    RunFrames(59);
    EXPECT_TRUE(sound->VoiceAudio()->IsPlaying());
    RunFrames(1);
    EXPECT_FALSE(sound->VoiceAudio()->IsPlaying());

    sound->PlayVoice(voice);
    RunFrames(30);
    std::vector<float> other(4000, -0.5f);
    sound->PlayVoice(other);  // replaces the one still playing
    EXPECT_NE(sound->VoiceAudio()->Clip(), clip);
    EXPECT_EQ(sound->VoiceAudio()->Clip()->Samples(), 4000);
}

}  // namespace
