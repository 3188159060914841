# The system's own sources, compiled once into the shared-code library behind the VST3, the
# standalone application and the tests.
file(GLOB_RECURSE ZARVO_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
