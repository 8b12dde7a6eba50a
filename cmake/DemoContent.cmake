# The demo's game data that tools make: nothing in demo/Pack that a tool can
# make is committed. Each block below makes its files at build time into
# demo/Pack/ and appends them to QV_DEMO_CONTENT (list them in .gitignore);
# the target demo_content, defined at the end, makes them all: in a full build,
# before the tests that read the demo, and before `run_demo` runs it. Linking
# the program does not wait for it, so an engine edit relinks qvengine without
# remaking the content first. A team's demo content is one block of its own here.
set(QV_DEMO_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# A second build of the same tree whose tests run beside the first's (as in
# scripts/test) writes its own elsewhere, not over files the other reads.
set(QV_DEMO_PACK_DIR ${CMAKE_CURRENT_SOURCE_DIR}/demo/Pack CACHE PATH
    "Where the build writes the demo's game data (demo/Pack: where the game and the tests read it)")
set(QV_DEMO_PACK ${QV_DEMO_PACK_DIR})
file(MAKE_DIRECTORY ${QV_DEMO_PACK})
set(QV_DEMO_CONTENT)

# The scene and the property sets of its agents, the crate, the floor, the
# chores, the input mapper, rules and lip sync, from their text sources in
# demo/Source by the text tools; the hero's art from its glTF model by the
# importer (the model and the pictures written by demo/Source/demo_art.py, as
# a 3D tool would export them).
set(QV_DEMO_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/demo/Source)
set(QV_DEMO_SCENE_FILES
  demo.scene demo_scene_class.prop demo_camera_class.prop demo_prop_class.prop demo_light_class.prop
  demo_text_class.prop demo_hero_class.prop
  module_scene.prop module_camera.prop module_renderable.prop module_light.prop module_text.prop
  module_skeleton.prop module_lipsync.prop module_walk_animator.prop module_path_to.prop
  module_selectable.prop module_rollover.prop demo_cursor.prop demo_rollover_cursor.prop demo_crate_class.prop
  demo_guide_class.prop module_nav_cam.prop demo_elder_class.prop)
list(TRANSFORM QV_DEMO_SCENE_FILES PREPEND ${QV_DEMO_PACK}/)
add_custom_command(
  OUTPUT ${QV_DEMO_SCENE_FILES}
  COMMAND $<TARGET_FILE:qvscene> ${QV_DEMO_SOURCE}/demo_scene.txt ${QV_DEMO_PACK}
  DEPENDS qvscene ${QV_DEMO_SOURCE}/demo_scene.txt
  COMMENT "Building the demo's scene"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_crate.d3dmesh ${QV_DEMO_PACK}/demo.wbox
  COMMAND $<TARGET_FILE:qvmesh> ${QV_DEMO_SOURCE}/demo_crate.txt ${QV_DEMO_PACK}/demo_crate.d3dmesh
  COMMAND $<TARGET_FILE:qvwbox> ${QV_DEMO_SOURCE}/demo_floor.txt ${QV_DEMO_PACK}/demo.wbox
  DEPENDS qvmesh qvwbox ${QV_DEMO_SOURCE}/demo_crate.txt ${QV_DEMO_SOURCE}/demo_floor.txt
  COMMENT "Building the demo's crate and floor"
  VERBATIM)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QV_DEMO_ART ${CMAKE_CURRENT_BINARY_DIR}/demo-content/art)
set(QV_DEMO_ART_SOURCES demo_hero.gltf demo_hero.bin demo_hero.png demo_crate.png)
list(TRANSFORM QV_DEMO_ART_SOURCES PREPEND ${QV_DEMO_ART}/)
add_custom_command(
  OUTPUT ${QV_DEMO_ART_SOURCES}
  COMMAND ${Python3_EXECUTABLE} ${QV_DEMO_SOURCE}/demo_art.py ${QV_DEMO_ART}
  DEPENDS ${QV_DEMO_SOURCE}/demo_art.py ${CMAKE_CURRENT_SOURCE_DIR}/tools/gltf_write.py
  COMMENT "Exporting the demo's hero and pictures"
  VERBATIM)
# The clips and the texture keep the model's own names (the chores, scripts
# and scene use them); the root joint's travel in the walk cycle is the
# hero's own, the speed it walks at.
set(QV_DEMO_HERO_FILES
  demo_hero.d3dmesh demo_hero.skl demo_hero.d3dtx demo_wave.anm demo_walk.anm demo_line.anm 2.anm
  demo_mouth_open.anm demo_mouth_shut.anm)
list(TRANSFORM QV_DEMO_HERO_FILES PREPEND ${QV_DEMO_PACK}/)
add_custom_command(
  OUTPUT ${QV_DEMO_HERO_FILES}
  COMMAND $<TARGET_FILE:qvimport> ${QV_DEMO_ART}/demo_hero.gltf ${QV_DEMO_PACK} --name demo_hero --own-names
          --root-motion root
  DEPENDS qvimport ${QV_DEMO_ART_SOURCES}
  COMMENT "Importing the demo's hero"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_crate.d3dtx
  COMMAND $<TARGET_FILE:qvtexture> ${QV_DEMO_ART}/demo_crate.png ${QV_DEMO_PACK}/demo_crate.d3dtx
  DEPENDS qvtexture ${QV_DEMO_ART}/demo_crate.png
  COMMENT "Building the crate's texture"
  VERBATIM)
set(QV_DEMO_GAME_FILES demo_keys.imap demo.rules demo_mouth.ptable)
list(TRANSFORM QV_DEMO_GAME_FILES PREPEND ${QV_DEMO_PACK}/)
add_custom_command(
  OUTPUT ${QV_DEMO_GAME_FILES}
  COMMAND $<TARGET_FILE:qvgame> ${QV_DEMO_SOURCE}/demo_game.txt ${QV_DEMO_PACK}
  DEPENDS qvgame ${QV_DEMO_SOURCE}/demo_game.txt
  COMMENT "Building the demo's input mapper, rules and lip sync"
  VERBATIM)
set(QV_DEMO_ART_FILES ${QV_DEMO_HERO_FILES} ${QV_DEMO_PACK}/demo_crate.d3dtx ${QV_DEMO_GAME_FILES})
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_SCENE_FILES} ${QV_DEMO_PACK}/demo_crate.d3dmesh
                            ${QV_DEMO_PACK}/demo.wbox ${QV_DEMO_ART_FILES})

# The preference files.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/prefs_general.prop ${QV_DEMO_PACK}/prefs_gamewindow.prop ${QV_DEMO_PACK}/prefs_platform.prop
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/prefs_general.prop
          "Project Script=string:_project.lua" "LUA System File=string:_system.lua"
          "Enable Subtitles=bool:true" "Volume Master=float:0.8" "Volume Music=float:0.6"
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/prefs_gamewindow.prop "Windowed=bool:true"
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/prefs_platform.prop
          "Save Game Title=string:QV Demo" "Save Game File=string:QVDEMO" "Save Game Size=int:65536"
  DEPENDS qvprop
  COMMENT "Building the demo's preference files"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/prefs_general.prop ${QV_DEMO_PACK}/prefs_gamewindow.prop
                            ${QV_DEMO_PACK}/prefs_platform.prop)

# The font and the splash image.
set(QV_DEMO_SPLASH_PNG ${CMAKE_CURRENT_BINARY_DIR}/demo-content/qvn_splash1.png)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo.font
  COMMAND $<TARGET_FILE:qvfont> ${QV_DEMO_TTF} ${QV_DEMO_PACK}/demo.font --size 32 --page 512
  DEPENDS qvfont ${QV_DEMO_TTF}
  COMMENT "Building the demo's font"
  VERBATIM)
# Each step is a command of its own, so a relinked tool remakes only what it
# makes: the speech, the chord and the splash picture depend on their inputs.
add_custom_command(
  OUTPUT ${QV_DEMO_SPLASH_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/demo-content
  COMMAND $<TARGET_FILE:qvsplash> ${QV_DEMO_TTF} ${QV_DEMO_SPLASH_PNG} "QV Engine" --size 512x288
  DEPENDS qvsplash ${QV_DEMO_TTF}
  COMMENT "Drawing the demo's splash image"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/qvn_splash1.d3dtx
  COMMAND $<TARGET_FILE:qvtexture> ${QV_DEMO_SPLASH_PNG} ${QV_DEMO_PACK}/qvn_splash1.d3dtx --clamp
  DEPENDS qvtexture ${QV_DEMO_SPLASH_PNG}
  COMMENT "Building the demo's splash image"
  VERBATIM)
# The hero's voice line (speech synthesis, Speex in a "vox") and six seconds
# of music (a chord, Vorbis in an "aud").
set(QV_DEMO_SOUNDS ${CMAKE_CURRENT_BINARY_DIR}/demo-content)
add_custom_command(
  OUTPUT ${QV_DEMO_SOUNDS}/hello.spx
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DEMO_SOUNDS}
  COMMAND espeak-ng -v en -s 150 -w ${QV_DEMO_SOUNDS}/hello_raw.wav "Hello there, I am the hero."
  COMMAND sox -D ${QV_DEMO_SOUNDS}/hello_raw.wav -r 16000 -c 1 -b 16 ${QV_DEMO_SOUNDS}/hello.wav
  COMMAND speexenc -w ${QV_DEMO_SOUNDS}/hello.wav ${QV_DEMO_SOUNDS}/hello.spx
  COMMENT "Speaking the demo's voice line"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_hello.vox
  COMMAND $<TARGET_FILE:audpack> vox ${QV_DEMO_SOUNDS}/hello.spx ${QV_DEMO_PACK}/demo_hello.vox
  DEPENDS audpack ${QV_DEMO_SOUNDS}/hello.spx
  COMMENT "Building the demo's voice line"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_SOUNDS}/music.ogg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DEMO_SOUNDS}
  COMMAND sox -D -n -r 44100 -c 1 -b 16 ${QV_DEMO_SOUNDS}/music.wav synth 6 sine 220 sine 277.18 sine 329.63 channels 1 vol 0.3
  COMMAND oggenc -Q -o ${QV_DEMO_SOUNDS}/music.ogg ${QV_DEMO_SOUNDS}/music.wav
  COMMENT "Playing the demo's music"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_music.aud
  COMMAND $<TARGET_FILE:audpack> aud ${QV_DEMO_SOUNDS}/music.ogg ${QV_DEMO_PACK}/demo_music.aud
  DEPENDS audpack ${QV_DEMO_SOUNDS}/music.ogg
  COMMENT "Building the demo's music"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/demo.font ${QV_DEMO_PACK}/qvn_splash1.d3dtx
                            ${QV_DEMO_PACK}/demo_hello.vox ${QV_DEMO_PACK}/demo_music.aud)

# The demo's language databases (English and German) and their voices, from
# the plain tables in tools/demolang by the language tool.
set(QV_DEMO_LANG_OUTPUTS)
foreach(lang english german)
  add_custom_command(
    OUTPUT ${QV_DEMO_PACK}/${lang}.langdb
    COMMAND $<TARGET_FILE:qvlang> ${QV_DEMO_PACK}/${lang}.langdb ${CMAKE_CURRENT_SOURCE_DIR}/tools/demolang/${lang}.txt
    DEPENDS qvlang ${CMAKE_CURRENT_SOURCE_DIR}/tools/demolang/${lang}.txt
    COMMENT "Building the demo's ${lang} language database"
    VERBATIM)
  list(APPEND QV_DEMO_LANG_OUTPUTS ${QV_DEMO_PACK}/${lang}.langdb)
endforeach()
# The lines' voices, spoken by speech synthesis in each language and encoded
# to Speex in a "vox": the language tables name them ".wav", which finds the
# "vox" of the same name.
set(QV_DEMO_VOICES
  "demo_line_en|en|Welcome to the demo."
  "demo_line_de|de|Willkommen in der Demo."
  "demo_bye_en|en|Goodbye."
  "demo_bye_de|de|Auf Wiedersehen."
  "demo_crate_en|en|A sturdy wooden crate."
  "demo_crate_de|de|Eine stabile Holzkiste."
  "demo_ask_en|en|Tell me again, please."
  "demo_ask_de|de|Sag es mir bitte noch einmal."
  "demo_leave_en|en|I have to go now."
  "demo_leave_de|de|Ich muss jetzt gehen."
  "demo_elder_en|en|Greetings, traveller."
  "demo_elder_de|de|Sei gegrüßt, Reisender."
  "demo_where_en|en|What is this place?"
  "demo_where_de|de|Was ist das hier?"
  "demo_stage_en|en|A small stage for a demo."
  "demo_stage_de|de|Eine kleine Bühne für eine Demo.")
set(QV_DEMO_VOICE_FILES)
set(QV_DEMO_VOICE_WAVS)
foreach(voice ${QV_DEMO_VOICES})
  string(REPLACE "|" ";" parts "${voice}")
  list(GET parts 0 name)
  list(GET parts 1 lang)
  list(GET parts 2 words)
  add_custom_command(
    OUTPUT ${QV_DEMO_PACK}/${name}.vox ${QV_DEMO_SOUNDS}/${name}.wav
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DEMO_SOUNDS}
    COMMAND espeak-ng -v ${lang} -s 150 -w ${QV_DEMO_SOUNDS}/${name}_raw.wav ${words}
    COMMAND sox -D ${QV_DEMO_SOUNDS}/${name}_raw.wav -r 16000 -c 1 -b 16 ${QV_DEMO_SOUNDS}/${name}.wav
    COMMAND speexenc -w ${QV_DEMO_SOUNDS}/${name}.wav ${QV_DEMO_SOUNDS}/${name}.spx
    COMMAND $<TARGET_FILE:audpack> vox ${QV_DEMO_SOUNDS}/${name}.spx ${QV_DEMO_PACK}/${name}.vox
    DEPENDS audpack
    COMMENT "Speaking the demo's voice ${name}"
    VERBATIM)
  list(APPEND QV_DEMO_VOICE_FILES ${QV_DEMO_PACK}/${name}.vox)
  list(APPEND QV_DEMO_VOICE_WAVS ${QV_DEMO_SOUNDS}/${name}.wav)
endforeach()
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_LANG_OUTPUTS} ${QV_DEMO_VOICE_FILES})

# The hero's footsteps: two soft thuds a second (filtered noise), the walk
# cycle's two steps, Vorbis in an "aud" that the footsteps chore plays.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_steps.aud
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DEMO_SOUNDS}
  COMMAND sox -D -n -r 44100 -c 1 -b 16 ${QV_DEMO_SOUNDS}/step.wav synth 0.08 brownnoise fade q 0.005 0.08 0.07 lowpass 900 vol 0.3 pad 0 0.42
  COMMAND sox -D ${QV_DEMO_SOUNDS}/step.wav ${QV_DEMO_SOUNDS}/steps.wav repeat 1
  COMMAND oggenc -Q -o ${QV_DEMO_SOUNDS}/steps.ogg ${QV_DEMO_SOUNDS}/steps.wav
  COMMAND $<TARGET_FILE:audpack> aud ${QV_DEMO_SOUNDS}/steps.ogg ${QV_DEMO_PACK}/demo_steps.aud
  DEPENDS audpack
  COMMENT "Making the demo's footsteps"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/demo_steps.aud)

# The chores, from their text by qvchore: a line's stretch lasts as long as
# its longest voice, so the chores wait for the voices.
set(QV_DEMO_CHORE_FILES
  demo_wave.chore demo_steps.chore demo_line.chore demo_dlg_greet.chore demo_dlg_bye.chore demo_dlg_ask.chore
  demo_dlg_leave.chore demo_crate_line.chore demo_talk_greet.chore demo_talk_ask.chore demo_talk_answer.chore)
list(TRANSFORM QV_DEMO_CHORE_FILES PREPEND ${QV_DEMO_PACK}/)
add_custom_command(
  OUTPUT ${QV_DEMO_CHORE_FILES}
  COMMAND $<TARGET_FILE:qvchore> ${QV_DEMO_SOURCE}/demo_chores.txt ${QV_DEMO_PACK} --voices ${QV_DEMO_SOUNDS}
  DEPENDS qvchore ${QV_DEMO_SOURCE}/demo_chores.txt ${QV_DEMO_VOICE_WAVS}
  COMMENT "Building the demo's chores"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_CHORE_FILES})

# The node-based dialog of the demo, from its text by the dialog tool (the
# chores of its exchanges are among the demo's chores above).
set(QV_DEMO_DLG_OUTPUTS ${QV_DEMO_PACK}/demo_dlgrun.dlog ${QV_DEMO_PACK}/dialog_system_settings.dss)
add_custom_command(
  OUTPUT ${QV_DEMO_DLG_OUTPUTS}
  COMMAND $<TARGET_FILE:qvdlog> ${QV_DEMO_SOURCE}/demo_dlgrun.txt ${QV_DEMO_PACK}
  DEPENDS qvdlog ${QV_DEMO_SOURCE}/demo_dlgrun.txt
  COMMENT "Building the demo's node-based dialog"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_DLG_OUTPUTS})

# The demo's classic dialog, from its text description by qvdlg.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_talk.dlg
  COMMAND $<TARGET_FILE:qvdlg> ${CMAKE_CURRENT_SOURCE_DIR}/tools/demodlg/demo_talk.txt ${QV_DEMO_PACK}/demo_talk.dlg
  DEPENDS qvdlg ${CMAKE_CURRENT_SOURCE_DIR}/tools/demodlg/demo_talk.txt
  COMMENT "Building the demo's classic dialog"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/demo_talk.dlg)

# The hero's style guide from its text by qvstyle: a mood whose idle is a
# gesture from the hero's palette; and the style module's property set.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_hero.style ${QV_DEMO_PACK}/module_style.prop
  COMMAND $<TARGET_FILE:qvstyle> ${QV_DEMO_SOURCE}/demo_hero_style.txt ${QV_DEMO_PACK}/demo_hero.style
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/module_style.prop
          "Style Idles On=bool:false" "Style Idle=string:" "Style Guide=string:"
          "User Idle 1=string:" "User Idle 2=string:" "User Idle 3=string:" "User Idle 4=string:" "User Idle 5=string:"
  DEPENDS qvstyle qvprop ${QV_DEMO_SOURCE}/demo_hero_style.txt
  COMMENT "Building the demo's style guide"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/demo_hero.style ${QV_DEMO_PACK}/module_style.prop)

# The actor-to-agent map: the hero speaks the lines of the actor GUIDE and
# acts as itself, as the elder does; the preference naming the map is a defaults set of its own
# (every "prefs_*" set is one).
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/demo_actors.aam ${QV_DEMO_PACK}/prefs_acting.prop
  COMMAND $<TARGET_FILE:qvstyle> --actors ${QV_DEMO_PACK}/demo_actors.aam GUIDE=Hero HERO=Hero ELDER=Elder
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/prefs_acting.prop "Actor to Agent Map=string:demo_actors.aam"
  DEPENDS qvstyle qvprop
  COMMENT "Building the demo's actor-to-agent map"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/demo_actors.aam ${QV_DEMO_PACK}/prefs_acting.prop)

# The presentation defaults of offered choices: the keys a choice shows, so
# that the node-based dialog's choices offer without a missing-file warning.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/module_dlg_choice_presentation.prop
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/module_dlg_choice_presentation.prop
          "Choice Display Text=string:" "Choice Icon=string:"
  DEPENDS qvprop
  COMMENT "Building the demo's choice presentation defaults"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/module_dlg_choice_presentation.prop)

# The render device's settings: alpha-tested drawing keeps its depth writes off.
add_custom_command(
  OUTPUT ${QV_DEMO_PACK}/rendering_system.prop
  COMMAND $<TARGET_FILE:qvprop> ${QV_DEMO_PACK}/rendering_system.prop "Forced Alpha Enables Z Writes=bool:false"
  DEPENDS qvprop
  COMMENT "Building the demo's render settings"
  VERBATIM)
list(APPEND QV_DEMO_CONTENT ${QV_DEMO_PACK}/rendering_system.prop)

# Teams' demo blocks go above this line.
add_custom_target(demo_content ALL DEPENDS ${QV_DEMO_CONTENT})
# Running the demo needs the program, its content and the effect binaries.
add_custom_target(run_demo
  COMMAND $<TARGET_FILE:qvengine> --data ${CMAKE_CURRENT_SOURCE_DIR}/demo
  DEPENDS demo_content effects_archive qvengine
  USES_TERMINAL VERBATIM)
