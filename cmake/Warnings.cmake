# Our own code builds warning-free; apply with gridwatch_warnings(target).
function(gridwatch_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
