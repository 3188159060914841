# Checks the built VST3 bundle: the module exports the factory and the Linux module entry points the
# host looks for, carries the product and vendor names, and keeps its FFT entry points to itself (a host that
# loads an FFT library of the same names must not bind the plug-in's calls to it, or the reverse). And it
# registers no destructor of a thread-local object: the C library would then keep the module loaded for as long
# as the thread that made the object lives (a host's message thread: the whole session), so a host that
# unloads and loads the plug-in again would go on running the old copy.
# Usage: cmake -DBUNDLE_SO=<path to the .so inside the bundle> -P CheckVst3Bundle.cmake
if(NOT EXISTS "${BUNDLE_SO}")
    message(FATAL_ERROR "VST3 module missing: ${BUNDLE_SO}")
endif()
execute_process(COMMAND nm -D --defined-only "${BUNDLE_SO}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BUNDLE_SO}")
endif()
foreach(symbol GetPluginFactory ModuleEntry ModuleExit)
    if(NOT symbols MATCHES " T ${symbol}\n")
        message(FATAL_ERROR "VST3 module does not export ${symbol}")
    endif()
endforeach()
if(symbols MATCHES "fftwf_")
    message(FATAL_ERROR "VST3 module exports its FFT entry points")
endif()
execute_process(COMMAND nm -D --undefined-only "${BUNDLE_SO}" OUTPUT_VARIABLE imports RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BUNDLE_SO}")
endif()
if(imports MATCHES "__cxa_thread_atexit")
    message(FATAL_ERROR "VST3 module registers thread-local destructors (__cxa_thread_atexit): it cannot be unloaded")
endif()
file(STRINGS "${BUNDLE_SO}" names REGEX "^(Quillon Labs|Zarvo - Tarnu)$")
list(REMOVE_DUPLICATES names)
list(LENGTH names found)
if(NOT found EQUAL 2)
    message(FATAL_ERROR "VST3 module lacks the product or vendor name (found: ${names})")
endif()
message(STATUS "VST3 module ${BUNDLE_SO}: entry points and names present, no thread-local destructors")
