# The headers a program can reach: the umbrella headers in include/tarn and
# everything their include lines pull in, followed through the library's
# folders. Headers no umbrella reaches stay in the source tree.
cmake_policy(VERSION 3.25)

# The file behind an include line: tarn/<module>/x lives in library/<module>/src/x,
# tarn/x in include/tarn/x.
function(tarn_header_file source_dir name out)
  if(name MATCHES "^tarn/([^/]+)/(.*)$")
    set(${out} "${source_dir}/library/${CMAKE_MATCH_1}/src/${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "${source_dir}/include/${name}" PARENT_SCOPE)
  endif()
endfunction()

# Every header name (tarn/...) reachable from the umbrella headers, sorted.
function(tarn_public_headers source_dir out)
  file(GLOB umbrellas RELATIVE "${source_dir}/include" "${source_dir}/include/tarn/*.hpp")
  set(seen "")
  set(todo ${umbrellas})
  while(todo)
    list(POP_FRONT todo name)
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${name})
    tarn_header_file("${source_dir}" "${name}" file)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${name} is included but does not exist")
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"tarn/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"(tarn/[^\"]+)\".*$" "\\1" dep "${line}")
      if(NOT dep IN_LIST seen)
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Run at install time: copies the reachable headers under <prefix>/<includedir>.
function(tarn_install_headers source_dir includedir)
  tarn_public_headers("${source_dir}" names)
  foreach(name IN LISTS names)
    tarn_header_file("${source_dir}" "${name}" file)
    get_filename_component(dir "${name}" DIRECTORY)
    if(IS_ABSOLUTE "${includedir}")
      set(dest "${includedir}/${dir}")
    else()
      set(dest "${CMAKE_INSTALL_PREFIX}/${includedir}/${dir}")
    endif()
    file(INSTALL DESTINATION "${dest}" TYPE FILE FILES "${file}")
  endforeach()
endfunction()

# cmake -P: prints the reachable headers, one a line.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarn_public_headers("${TARN_SOURCE_DIR}" names)
  foreach(name IN LISTS names)
    message(NOTICE "${name}")
  endforeach()
endif()
