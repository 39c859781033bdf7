# The tests for Windows, cross-built and run under Wine (make test-windows: Wine is the
# CMAKE_CROSSCOMPILING_EMULATOR). The Windows platform layer has a test of its own; of the
# other tests those run here that ask nothing of Linux itself.
#
# Left out, with the reason:
#   tst_inifile tst_logfile tst_settings tst_activitylog tst_programfiles tst_rundriver
#       file modes, owners and immutable files (chmod, chown, FS_IOC_SETFLAGS), runs as
#       another user in a forked child
#   tst_trash tst_trashrestore tst_trashundo tst_undo tst_removal tst_walksafety
#       the freedesktop.org trash (trash-cli, .trashinfo records, other mounts); the
#       Recycle Bin is tested in tst_platformwin, a trash run and its undo (the record's
#       Windows folders, its lock) in tst_undorecord
#   tst_folderwalk tst_singleinstance
#       Linux's own calls (openat, Unix sockets, SO_PEERCRED); the Windows layer's are
#       tested in tst_platformwin
#   tst_imagesize      the sizes libheif reports, and /proc
#   tst_loglines tst_logmemo   heap measured through mallinfo2
#   tst_httpget tst_sponsoredlink   an HTTPS server run by the openssl command
#   tst_startup tst_endtoend   the Linux program run on Xvfb with X11 tools; windows_zip
#       and windows_installer (below) run the Windows program from its zip and from its
#       installed place under Wine and Xvfb instead
# Each test runs under Wine, in a private prefix of this build folder (made on first use).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(wine_environment "MRGT_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine;MRGT_WINDOWS_QT=${MRGT_WINDOWS_QT}")

# Qt's offscreen platform reads fonts from a folder of its own (Qt ships none), and without
# any measures every glyph a full em wide. It is given the fonts the Linux tests draw with
# (fontconfig's choice for Latin and for Japanese text), so that the window tests measure
# real text on both systems.
set(test_fonts ${CMAKE_BINARY_DIR}/fonts)
foreach(pattern "Sans Serif" "Sans Serif:lang=ja")
    execute_process(COMMAND fc-match -f "%{file}" "${pattern}" OUTPUT_VARIABLE font_file RESULT_VARIABLE font_found)
    if(font_found EQUAL 0 AND EXISTS "${font_file}")
        get_filename_component(font_name "${font_file}" NAME)
        configure_file("${font_file}" ${test_fonts}/${font_name} COPYONLY)
    else()
        message(WARNING "fc-match finds no font for '${pattern}': the Windows window tests measure no real text")
    endif()
endforeach()
list(APPEND wine_environment "QT_QPA_FONTDIR=Z:${test_fonts}")

add_library(mrgt_testsupport STATIC EXCLUDE_FROM_ALL support/TestSupport.cpp support/TestSupport.h)
target_link_libraries(mrgt_testsupport PUBLIC mrgt_engine mrgt_log mrgt_sponsor Qt6::Gui Qt6::Test)
target_include_directories(mrgt_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(mrgt_testsupport PRIVATE
    MRGT_BINARY="$<TARGET_FILE:MRGT>"
    MRGT_ENU_FILE="${MRGT_ENU}")
add_dependencies(mrgt_testsupport MRGT english_module)

add_library(mrgt_windowsupport STATIC EXCLUDE_FROM_ALL support/WindowFixture.cpp support/WindowFixture.h)
target_link_libraries(mrgt_windowsupport PUBLIC mrgt_testsupport mrgt_app)

# Tests are built with `make test-windows` only, not with the program.
function(mrgt_test name)
    cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES" ${ARGN})
    # The program's manifest: the same code page for the names as the program's.
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES} ${PROJECT_SOURCE_DIR}/packaging/windows/MRGT.rc)
    add_dependencies(windows_tests ${name})
    if(T_WINDOW)
        target_link_libraries(${name} PRIVATE mrgt_windowsupport)
    else()
        target_link_libraries(${name} PRIVATE mrgt_testsupport)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # The window tests draw offscreen; the others need no platform at all.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${wine_environment}"
        TIMEOUT 300)
    if(T_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()

add_custom_target(windows_tests)

mrgt_test(tst_platformwin SOURCES tst_platformwin.cpp support/WindowsFiles.cpp support/WindowsFiles.h)
# It runs marrowgate-cli with a name outside the ANSI code page on its command line.
target_compile_definitions(tst_platformwin PRIVATE MRGT_CLI_BINARY="$<TARGET_FILE:marrowgate-cli>")
add_dependencies(tst_platformwin marrowgate-cli)
mrgt_test(tst_textfunctions SOURCES tst_textfunctions.cpp)
mrgt_test(tst_textlines SOURCES tst_textlines.cpp)
mrgt_test(tst_keeplist SOURCES tst_keeplist.cpp)
mrgt_test(tst_undorecord SOURCES tst_undorecord.cpp)
mrgt_test(tst_sponsorlist SOURCES tst_sponsorlist.cpp)

mrgt_test(tst_mainwindow SOURCES tst_mainwindow.cpp WINDOW)
mrgt_test(tst_folderchooser SOURCES tst_folderchooser.cpp WINDOW)
mrgt_test(tst_handover SOURCES tst_handover.cpp WINDOW)

# The zip and the installer as a user gets them, under Wine and Xvfb, with nothing on the DLL
# search path but the program's own folder: the zip's program cleans a folder to the Recycle
# Bin and for good (it ends the shared prefix's processes between its runs, so it runs alone);
# the installer installs, cleans folders given by "Send to" and the folder menu, and
# uninstalls, in a fresh prefix of its own.
add_test(NAME windows_zip COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows-zip.sh ${CMAKE_BINARY_DIR}
    ${CMAKE_BINARY_DIR}/Marrowgate-${PROJECT_VERSION}-win64.zip)
set_tests_properties(windows_zip PROPERTIES ENVIRONMENT "${wine_environment}" RUN_SERIAL ON TIMEOUT 900)
add_test(NAME windows_installer COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows-installer.sh ${CMAKE_BINARY_DIR}
    ${CMAKE_BINARY_DIR}/Marrowgate-${PROJECT_VERSION}-win64-setup.exe)
set_tests_properties(windows_installer PROPERTIES ENVIRONMENT "MRGT_WINDOWS_QT=${MRGT_WINDOWS_QT}" TIMEOUT 900)
