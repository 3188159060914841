# The embedded resource table: every picture, impulse response and font under resources/, the amplifier-model
# list, and the model descriptions and cabinet setup, which are enciphered here at build time from their plain
# XML sources. The table is compiled into the shared-code library, so the plug-in, the application and the
# tests all carry the same data.

set(ZARVO_CIPHER_KEY "Tk4v-Zr9q.Lm2w+X" CACHE STRING
    "16-character key that enciphers the built-in model descriptions and cabinet setup")

string(LENGTH "${ZARVO_CIPHER_KEY}" zarvo_key_length)
# The key travels as a quoted compile definition and a command line word: keep to characters that need no
# escaping in any generator.
if(NOT zarvo_key_length EQUAL 16 OR NOT ZARVO_CIPHER_KEY MATCHES "^[A-Za-z0-9_.+=@%*!?~-]+$")
    message(FATAL_ERROR "ZARVO_CIPHER_KEY must be 16 characters from A-Z a-z 0-9 _ . + = @ % * ! ? ~ -")
endif()

set(ZARVO_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources")
set(ZARVO_RESOURCE_BUILD_DIR "${CMAKE_CURRENT_BINARY_DIR}/zarvo_resources")
file(MAKE_DIRECTORY "${ZARVO_RESOURCE_BUILD_DIR}")

file(GLOB zarvo_pictures LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ZARVO_RESOURCE_DIR}/pictures/*.png")
# The impulse responses that the model descriptions name have no extension, so the whole folder is taken.
file(GLOB zarvo_impulse_responses LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ZARVO_RESOURCE_DIR}/ir/*")
list(FILTER zarvo_impulse_responses EXCLUDE REGEX "/\\.[^/]*$|\\.(md|txt)$")
file(GLOB zarvo_fonts LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ZARVO_RESOURCE_DIR}/fonts/*.ttf")
file(GLOB zarvo_document_sources LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ZARVO_RESOURCE_DIR}/documents/*.xml")

# Enciphers one plain XML document into the text form the program embeds. It uses the same key constant as
# the program, so a changed key re-enciphers every document.
juce_add_console_app(ZarvoCipherTool PRODUCT_NAME "ZarvoCipherTool")
target_sources(ZarvoCipherTool PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/resource_cipher/ZarvoCipherTool.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/model/DocumentCipher.cpp")
target_include_directories(ZarvoCipherTool PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_compile_definitions(ZarvoCipherTool PRIVATE
    "ZARVO_CIPHER_KEY=\"${ZARVO_CIPHER_KEY}\""
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0)
target_link_libraries(ZarvoCipherTool PRIVATE
    juce::juce_core
    juce::juce_cryptography
    ${zarvo_optimisation_flags}
    juce::juce_recommended_warning_flags)

set(zarvo_enciphered_documents)
foreach(source IN LISTS zarvo_document_sources)
    get_filename_component(stem "${source}" NAME_WLE)
    set(output "${ZARVO_RESOURCE_BUILD_DIR}/enciphered/${stem}.zvmx")
    add_custom_command(OUTPUT "${output}"
        COMMAND ZarvoCipherTool "${source}" "${output}"
        DEPENDS ZarvoCipherTool "${source}"
        COMMENT "Enciphering ${stem}.zvmx"
        VERBATIM)
    list(APPEND zarvo_enciphered_documents "${output}")
endforeach()

set(zarvo_embedded_files
    ${zarvo_pictures}
    ${zarvo_impulse_responses}
    ${zarvo_fonts}
    "${ZARVO_RESOURCE_DIR}/amps.xml"
    ${zarvo_enciphered_documents})

# The table is keyed by bare file name and the identifier is made from it by dropping everything but letters,
# digits, "_" and "." (which becomes "_"). The generator treats other characters (spaces, for one) its own
# way, and two files with one name in different folders or letter cases would clash: refuse both here.
set(zarvo_seen_names)
foreach(file IN LISTS zarvo_embedded_files)
    get_filename_component(name "${file}" NAME)
    if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
        message(FATAL_ERROR "Resource file name '${name}' may only hold letters, digits, '_', '.' and '-'")
    endif()
    string(TOLOWER "${name}" lower_name)
    if(lower_name IN_LIST zarvo_seen_names)
        message(FATAL_ERROR "Two resource files are named '${name}' (letter case ignored)")
    endif()
    list(APPEND zarvo_seen_names "${lower_name}")
endforeach()

list(LENGTH zarvo_embedded_files zarvo_embedded_count)
message(STATUS "Embedded resources: ${zarvo_embedded_count}")

# JUCE's binary-data generator writes one source file per resource plus the table (identifiers, file names,
# the hashed lookup by identifier). It runs here rather than through juce_add_binary_data so that the table
# compiles into the shared-code library itself, and so that a changed resource (not only a changed list)
# regenerates it.
set(zarvo_binary_data_sources)
foreach(index RANGE 1 ${zarvo_embedded_count})
    list(APPEND zarvo_binary_data_sources "${ZARVO_RESOURCE_BUILD_DIR}/BinaryData${index}.cpp")
endforeach()

set(zarvo_file_list "${ZARVO_RESOURCE_BUILD_DIR}/input_file_list")
list(JOIN zarvo_embedded_files "\n" zarvo_file_list_text)
# Written only when the list changes, so a configure run alone does not rebuild the table.
file(CONFIGURE OUTPUT "${zarvo_file_list}" CONTENT "${zarvo_file_list_text}\n" @ONLY)

add_custom_command(OUTPUT ${zarvo_binary_data_sources} "${ZARVO_RESOURCE_BUILD_DIR}/BinaryData.h"
    COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${ZARVO_RESOURCE_BUILD_DIR}" "${zarvo_file_list}"
    DEPENDS "${zarvo_file_list}" ${zarvo_embedded_files}
    COMMENT "Generating the embedded resource table (${zarvo_embedded_count} files)"
    VERBATIM)

target_sources(ZarvoTarnu PRIVATE ${zarvo_binary_data_sources} "${ZARVO_RESOURCE_BUILD_DIR}/BinaryData.h")
target_include_directories(ZarvoTarnu PUBLIC "${ZARVO_RESOURCE_BUILD_DIR}")
target_compile_definitions(ZarvoTarnu PUBLIC "ZARVO_CIPHER_KEY=\"${ZARVO_CIPHER_KEY}\"")
# The generated lookup hashes the name's bytes as plain chars; the hash counts bytes above 127 as negative,
# so plain char must be signed on every target.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_source_files_properties(${zarvo_binary_data_sources} PROPERTIES COMPILE_OPTIONS "-fsigned-char")
endif()
