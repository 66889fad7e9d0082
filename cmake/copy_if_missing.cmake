# Copies the shipped files below SRC into the program folder DST where DST has
# no file of that name yet: report/ keeps its folder, the import templates and
# the help file go beside the program. schema.sql and rows.sql become the
# database instead.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(rel IN LISTS files)
  if(rel STREQUAL "schema.sql" OR rel STREQUAL "rows.sql")
    continue()
  endif()
  string(REGEX REPLACE "^(templates|help)/" "" target ${rel})
  if(NOT EXISTS ${DST}/${target})
    get_filename_component(dir ${DST}/${target} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SRC}/${rel} ${DST}/${target})
  endif()
endforeach()
