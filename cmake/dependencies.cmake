find_package(Threads REQUIRED)
find_package(fmt 9 REQUIRED)

find_path(KOV_SODIUM_INCLUDE_DIR sodium.h REQUIRED)
find_library(KOV_SODIUM_LIBRARY sodium REQUIRED)
add_library(sodium UNKNOWN IMPORTED)
set_target_properties(sodium PROPERTIES IMPORTED_LOCATION ${KOV_SODIUM_LIBRARY}
                                        INTERFACE_INCLUDE_DIRECTORIES ${KOV_SODIUM_INCLUDE_DIR})
if(WIN32)
    target_compile_definitions(sodium INTERFACE SODIUM_STATIC)
endif()
