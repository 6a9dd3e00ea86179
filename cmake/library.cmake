set(KOV_ISA_FLAGS_baseline "")
set(KOV_ISA_FLAGS_avx2 -mavx2 -mbmi -mbmi2 -mpopcnt -mpclmul)
set(KOV_ISA_FLAGS_avx512 ${KOV_ISA_FLAGS_avx2} -mavx512f -mavx512vl -mavx512bw -mavx512dq)

# Arithmetic takes one path whatever its input, so tracing it would slow the fuzzer and teach it nothing.
set(KOV_FUZZ_UNTRACED "^(hash/|proof/(field|poseidon|gates)/|crypto/(hqc|ml_kem|slh_dsa/|wots|xmss_subtree|merkle))")

# kov_library(<folder> [EXCLUDE <subfolder>...] [USES <target>...])
#
# Makes the library kov_<last name of the folder> from the sources in the folder and below it.
# Each *.kernel.cpp is compiled once for each instruction set; src/platform/cpu.h tells how they are picked.
function(kov_library folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;USES" ${ARGN})
    cmake_path(GET folder FILENAME name)
    set(target kov_${name})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${folder}/${excluded}")
    endforeach()
    set(kernels ${sources})
    list(FILTER kernels INCLUDE REGEX "\\.kernel\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "\\.kernel\\.cpp$")

    if(NOT sources)
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${ARG_USES})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_USES})

    if(KOV_FUZZ)
        list(FILTER sources EXCLUDE REGEX ${KOV_FUZZ_UNTRACED})
        set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    endif()

    if(kernels)
        foreach(isa baseline avx2 avx512)
            add_library(${target}_${isa} OBJECT ${kernels})
            target_link_libraries(${target}_${isa} PRIVATE ${ARG_USES})
            target_compile_definitions(${target}_${isa} PRIVATE KOV_ISA=${isa})
            target_compile_options(${target}_${isa} PRIVATE ${KOV_ISA_FLAGS_${isa}} -O3 -U_GLIBCXX_ASSERTIONS -Wno-psabi)
            target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_${isa}>)
        endforeach()
    endif()
endfunction()

# kov_embed_text(<target> <file>)
#
# Lets the target's sources take in the file as a string literal, by including "<name of the file>.inc".
function(kov_embed_text target file)
    cmake_path(GET file FILENAME name)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/embedded)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    file(CONFIGURE OUTPUT ${folder}/${name}.inc CONTENT "R\"text(@text@)text\"\n" @ONLY)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
