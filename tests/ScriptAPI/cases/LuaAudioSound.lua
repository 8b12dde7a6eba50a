-- Audio, voice and sound-effect playback: the forced extensions, controllers
-- returned or nil, voice lengths, and the "AndWait" forms, which hold the
-- calling thread until the sound's controller completes (frame counted) and
-- return at once when nothing started.
-- Whether the thread slept for the sound's length in game time, resuming
-- soon after its end (frame times follow the clock).
function Waited(f, seconds, name, ...)
    local a = GetTotalTime()
    f(name, ...)
    local waited = GetTotalTime() - a
    return waited >= seconds - 0.001 and waited <= seconds + 0.4 or waited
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
        -- Waiting: the beep lasts 0.51 s, the music 1.01 s, the line 0.81 s.
        {call = "Waited(SoundPlayAndWait, 0.51, 'beep')", want = "true", yields = true, log = {"*"}},
        {call = "Waited(AudioPlayAndWait, 1.01, 'music', 0.5)", want = "true", yields = true, log = {"*"}},
        {call = "Waited(VoicePlayAndWait, 0.81, 'line', 1, true)", want = "true", yields = true, log = {"*"}},
        {["do"] = true, call = "local a = GetFrameNumber() SoundPlayAndWait('nowhere') AudioPlayAndWait('nowhere') VoicePlayAndWait('nowhere') return GetFrameNumber() - a", want = "0",
         yields = true, log = {"*"}},
        {call = "select('#', SoundPlayAndWait('beep'))", want = "0", yields = true, log = {"*"}},
    })
end
