# Writes a desktop entry from a template, with the program's path and the icon filled in.
#   cmake -DTEMPLATE=in -DOUTPUT=out -DPROGRAM=/path/to/MRGT -DICON=name-or-path -P DesktopEntry.cmake
# @EXEC@ becomes the program as the first word of an Exec key, @ICON@ the icon, both written
# by the Desktop Entry Specification's rules, so that any path (blanks, quotes, "$", "%")
# reaches the launcher unchanged.
cmake_minimum_required(VERSION 3.22)

foreach(var TEMPLATE OUTPUT PROGRAM ICON)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "DesktopEntry.cmake: ${var} is not set")
    endif()
endforeach()

# A line break or tab cannot be written in an Exec key in a way every launcher reads back.
foreach(value IN ITEMS "${PROGRAM}" "${ICON}")
    if(value MATCHES "[\n\r\t]")
        message(FATAL_ERROR "A desktop entry cannot name \"${value}\": it holds a line break or a tab")
    endif()
endforeach()

# GLib looks for the program before it expands "%%", so GNOME and other GLib desktops
# cannot start a program whose path holds a "%" (the entry itself is correct).
if(PROGRAM MATCHES "%")
    message(WARNING "\"${PROGRAM}\" holds a \"%\": desktops built on GLib will not start it from its desktop entry")
endif()

# A string value: a backslash is written "\\".
function(escape_string value out)
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# One word of an Exec key. A word with a reserved character is put in double quotes, in
# which '"', '`', '$' and '\' take a backslash; '%' is doubled (field codes); the string
# escape comes last, as launchers undo it first.
function(exec_word value out)
    if(value MATCHES "[ \"'\\\\><~|&;$*?#()`]")
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(REPLACE "`" "\\`" value "${value}")
        string(REPLACE "$" "\\$" value "${value}")
        set(value "\"${value}\"")
    endif()
    string(REPLACE "%" "%%" value "${value}")
    escape_string("${value}" value)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

exec_word("${PROGRAM}" EXEC)
escape_string("${ICON}" ICON)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
