# -DMORVANE_REPRODUCIBLE=ON (scripts/package.sh sets it): the program records neither where nor
# when it was built, so that anyone can build a release again from its commit and compare it byte
# for byte with the published one.
# - The source and build folders are written as relative paths wherever the compiler records one
#   (__FILE__ in assertions, debug information); so are the cached libraries' prefixes, whose
#   headers the project includes. GCC tries the last map given first, so the build folder, often
#   inside the source folder, comes after it.
# - The Windows linker writes no time into the program's header, so that neither it nor the
#   header's checksum varies; scripts/package.sh's strip then writes the commit's time there.
# The time that the package's zip entries carry comes from the commit (SOURCE_DATE_EPOCH, in
# scripts/package.sh). Off for development builds, whose debug information should name the real
# source files.
option(MORVANE_REPRODUCIBLE "Record no build folder and no build time in the program" OFF)

if(MORVANE_REPRODUCIBLE)
  set(recorded_prefixes "${PROJECT_SOURCE_DIR}/=")
  foreach(prefix IN ITEMS "${WINDEPS}" "${MORVANE_LINUX_STATIC_DEPS}")
    if(prefix)
      list(APPEND recorded_prefixes "${prefix}/=deps/")
    endif()
  endforeach()
  list(APPEND recorded_prefixes "${PROJECT_BINARY_DIR}/=build/")
  foreach(map IN LISTS recorded_prefixes)
    add_compile_options("-ffile-prefix-map=${map}")
  endforeach()
  if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()
