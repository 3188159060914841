# Installs the build into a fresh prefix (one with a space in it, as home folders can have) and checks what a Linux
# desktop and a plug-in host need: the application program, its desktop entry pointing at it with the icon name
# and the window class the application's window has, the icon in every size the entry's theme folders promise,
# the VST3 bundle under lib/vst3, and the licences.
# Usage: cmake -DBUILD_DIR=<build folder> -DPREFIX=<empty or missing folder> -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}\n${errors}")
endif()

function(expect_file path)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endfunction()

set(program "${PREFIX}/bin/zarvo-tarnu")
expect_file("${program}")
execute_process(COMMAND test -x "${program}" RESULT_VARIABLE not_executable)
if(not_executable)
    message(FATAL_ERROR "the installed program is not executable: ${program}")
endif()

set(entry "${PREFIX}/share/applications/zarvo-tarnu.desktop")
expect_file("${entry}")
file(READ "${entry}" text)
set(text "\n${text}")
foreach(expected "[Desktop Entry]" "Type=Application" "Name=Zarvo - Tarnu" "Exec=\"${program}\"" "TryExec=${program}"
                 "Icon=zarvo-tarnu" "Terminal=false" "StartupWMClass=Zarvo - Tarnu")
    string(FIND "${text}" "\n${expected}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks the line '${expected}':${text}")
    endif()
endforeach()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${entry}" RESULT_VARIABLE invalid OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(invalid)
        message(FATAL_ERROR "desktop-file-validate rejects the entry:\n${report}")
    endif()
endif()

# Each icon is a PNG of its folder's size (the width and height stand at bytes 16 to 23).
foreach(folder_and_size "16x16;16" "32x32;32" "128x128;128" "256x256;256" "512x512;512" "512x512@2;1024")
    list(GET folder_and_size 0 folder)
    list(GET folder_and_size 1 size)
    set(icon "${PREFIX}/share/icons/hicolor/${folder}/apps/zarvo-tarnu.png")
    expect_file("${icon}")
    file(READ "${icon}" header HEX LIMIT 24)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT header MATCHES "^89504e47" OR NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${icon} is no ${size}x${size} PNG (${width}x${height})")
    endif()
endforeach()

expect_file("${PREFIX}/lib/vst3/Zarvo - Tarnu.vst3/Contents/x86_64-linux/Zarvo - Tarnu.so")
foreach(licence LICENSE OFL.txt)
    expect_file("${PREFIX}/share/doc/zarvo-tarnu/${licence}")
endforeach()
file(STRINGS "${PREFIX}/share/doc/zarvo-tarnu/LICENSE" title LIMIT_COUNT 1)
if(NOT title MATCHES "GNU GENERAL PUBLIC LICENSE")
    message(FATAL_ERROR "LICENSE is not the GNU GPL: ${title}")
endif()

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "cmake --install: program, desktop entry, icons, VST3 bundle and licences in place")
