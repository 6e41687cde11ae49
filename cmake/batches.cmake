# Sources are compiled in batches: one compiler run for up to <size> files of one folder
# (the first two levels of its path). Each
# batch is a generated source that includes its files one after another
# (build/<tree>/<dir>/<folder>_<n>.cpp), so that the headers and templates the files share are
# compiled once per batch rather than once per file. The includes are relative to the
# checkout, so a batch hits ccache from any clone. The test sources (KOVRA_TEST_BATCH) and the
# module's, SDK's, platform's, host's, writers' and fuzz replay's sources (KOVRA_UNITY_BATCH)
# are batched alike in every tree: a batch compiles in a third to a half of the time its files take alone.
#
# The files of a batch share one translation unit, so two of them must not define the same
# file-local name (a `kPi`, a `struct Case`, a `make_image()` in an unnamed namespace, a
# macro). The batches are chosen to avoid that: each file's names defined in the first column
# (types, aliases, constants, variables and functions, macros) are read, and a file joins the
# first batch of its folder that has room and defines none of them. Files with a file-scope
# `using namespace` come last in their batch, so that it reaches no file that did not ask for
# it.
#
# A source's own definitions (its COMPILE_DEFINITIONS property) are defined around its include
# in the batch and undefined after it; a source with compile options of its own (its
# COMPILE_OPTIONS property) is compiled alone.
#
# A clash this reading misses (a helper whose name is not in the first column) is a compile
# error in the batch that holds both files, naming both: rename one of the names, or list the
# file in KOVRA_BATCH_SOLO and it is compiled alone. A size of 1 compiles every file alone
# (-DKOVRA_TEST_BATCH=1: the quickest rebuild while editing one test).
# The sizes that cost least in all: test batches of 24 take a sixth less than batches of 8
# (larger folders' batches are few), module batches of 16 a tenth less, while batches of 24 of
# the sanitized module cost more again.
set(KOVRA_TEST_BATCH 24 CACHE STRING "Test sources per compiler run (1: each file alone)")
set(KOVRA_UNITY_BATCH 16 CACHE STRING
    "Module, SDK, platform and writer sources per compiler run (1: each file alone)")
# Files compiled alone (paths relative to the checkout).
set(KOVRA_BATCH_SOLO
)

# The names a source defines in the first column, in <out-var>; <out-using> is true when it
# has a file-scope `using namespace`.
function(kovra_batch_file_names src out out_using)
  file(STRINGS ${src} lines REGEX "^([A-Za-z_]|#define)")
  set(names "")
  set(using FALSE)
  set(id "[A-Za-z_][A-Za-z0-9_]*")
  foreach(line IN LISTS lines)
    if(line MATCHES "^using namespace ")
      set(using TRUE)
    elseif(line MATCHES "^#define +(${id})")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(namespace|template|TEST|TYPED_TEST|INSTANTIATE|extern|return)" OR
           line MATCHES "operator")
      # Namespaces reopen, tests register under their own names, templates are read on the
      # line of their declaration below, operators overload.
    elseif(line MATCHES "^(struct|class|union|enum|enum class|enum struct) +(${id})")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using +(${id}) *=")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]*(${id}) *(\\(|=|\\[|\\{|;)")
      # A variable or a function: the last identifier before its initialiser or parameters.
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
  set(${out_using} ${using} PARENT_SCOPE)
endfunction()

# kovra_batches(<out-var> <dir> <size> <sources>...): sets <out-var> to the sources to compile,
# the batches (written to build/<tree>/<dir>) and the files compiled alone.
function(kovra_batches out dir_name size)
  set(sources ${ARGN})
  list(SORT sources)
  set(dir ${CMAKE_BINARY_DIR}/${dir_name})
  set(compiled "")
  set(batches "")
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    # A source with compile options of its own is compiled alone with them.
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    if(size LESS_EQUAL 1 OR rel IN_LIST KOVRA_BATCH_SOLO OR options)
      list(APPEND compiled ${src})
      continue()
    endif()
    # The folder is the path's first two levels (tests/rob, arcade/src, sdk/qel_lib4), so that
    # small subfolders fill batches together.
    get_filename_component(folder ${rel} DIRECTORY)
    string(REGEX MATCH "^[^/]+(/[^/]+)?" folder "${folder}")
    string(REPLACE "/" "_" folder_id "${folder}")
    kovra_batch_file_names(${src} names using)
    # The first batch of the folder with room and none of the file's names.
    set(n 0)
    while(TRUE)
      set(batch ${folder_id}_${n})
      if(NOT batch IN_LIST batches)
        list(APPEND batches ${batch})
        set(files_${batch} "")
        set(last_${batch} "")
        set(names_${batch} "")
      endif()
      list(LENGTH files_${batch} count)
      list(LENGTH last_${batch} count_last)
      math(EXPR count "${count} + ${count_last}")
      set(clash FALSE)
      foreach(name IN LISTS names)
        if(name IN_LIST names_${batch})
          set(clash TRUE)
          break()
        endif()
      endforeach()
      if(count LESS size AND NOT clash)
        break()
      endif()
      math(EXPR n "${n} + 1")
    endwhile()
    if(using)
      list(APPEND last_${batch} ${rel})
    else()
      list(APPEND files_${batch} ${rel})
    endif()
    list(APPEND names_${batch} ${names})
  endforeach()
  foreach(batch IN LISTS batches)
    set(content "// Generated by cmake/batches.cmake: one compiler run for these files.\n")
    foreach(rel IN LISTS files_${batch} last_${batch})
      # A source's own definitions (its COMPILE_DEFINITIONS) hold for that file alone.
      get_source_file_property(defs ${CMAKE_SOURCE_DIR}/${rel} COMPILE_DEFINITIONS)
      # (-DNAME defines NAME as 1.)
      set(undefs "")
      if(NOT defs)
        set(defs "")
      endif()
      foreach(def IN LISTS defs)
        if(def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
          string(APPEND content "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
        elseif(def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)$")
          string(APPEND content "#define ${CMAKE_MATCH_1} 1\n")
        else()
          message(FATAL_ERROR "${rel}: the definition \"${def}\" cannot be written into a batch")
        endif()
        string(APPEND undefs "#undef ${CMAKE_MATCH_1}\n")
      endforeach()
      string(APPEND content "#include \"${rel}\"\n${undefs}")
    endforeach()
    # Written only when its list changes, so that a new list rebuilds only the batches it moved.
    file(CONFIGURE OUTPUT ${dir}/${batch}.cpp CONTENT "${content}" @ONLY)
    list(APPEND compiled ${dir}/${batch}.cpp)
  endforeach()
  # Batches of an earlier configuration that are gone now.
  file(GLOB existing ${dir}/*.cpp)
  foreach(file IN LISTS existing)
    if(NOT file IN_LIST compiled)
      file(REMOVE ${file})
    endif()
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()
