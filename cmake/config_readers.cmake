# Release and Retail differ only in KOVRA_RELEASE and KOVRA_RETAIL. A source that reads neither,
# itself or through a header it includes, compiles to the same object in both, so a tree that
# builds both compiles it once (see KOVRA_WITH_RETAIL).
#
# kovra_config_readers(<out-var> <sources>...): the sources that mention either name, or include
# (at any depth) a header that does. Headers are matched by file name, so that a name two
# headers share counts for both: a source is at worst compiled once per configuration when it
# need not be.
function(kovra_config_readers out)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/port/*.h ${CMAKE_SOURCE_DIR}/fw/*.h
       ${CMAKE_SOURCE_DIR}/arcade/*.h ${CMAKE_SOURCE_DIR}/cs/*.h ${CMAKE_SOURCE_DIR}/sdk/*.h
       ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/host/*.h)
  set(include_re "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
  set(read_re "KOVRA_RELEASE|KOVRA_RETAIL")
  # The headers that read the names themselves, and what every other one includes.
  set(reading "")
  set(others "")
  foreach(file IN LISTS headers ARGN)
    file(STRINGS ${file} lines REGEX "${read_re}|${include_re}")
    get_filename_component(name ${file} NAME)
    foreach(line IN LISTS lines)
      if(line MATCHES "${include_re}")
        get_filename_component(included "${CMAKE_MATCH_1}" NAME)
        list(APPEND includes_${name} ${included})
      elseif(line MATCHES "${read_re}")
        list(APPEND reading ${name})
      endif()
    endforeach()
    list(APPEND others ${name})
  endforeach()
  list(REMOVE_DUPLICATES reading)
  list(REMOVE_DUPLICATES others)
  list(REMOVE_ITEM others ${reading} "")
  # A file that includes a reader reads: until no more are found.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(name IN LISTS others)
      foreach(included IN LISTS includes_${name})
        if(included IN_LIST reading)
          list(APPEND reading ${name})
          list(REMOVE_ITEM others ${name})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(result "")
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    if(name IN_LIST reading)
      list(APPEND result ${file})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The target's sources are shared by Release and Retail: compiled with KOVRA_OPTIMIZED as both
# have it and without the two names, so that a source that reads either after all (through a
# way in the reading above does not see) fails to compile, naming the definition it lacks.
function(kovra_shared_by_release_and_retail target)
  set_target_properties(${target} PROPERTIES KOVRA_DEFS
    "KOVRA_OPTIMIZED=0;KOVRA_RELEASE=KOVRA_RELEASE_read_by_a_source_shared_by_Release_and_Retail;KOVRA_RETAIL=KOVRA_RETAIL_read_by_a_source_shared_by_Release_and_Retail")
  target_compile_options(${target} PRIVATE -Werror=undef)
endfunction()
