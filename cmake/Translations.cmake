# gridwatch_compile_translation(TS_FILE QM_FILE): the rule that compiles a translation (.ts) into
# the .qm file the program loads (lrelease).
function(gridwatch_compile_translation ts qm)
  get_filename_component(dir "${qm}" DIRECTORY)
  add_custom_command(
    OUTPUT "${qm}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND $<TARGET_FILE:Qt6::lrelease> -silent "${ts}" -qm "${qm}"
    DEPENDS "${ts}"
    VERBATIM)
endfunction()
