# `cmake --install BUILD [--prefix DIR]`: the application as `zarvo-tarnu` with its desktop entry and icons (so it
# shows in a Linux desktop's menu), the VST3 bundle where Linux hosts look for plug-ins under the prefix
# (lib/vst3), and the licences.

include(GNUInstallDirs)

set(ZARVO_PROGRAM_NAME zarvo-tarnu)

install(PROGRAMS "$<TARGET_FILE:ZarvoTarnu_Standalone>"
        DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME "${ZARVO_PROGRAM_NAME}")

# The icon theme's sizes; the 1024-pixel picture is the 512 one at double scale.
foreach(size 16 32 128 256 512)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/pictures/tarnu_icon_${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${ZARVO_PROGRAM_NAME}.png")
endforeach()
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/pictures/tarnu_icon_1024.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512@2/apps"
        RENAME "${ZARVO_PROGRAM_NAME}.png")

install(CODE "
    set(ZARVO_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/resources/linux/zarvo-tarnu.desktop.in\")
    set(ZARVO_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(ZARVO_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(ZARVO_PROGRAM_NAME \"${ZARVO_PROGRAM_NAME}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")

if(TARGET ZarvoTarnu_VST3)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:ZarvoTarnu_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "lib/vst3"
            USE_SOURCE_PERMISSIONS)
endif()

install(FILES LICENSE README.md resources/fonts/OFL.txt
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${ZARVO_PROGRAM_NAME}")
