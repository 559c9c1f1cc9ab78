# LIVE555 (liveMedia, groupsock, BasicUsageEnvironment, UsageEnvironment): the wall's and the
# receiver's RTSP stack, so no build goes without it. Defines the target gridwatch_live555,
# GRIDWATCH_LIVE555_VERSION (LIVEMEDIA_LIBRARY_VERSION_STRING of its liveMedia_version.hh) and
# GRIDWATCH_LIVE555_PRIVATE (ON when its libraries are installed with the programs).
#
# A system liblivemedia-dev comes first. Otherwise the copy that scripts/install-live555 unpacked
# (GRIDWATCH_LIVE555_DIR, default build/deps/live555 in the source tree): its libliveMedia needs
# the two C23 entry points of live555/isoc23_compat.c, and since no machine we install on has
# those libraries, `cmake --install` puts them beside the programs (lib/gridwatch/ under the
# prefix) and gives the installed programs a run path to them relative to themselves.
set(_live555_default "${CMAKE_SOURCE_DIR}/build/deps/live555")
if(DEFINED ENV{GRIDWATCH_LIVE555_DIR})
  set(_live555_default "$ENV{GRIDWATCH_LIVE555_DIR}")
endif()
set(GRIDWATCH_LIVE555_DIR "${_live555_default}" CACHE PATH
    "Where scripts/install-live555 unpacks LIVE555")

set(_live555_found "")
pkg_check_modules(LIVE555_SYSTEM QUIET IMPORTED_TARGET live555)
if(LIVE555_SYSTEM_FOUND)
  set(_live555_found LIVE555_SYSTEM)
elseif(EXISTS "${GRIDWATCH_LIVE555_DIR}/pkgconfig/live555.pc")
  set(_saved_pkg_config_path "$ENV{PKG_CONFIG_PATH}")
  set(ENV{PKG_CONFIG_PATH} "${GRIDWATCH_LIVE555_DIR}/pkgconfig")
  pkg_check_modules(LIVE555_LOCAL QUIET IMPORTED_TARGET live555)
  set(ENV{PKG_CONFIG_PATH} "${_saved_pkg_config_path}")
  if(LIVE555_LOCAL_FOUND)
    set(_live555_found LIVE555_LOCAL)
  endif()
endif()
if(NOT _live555_found)
  message(FATAL_ERROR "LIVE555 not found (no system liblivemedia-dev, nothing unpacked in "
                      "${GRIDWATCH_LIVE555_DIR}): run scripts/install-live555 (or make deps) and configure again.")
endif()

find_file(_live555_version_header liveMedia_version.hh
          PATHS ${${_live555_found}_INCLUDE_DIRS} NO_DEFAULT_PATH NO_CACHE)
if(_live555_version_header)
  file(STRINGS "${_live555_version_header}" _live555_version_line
       REGEX "^#define[ \t]+LIVEMEDIA_LIBRARY_VERSION_STRING[ \t]")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" GRIDWATCH_LIVE555_VERSION "${_live555_version_line}")
endif()
if(NOT GRIDWATCH_LIVE555_VERSION)
  message(FATAL_ERROR "LIVE555 found without a version in liveMedia_version.hh "
                      "(include folders: ${${_live555_found}_INCLUDE_DIRS}): run scripts/install-live555 again.")
endif()

add_library(gridwatch_live555 INTERFACE)
target_link_libraries(gridwatch_live555 INTERFACE PkgConfig::${_live555_found})

if(_live555_found STREQUAL "LIVE555_SYSTEM")
  set(GRIDWATCH_LIVE555_PRIVATE OFF)
  message(STATUS "LIVE555 ${GRIDWATCH_LIVE555_VERSION}: the system's liblivemedia-dev")
else()
  set(GRIDWATCH_LIVE555_PRIVATE ON)
  add_library(gridwatch_isoc23_compat OBJECT ${CMAKE_CURRENT_LIST_DIR}/live555/isoc23_compat.c)
  gridwatch_warnings(gridwatch_isoc23_compat)
  # The objects go into every program that links LIVE555, which exports the two functions to
  # libliveMedia.
  target_link_libraries(gridwatch_live555 INTERFACE $<TARGET_OBJECTS:gridwatch_isoc23_compat>)

  # Each library's real file and its SONAME link (libliveMedia.so.122.0.1, libliveMedia.so.122);
  # the unversioned link is for linking only.
  set(GRIDWATCH_PRIVATE_LIBDIR "lib/gridwatch")
  set(_live555_libraries "")
  foreach(name IN LISTS LIVE555_LOCAL_LIBRARIES)
    file(GLOB _files "${LIVE555_LOCAL_LIBDIR}/lib${name}.so.*")
    if(NOT _files)
      message(FATAL_ERROR "LIVE555's lib${name}.so.* is missing from ${LIVE555_LOCAL_LIBDIR}: "
                          "run scripts/install-live555 again.")
    endif()
    list(APPEND _live555_libraries ${_files})
  endforeach()
  install(FILES ${_live555_libraries} DESTINATION "${GRIDWATCH_PRIVATE_LIBDIR}")
  # Every installed program gets the run path (only those linking LIVE555 use it): whichever
  # target links LIVE555 then finds it, however the folders below arrange their programs.
  file(RELATIVE_PATH _bin_to_private "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${GRIDWATCH_PRIVATE_LIBDIR}")
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${_bin_to_private}")
  message(STATUS "LIVE555 ${GRIDWATCH_LIVE555_VERSION}: ${GRIDWATCH_LIVE555_DIR} "
                 "(installed with the programs into ${GRIDWATCH_PRIVATE_LIBDIR}/)")
endif()
