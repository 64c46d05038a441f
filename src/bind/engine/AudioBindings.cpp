// Script access to engine/audio: clips and sources.
#include <memory>
#include <optional>
#include <vector>

#include "bind/Class.h"
#include "bind/engine/EngineBindings.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace bindings {

// Members bound by member pointer run the engine's method directly; lambdas stand where a script
// argument needs converting or a default first.
void BindAudio(lua_State* L) {
    using engine::AudioClip;
    using engine::AudioSource;
    // Samples, channels, frequency and length have getters only; a script fills a clip with
    // SetData, whose result is handed back to it.
    Class<AudioClip>(L, "AudioClip")
        .Base<engine::Object>()
        .Static("Create", &AudioClip::Create)
        .Method("SetData", [](AudioClip& c, const std::vector<float>& d, int offset) { return c.SetData(d, offset); })
        .Property("samples", &AudioClip::Samples)
        .Property("channels", &AudioClip::Channels)
        .Property("frequency", &AudioClip::Frequency)
        .Property("length", &AudioClip::Length);
    // Only clip, loop and volume have setters; playback is steered through Play, Stop and
    // PlayOneShot.
    Class<AudioSource>(L, "AudioSource")
        .Base<engine::Behaviour>()
        .Property("clip", &AudioSource::Clip, &AudioSource::SetClip)
        .Property("loop", &AudioSource::Loop, &AudioSource::SetLoop)
        .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume)
        .Property("isPlaying", &AudioSource::IsPlaying)
        .Property("time", &AudioSource::Time)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> c, std::optional<float> scale) {
            // An omitted scale becomes 1.0; the lambda's own shared_ptr is moved on.
            s.PlayOneShot(std::move(c), scale.value_or(1.0f));
        });
}

}  // namespace bindings
