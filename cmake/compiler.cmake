set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(KOV_CCACHE ccache)
if(KOV_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KOV_CCACHE})
endif()

# The standard containers check their indexes in every build; only kernels opt out (library.cmake).
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -Wnon-virtual-dtor -Wimplicit-fallthrough -Wvla
                    -ffunction-sections)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 raises these on correct uses of std::string, std::vector and std::optional.
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-stringop-overread
                        -Wno-array-bounds -Wno-free-nonheap-object)
else()
    # clang raises this inside std::stable_sort of the g++ 12 library.
    add_compile_options(-Wno-deprecated-declarations)
endif()
if(KOV_WERROR)
    add_compile_options(-Werror)
endif()

if(WIN32)
    add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
    # Without a futex, the g++ 12 library waits on an atomic in a way that can miss its wake-up, and so can hang for
    # good in a std::stop_callback whose thread is asked to stop at that moment. Semaphores of the system are sound.
    add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
    # MinGW aligns the stack to 16 bytes only, yet spills wider vectors with aligned moves.
    add_compile_options(-Wa,-muse-unaligned-vector-move -Wa,-mbig-obj -fno-function-sections)
    add_link_options(-static -s -Wl,--stack,8388608 -Wl,--nxcompat,--dynamicbase,--high-entropy-va)
else()
    add_compile_options(-fPIE -fstack-protector-strong -fstack-clash-protection)
    add_link_options(-pie -Wl,-z,relro,-z,now,-z,noexecstack -Wl,--gc-sections)
    find_program(KOV_MOLD mold)
    if(KOV_MOLD)
        add_link_options(-fuse-ld=mold)
    endif()
endif()

if(KOV_SANITIZERS)
    add_compile_options(-fsanitize=${KOV_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KOV_SANITIZERS})
elseif(NOT WIN32 AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
