# Our own code builds warning-free; apply with gridwatch_warnings(target).
function(gridwatch_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A library built from window layouts (.ui) shares the headers uic made for it with whoever
# links it (the tests), so that no second, possibly stale, copy of a layout is ever compiled.
function(gridwatch_ui_headers target)
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include")
endfunction()
