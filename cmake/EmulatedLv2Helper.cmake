# JUCE writes an LV2 bundle's TTL files by running a helper program that loads
# the freshly built plug-in. In a cross build that helper is a target program,
# so it runs through the emulator: JUCE calls `juce_lv2_helper`, and here that
# name is a script starting the cross-built helper under emulation.
find_package(Threads REQUIRED)
get_target_property(velmora_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(velmora_lv2_helper
    "${velmora_client_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
target_compile_features(velmora_lv2_helper PRIVATE cxx_std_17)
target_link_libraries(velmora_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

# Under qemu a process forked by a multithreaded program can hang before it
# execs: when writing ui.ttl, the editor's creation starts a child process that
# would otherwise spin on after the helper has finished. The helper therefore runs
# in a session of its own, and whatever it leaves behind in it is ended.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " velmora_emulator)
set(velmora_lv2_helper_script "${CMAKE_BINARY_DIR}/juce_lv2_helper.sh")
file(GENERATE OUTPUT "${velmora_lv2_helper_script}"
    CONTENT "#!/bin/sh
setsid ${velmora_emulator} \"$<TARGET_FILE:velmora_lv2_helper>\" \"$@\" &
helper=$!
wait $helper
status=$?
kill -KILL -$helper 2>/dev/null
exit $status
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${velmora_lv2_helper_script}")
