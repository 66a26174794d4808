# Common settings for every target of the project.

set(GV_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(GV_FUZZ)
  # Instrument all our code for coverage so the fuzzers can steer into the libraries they call.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(GV_SANITIZE)
  # Undefined behaviour stops the program, as a memory error does, so no test can pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers double the compile time at -O2 -g: the optimised sanitizer build (CI's) uses
  # -O1, which they are made for, and line tables, which is all their stack traces need.
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)
  # Every program of ours, tests and simulators alike, gets these; see the file for why.
  add_library(GvSanitizerHooks OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizerhooks.cpp)
  target_link_options(GvSanitizerHooks INTERFACE -Wl,--export-dynamic-symbol=dlclose)
  target_link_libraries(GvSanitizerHooks INTERFACE ${CMAKE_DL_LIBS})
  link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:GvSanitizerHooks>)
endif()

# Debian's hardening: read-only relocations bound at start in every build; the builds without sanitizers
# (the package's) also fortify the C library's calls and guard the stack, which ASan does its own way.
add_link_options(-Wl,-z,relro -Wl,-z,now)
if(NOT GV_SANITIZE AND NOT GV_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

# gv_target_defaults(<target>): warnings and the Qt options every target of ours uses.
function(gv_target_defaults target)
  target_compile_options(${target} PRIVATE ${GV_WARNING_FLAGS})
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_DEPRECATED_WARNINGS)
endfunction()

# gv_add_library(<name> SHARED|STATIC SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(gv_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  gv_target_defaults(${name})
  if(ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILD)
endfunction()

# gv_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [ENV "A=1;B=2"] [LABELS ...] [XVFB])
# One QtTest executable registered with ctest; each test gets its own HOME and runtime folder, and in
# a sanitizer build the sanitizers' options and tests/lsan.supp. XVFB runs it on a virtual X display
# of 2560 x 1600 with Qt's xcb platform and the default (OpenGL) scene graph.
function(gv_add_test name)
  cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  gv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE Qt5::Test GvTestSupport ${ARG_LIBS})
  # Through runsuite.sh, so that a skip shows as one (a passed suite that skipped gives 77) and is
  # recorded in <build>/Testing/skips for scripts/test, while a failure with a skip stays a failure.
  set(runner ${CMAKE_SOURCE_DIR}/tests/support/runsuite.sh ${CMAKE_BINARY_DIR}/Testing/skips/${name}.txt)
  if(ARG_XVFB)
    find_program(GV_XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME ${name} COMMAND ${runner} ${GV_XVFB_RUN} -a -s "-screen 0 2560x1600x24" $<TARGET_FILE:${name}>)
    set(display "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
    set(display "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${work}/home ${work}/xdg-runtime)
  file(CHMOD ${work}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env
    ${display}
    "QTEST_DISABLE_STACK_DUMP=1"
    "HOME=${work}/home"
    "XDG_CONFIG_HOME=${work}/home/.config"
    "XDG_DATA_HOME=${work}/home/.local/share"
    "XDG_CACHE_HOME=${work}/home/.cache"
    "XDG_RUNTIME_DIR=${work}/xdg-runtime"
    "GST_REGISTRY=${CMAKE_BINARY_DIR}/gst-registry-${name}.bin"
    "GST_PLUGIN_FEATURE_RANK=kmssink:NONE"
    "QT_GSTREAMER_PLAYBIN_AUDIOSINK=fakesink"
    "DBUS_SESSION_BUS_ADDRESS=unix:path=${work}/no-session-bus"
    "DBUS_SYSTEM_BUS_ADDRESS=unix:path=${work}/no-system-bus"
    "GV_TEST_WORKDIR=${work}"
    "GV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "GV_BINARY_DIR=${CMAKE_BINARY_DIR}"
    # No update server of this machine's deployment: a suite that wants one names its simulator.
    "GV_UPDATE_CONFIG=${work}/no-update-server.conf"
    ${ARG_ENV})
  if(GV_SANITIZE)
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${env}"
    WORKING_DIRECTORY ${work})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# gv_add_subdirectories(): adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(gv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# gv_add_folders(<folder>...): adds the named subfolders of the current folder, in this order. A
# named folder without a CMakeLists.txt fails, and so does a subfolder with one that is not named,
# so the list always says what is built.
function(gv_add_folders)
  foreach(folder IN LISTS ARGN)
    add_subdirectory(${folder})
  endforeach()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt AND NOT child IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${child} has a CMakeLists.txt but is not named in "
                          "${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()
