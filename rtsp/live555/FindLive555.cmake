# Finds LIVE555 and defines the target gridwatch_live555 and GRIDWATCH_HAVE_LIVE555.
# A system liblivemedia-dev comes first; otherwise the copy that scripts/install-live555
# unpacked (GRIDWATCH_LIVE555_DIR, default build/deps/live555 in the source tree), whose
# libliveMedia needs the two C23 entry points of isoc23_compat.c.
set(_live555_default "${CMAKE_SOURCE_DIR}/build/deps/live555")
if(DEFINED ENV{GRIDWATCH_LIVE555_DIR})
  set(_live555_default "$ENV{GRIDWATCH_LIVE555_DIR}")
endif()
set(GRIDWATCH_LIVE555_DIR "${_live555_default}" CACHE PATH
    "Where scripts/install-live555 unpacks LIVE555")
set(GRIDWATCH_HAVE_LIVE555 OFF)

pkg_check_modules(LIVE555_SYSTEM QUIET IMPORTED_TARGET live555)
if(LIVE555_SYSTEM_FOUND)
  add_library(gridwatch_live555 INTERFACE)
  target_link_libraries(gridwatch_live555 INTERFACE PkgConfig::LIVE555_SYSTEM)
  set(GRIDWATCH_HAVE_LIVE555 ON)
  message(STATUS "LIVE555 ${LIVE555_SYSTEM_VERSION}: the system's")
elseif(EXISTS "${GRIDWATCH_LIVE555_DIR}/pkgconfig/live555.pc")
  set(_saved_pkg_config_path "$ENV{PKG_CONFIG_PATH}")
  set(ENV{PKG_CONFIG_PATH} "${GRIDWATCH_LIVE555_DIR}/pkgconfig")
  pkg_check_modules(LIVE555_LOCAL QUIET IMPORTED_TARGET live555)
  set(ENV{PKG_CONFIG_PATH} "${_saved_pkg_config_path}")
  if(LIVE555_LOCAL_FOUND)
    add_library(gridwatch_isoc23_compat OBJECT ${CMAKE_CURRENT_LIST_DIR}/isoc23_compat.c)
    gridwatch_warnings(gridwatch_isoc23_compat)
    add_library(gridwatch_live555 INTERFACE)
    # The objects go into every program that links the receiver, which exports the two
    # functions to libliveMedia.
    target_link_libraries(gridwatch_live555 INTERFACE PkgConfig::LIVE555_LOCAL
                          $<TARGET_OBJECTS:gridwatch_isoc23_compat>)
    set(GRIDWATCH_HAVE_LIVE555 ON)
    message(STATUS "LIVE555 ${LIVE555_LOCAL_VERSION}: ${GRIDWATCH_LIVE555_DIR}")
  endif()
endif()

if(NOT GRIDWATCH_HAVE_LIVE555)
  message(WARNING "LIVE555 not found (no system live555 and nothing in ${GRIDWATCH_LIVE555_DIR}): "
                  "building the stream-socket client only, without the LIVE555 receiver. "
                  "Run scripts/install-live555 and configure again.")
endif()
