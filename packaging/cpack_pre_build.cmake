# Run by CPack on the staged files, before the .deb is made (the DEB generator
# then moves the debug information into quillion-dbgsym and strips the rest).
# The compiler's and the C library's notes are of no use at run time; dh_strip
# drops them the same way.
find_program(QUILLION_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE staged_programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program IN LISTS staged_programs)
  execute_process(COMMAND ${QUILLION_OBJCOPY} --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
