# Third-party libraries. On Debian they come from the packages that scripts/install-deps.sh installs;
# the Windows cross build finds the same libraries as CMake packages under its dependency prefix.
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED)   # header-only: Asio, Beast

find_package(ZLIB REQUIRED)
if(CMAKE_CROSSCOMPILING)
  # The cross-built prefix installs CMake packages for both.
  find_package(re2 CONFIG REQUIRED)
  find_package(libzip CONFIG REQUIRED)
elseif(MORVANE_STATIC_LINUX)
  # RE2 from Debian's static archive (libre2-dev), libzip from the static prefix.
  find_library(RE2_STATIC_LIBRARY libre2.a REQUIRED)
  find_path(RE2_INCLUDE_DIR re2/re2.h REQUIRED)
  add_library(re2::re2 STATIC IMPORTED)
  set_target_properties(re2::re2 PROPERTIES IMPORTED_LOCATION "${RE2_STATIC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${RE2_INCLUDE_DIR}" INTERFACE_LINK_LIBRARIES Threads::Threads)
  find_package(libzip CONFIG REQUIRED PATHS "${MORVANE_LINUX_STATIC_DEPS}" NO_DEFAULT_PATH)
else()
  # Debian ships pkg-config files for both (its libzip CMake package names tools that are not
  # installed with the headers).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(re2::re2 ALIAS PkgConfig::RE2)
  add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
endif()
if(MORVANE_STATIC_LINUX)
  find_package(OpenSSL REQUIRED)   # static archives: OPENSSL_USE_STATIC_LIBS (static-linux.cmake)
  find_package(CURL CONFIG REQUIRED PATHS "${MORVANE_LINUX_STATIC_DEPS}" NO_DEFAULT_PATH)
else()
  find_package(CURL REQUIRED)
endif()

# libsodium checks the update's signature. Debian's libsodium-dev has both the shared library and
# the static archive (the static Linux package links the archive); the cross-built prefix has the
# archive only, whose headers must then not ask for DLL imports.
find_path(SODIUM_INCLUDE_DIR sodium.h REQUIRED)
if(CMAKE_CROSSCOMPILING OR MORVANE_STATIC_LINUX)
  find_library(SODIUM_LIBRARY NAMES libsodium.a REQUIRED)
else()
  find_library(SODIUM_LIBRARY NAMES sodium REQUIRED)
endif()
add_library(sodium::sodium UNKNOWN IMPORTED)
set_target_properties(sodium::sodium PROPERTIES IMPORTED_LOCATION "${SODIUM_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${SODIUM_INCLUDE_DIR}")
if(CMAKE_CROSSCOMPILING)
  set_property(TARGET sodium::sodium APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
endif()

if(MORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# One static library per source folder, made of every .cpp in it. While a folder has no sources
# yet it is an interface library, so the build stays whole as the folders fill up.
function(morvane_folder_library name)
  cmake_parse_arguments(arg "" "" "PUBLIC_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC_DEPS})
  endif()
endfunction()

# The scan's hot loops (the byte kernels, the keyword matcher, the sample reader) start on a cache
# line wherever the linker places them, so that the scan's speed does not move when unrelated code
# grows or moves beside them.
function(morvane_align_hot_code name)
  if(TARGET ${name} AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    get_target_property(type ${name} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${name} PRIVATE -falign-functions=64 -falign-loops=64)
    endif()
  endif()
endfunction()

# One test executable per test folder, made of every *_test.cpp in it, registered with CTest.
# A test of one operating system's side is named *_posix_test.cpp or *_win32_test.cpp.
function(morvane_folder_tests name)
  cmake_parse_arguments(arg "" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # tests/support/
  if(NOT arg_LABEL)
    set(arg_LABEL unit)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # A start that Wine ends before the program runs is tried once more (the script says when).
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-test-run.sh)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${arg_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()
