-- Audio, voice and sound-effect playback: the forced extensions, controllers
-- returned or nil, voice lengths, and the "AndWait" forms, which hold the
-- calling thread until the sound's controller completes (frame counted) and
-- return at once when nothing started.
-- Whether the thread resumed within two frames after the sound's last frame.
function Waited(f, frames, name, ...)
    local a = GetFrameNumber()
    f(name, ...)
    local waited = GetFrameNumber() - a
    return waited >= frames and waited <= frames + 2 or waited
end
function Cases()
    RunCases("LuaAudioSound", {
        {call = "GetVoiceLength('line'), GetVoiceLength('line.wav'), GetVoiceLength('nowhere')", near = {0.81, 0.81, 0}, log = {"*"}},
        {call = "TypeName(SoundPlay('beep')), TypeName(SoundPlay('beep.wav', 0.5, 0)), TypeName(AudioPlay('music.ogg')), TypeName(VoicePlay('line', 1, true))",
         want = "'PlaybackController', 'PlaybackController', 'PlaybackController', 'PlaybackController'"},
        {call = "SoundPlay('nowhere'), AudioPlay('nowhere'), VoicePlay('nowhere')", want = "nil, nil, nil", log = {"*"}},
        {call = "select('#', SoundPlayNoReturn('beep', 1, 0.5)), select('#', SoundPlayNoReturn('nowhere'))", want = "0, 0", log = {"*"}},
        {call = "GetVoiceLength('line'), GetVoiceLength('line.wav'), GetVoiceLength('nowhere')", near = {0.81, 0.81, 0}, log = {"*"}},
        {call = "SoundSetPitch(SoundPlay('beep'), 2), SoundSetPitch(AudioPlay('music'), 2), SoundSetPitch(nil, 2)", want = "nil, nil"},
        -- Waiting: the beep lasts 0.51 s (31 frames), the music 1.01 s (61), the
        -- line 0.81 s (49); the controller completes once past its length.
        {call = "Waited(SoundPlayAndWait, 31, 'beep')", want = "true", yields = true, log = {"*"}},
        {call = "Waited(AudioPlayAndWait, 61, 'music', 0.5)", want = "true", yields = true, log = {"*"}},
        {call = "Waited(VoicePlayAndWait, 49, 'line', 1, true)", want = "true", yields = true, log = {"*"}},
        {["do"] = true, call = "local a = GetFrameNumber() SoundPlayAndWait('nowhere') AudioPlayAndWait('nowhere') VoicePlayAndWait('nowhere') return GetFrameNumber() - a", want = "0",
         yields = true, log = {"*"}},
        {call = "select('#', SoundPlayAndWait('beep'))", want = "0", yields = true, log = {"*"}},
    })
end
