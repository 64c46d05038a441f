/*
 * Plays clips of constant level through audio sources in a stepped world and checks the mixer's
 * event list, its voice count and the wave file it records. Sources start and stop voices, the
 * mixer moves them on as frames run, and each start, stop or natural end adds an event. Clip
 * lengths are chosen to come out as whole frames of 1/60 s, so the tests can say on which frame a
 * voice ends. The clip's own sample storage is tested without a world.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using Kind = AudioMixer::Kind;

// Fills a clip with one constant level. A frame holds one sample per channel, so the data has
// frames * channels values.
std::shared_ptr<AudioClip> Tone(const char* name, int frames, int frequency, float level = 0.5f, int channels = 1) {
    auto clip = AudioClip::Create(name, frames, channels, frequency, false);
    std::vector<float> data(static_cast<std::size_t>(frames * channels), level);
    EXPECT_TRUE(clip->SetData(data, 0));
    return clip;
}

TEST(AudioClipTest, DataMustFitAndIsClamped) {
    auto clip = AudioClip::Create("c", 4, 2, 8000, false);
    EXPECT_EQ(clip->Length(), 4.0 / 8000);
    // The samples are interleaved and the offset counts frames: writing at frame 2 of a stereo
    // clip starts at index 4. There 2 and -3 are clamped to 1 and -1, and frame 3 averages 0.25
    // and 0.75 to 0.5. Frame 0 was not written and frame 4 is past the end, and both read as 0.
    const float two[] = {2.0f, -3.0f, 0.25f, 0.75f};
    EXPECT_TRUE(clip->SetData(two, 2));   // frames 2..3 of 4
    EXPECT_FALSE(clip->SetData(two, 3));  // one frame too long
    EXPECT_FALSE(clip->SetData(two, -1));
    EXPECT_EQ(clip->Data()[4], 1.0f);
    EXPECT_EQ(clip->Data()[5], -1.0f);
    EXPECT_EQ(clip->MonoAt(3), 0.5f);
    EXPECT_EQ(clip->MonoAt(0), 0.0f);
    EXPECT_EQ(clip->MonoAt(4), 0.0f);
    EXPECT_THROW(AudioClip::Create("bad", -1, 1, 8000, false), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("bad", 1, 0, 8000, false), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("bad", 1, 1, 0, false), std::invalid_argument);
}

class AudioTest : public testkit::EngineFixture {
protected:
    AudioSource* NewSource(const char* name) { return world.CreateSceneObject(name)->AddComponent<AudioSource>(); }
    AudioMixer& mixer() { return world.Service<AudioMixer>(); }
    std::vector<Kind> Kinds() const {
        std::vector<Kind> k;
        // The cast is needed because mixer() is not const. The events are only read here.
        for (const auto& e : const_cast<AudioTest*>(this)->mixer().Events()) k.push_back(e.kind);
        return k;
    }
};

TEST_F(AudioTest, OneTimeClipEndsAfterItsLengthAndLoopingClipWraps) {
    auto* once = NewSource("once");
    auto* looped = NewSource("looped");
    once->SetClip(Tone("half", 4000, 8000));  // half a second
    looped->SetClip(Tone("beat", 4000, 8000));
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    // 4000 frames at 8000 per second last 0.5 s, or 30 steps, so the clip still plays after 29 and
    // ends on the next.
    RunFrames(29);  // 29/60 s
    EXPECT_TRUE(once->IsPlaying());
    RunFrames(1);
    EXPECT_FALSE(once->IsPlaying());
    RunFrames(30);
    EXPECT_TRUE(looped->IsPlaying());
    EXPECT_NEAR(looped->Time(), 0.0, 0.02);  // wrapped at one second
    // The looping clip has wrapped without adding an End event.
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Play, Kind::End}));
    EXPECT_EQ(mixer().Events()[2].source, "once");
    EXPECT_TRUE(mixer().Events()[1].loop);
}

TEST_F(AudioTest, PlayRestartsStopSilencesAndOneShotsLayerOverTheMainVoice) {
    auto* s = NewSource("s");
    s->SetVolume(0.5f);
    s->SetClip(Tone("music", 8000, 8000));
    s->Play();
    RunFrames(30);
    // The second Play starts the clip again from 0 in place of the first voice, so with the click
    // there are two voices, not three. The null one-shot adds none.
    s->Play();
    EXPECT_EQ(s->Time(), 0.0);
    s->PlayOneShot(Tone("click", 800, 8000), 2.0f);
    s->PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(mixer().ActiveVoiceCount(), 2u);
    RunFrames(6);  // the click lasts 0.1 s
    EXPECT_EQ(s->OneShotCount(), 0u);
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s->SetVolume(3.0f);
    EXPECT_EQ(s->Volume(), 1.0f);

    const auto& ev = mixer().Events();
    // Play, Play, OneShot, End, Stop: the restart adds no Stop of its own, and the End belongs to
    // the click.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[2].kind, Kind::OneShot);
    EXPECT_EQ(ev[2].clip, "click");
    EXPECT_FLOAT_EQ(ev[2].volume, 1.0f);  // 0.5 x 2
    EXPECT_EQ(ev[3].kind, Kind::End);
    EXPECT_EQ(ev[4].kind, Kind::Stop);
}

TEST_F(AudioTest, DisablingOrDestroyingASourceSilencesIt) {
    auto* a = NewSource("a");
    auto* b = NewSource("b");
    for (auto* s : {a, b}) {
        // Ten seconds long, so neither voice can end by itself within the single frame run below.
        s->SetClip(Tone("x", 80000, 8000));
        s->Play();
    }
    a->SetEnabled(false);
    engine::Destroy(b->GetSceneObject());
    RunFrames(1);
    EXPECT_EQ(mixer().ActiveVoiceCount(), 0u);
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Play, Kind::Stop, Kind::Stop}));
}

TEST_F(AudioTest, RecordingWritesAPlayableWaveFileOfTheMix) {
    auto file = dataDir / "mix.wav";
    ASSERT_TRUE(mixer().StartRecording(file, 8000));
    auto* s = NewSource("s");
    s->SetClip(Tone("stereo", 8000, 16000, 0.5f, 2));  // half a second, resampled to 8000
    s->Play();
    RunFrames(60);
    mixer().StopRecording();

    std::string bytes = testkit::ReadFile(file);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    std::uint32_t dataSize = 0;
    // In this layout the header takes 44 bytes, and its last four give the size of the sample
    // data.
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, bytes.size() - 44);
    // Two bytes a frame: the mix is written as 16-bit mono.
    std::size_t frames = dataSize / 2;
    EXPECT_NEAR(static_cast<double>(frames), 8000.0, 2.0);  // one second of frames
    auto sampleAt = [&](std::size_t i) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + 44 + 2 * i, 2);
        return v;
    };
    // Sample 100 lies 12.5 ms into the tone: 0.5 of the 16-bit full scale of 32767 is about 16384.
    // Both channels carry the same level, so mixing them to mono keeps it.
    EXPECT_NEAR(sampleAt(100), 16384, 2);  // the tone at half level
    EXPECT_EQ(sampleAt(frames - 100), 0);  // silent after the clip ended
    EXPECT_FALSE(mixer().StartRecording(dataDir / "no/such/folder/x.wav"));
}

}  // namespace
