# Removes the files an install put in place, as listed in its manifest (CMake's
# install_manifest.txt, kept by `make install` as build/installed_files.txt):
#   cmake -DMANIFEST=build/installed_files.txt -P Uninstall.cmake
# The manifest lists paths without DESTDIR; a DESTDIR in the environment is put before them.
# Only the listed files go, and the program's own data folder when it is left empty;
# shared folders (bin, share/applications, the icon theme) stay.
cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: no install manifest at \"${MANIFEST}\" (install first, from this build folder)")
endif()

file(STRINGS "${MANIFEST}" files)
set(failed "")
foreach(file IN LISTS files)
    if(NOT IS_ABSOLUTE "${file}")
        message(FATAL_ERROR "The manifest ${MANIFEST} names \"${file}\", not an absolute path: nothing removed")
    endif()
endforeach()
foreach(file IN LISTS files)
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            list(APPEND failed "${file}")
        endif()
    else()
        message(STATUS "Already gone: ${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(folder_name "${folder}" NAME)
    if(folder_name STREQUAL "marrowgate" AND IS_DIRECTORY "${folder}")
        # rmdir removes a folder only when it is empty.
        execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE not_empty ERROR_QUIET)
        if(NOT not_empty)
            message(STATUS "Removed the empty folder: ${folder}")
        endif()
    endif()
endforeach()

if(failed)
    string(REPLACE ";" "\n  " failed "${failed}")
    message(FATAL_ERROR "Could not remove:\n  ${failed}")
endif()
