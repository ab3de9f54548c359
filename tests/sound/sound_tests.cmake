# The sound-server fixture for tests, included by native/platform (the first
# module built) so that every module's tests can use it:
#   nemba_add_sound_test(NAME COMMAND...)  registers a CTest test that runs
#     COMMAND with a private PulseAudio daemon (tests/sound/pulse_fixture.sh run)
#   nemba_sound_fixture                    helpers for such tests (sound_fixture.h)
add_library(nemba_sound_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/sound_fixture.cpp)

function(nemba_add_sound_test name)
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pulse_fixture.sh run ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS sound TIMEOUT 300)
  if(NEMBA_TSAN)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tsan.supp")
  endif()
endfunction()
