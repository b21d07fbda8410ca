# -DMORVANE_STATIC_LINUX=ON: the Linux package's form of the program. RE2, libzip, zlib, libcurl
# with OpenSSL and the C++ runtime are linked in, so the program needs only the C library of the
# machine it runs on, whatever else that machine has installed. MORVANE_LINUX_STATIC_DEPS names
# the prefix of the static libzip and libcurl (scripts/linux-static-deps.sh prints it); RE2, zlib
# and OpenSSL come from Debian's static archives.
#
# After linking, scripts/check-linux-binary.sh fails the build when the program names any shared
# library but the C library's, or needs a C library newer than MORVANE_LINUX_GLIBC_FLOOR (the
# oldest one the README promises).
option(MORVANE_STATIC_LINUX "Link the Linux program statically but for the C library" OFF)
set(MORVANE_LINUX_STATIC_DEPS "" CACHE PATH "Prefix of the static libzip and libcurl")
# 2.35: the static libgcc unwinder of GCC 12 calls _dl_find_object, new in glibc 2.35.
set(MORVANE_LINUX_GLIBC_FLOOR "2.35" CACHE STRING "Newest glibc symbol version the package may need")

if(MORVANE_STATIC_LINUX)
  if(WIN32 OR CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "MORVANE_STATIC_LINUX is for the native Linux build")
  endif()
  if(NOT EXISTS "${MORVANE_LINUX_STATIC_DEPS}/.complete")
    message(FATAL_ERROR "MORVANE_STATIC_LINUX needs -DMORVANE_LINUX_STATIC_DEPS=$(scripts/linux-static-deps.sh); "
                        "got '${MORVANE_LINUX_STATIC_DEPS}'")
  endif()
  set(ZLIB_USE_STATIC_LIBS ON)
  set(OPENSSL_USE_STATIC_LIBS ON)
  list(PREPEND CMAKE_PREFIX_PATH "${MORVANE_LINUX_STATIC_DEPS}")
  # --as-needed: a library named but not used must not stay a dependency of the program.
  add_link_options(-static-libstdc++ -static-libgcc LINKER:--as-needed)
endif()

# Adds the glibc stand-ins the static C++ runtime needs (src/platform/linux_static/) and the
# dependency check after the program is linked.
function(morvane_check_static_linux target)
  if(MORVANE_STATIC_LINUX)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/linux_static/arc4random.cpp)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-linux-binary.sh $<TARGET_FILE:${target}>
              ${MORVANE_LINUX_GLIBC_FLOOR}
      VERBATIM)
  endif()
endfunction()
