-- The sound manager from scripts.
local T = require("testlib")
local sound = AppFacade.soundManager
assert(sound, "the sound manager is registered")
step(1)  -- the sources exist from the first frame on
assert(sound.BGaudio and sound.VoiceAudio, "both sources")

local music = AudioClip.Create("music", 8000, 1, 8000, false)
sound:PlayBacksound(music)
assert(sound.BGaudio.isPlaying and sound.BGaudio.loop, "music loops")
sound.BGaudio.volume = 0.5
sound.effectVolume = 1
sound:PlaySoundEffect(AudioClip.Create("click", 80, 1, 8000, false))
sound:StopBackground()
T.eq(sound.BGaudio.isPlaying, false, "music stopped")
T.eq(sound.BGaudio.clip, nil, "clip cleared")

local voice = {}
for i = 1, 8000 do voice[i] = math.sin(i / 10) * 0.5 end
sound:PlayVoice(voice)
T.eq(sound.VoiceAudio.clip.frequency, 8000, "voice rate")
step(59)
T.eq(sound.VoiceAudio.isPlaying, true, "still playing before one second")
step(1)
T.eq(sound.VoiceAudio.isPlaying, false, "one second of voice")
