# ccache when it is installed, shared between checkouts: paths are hashed relative to the
# tree, the tree's own path is kept out of the hash (as is the absolute prefix map, which
# only turns it into ""; the relative one, which the compiler then sees, is hashed), and the
# precompiled headers, made moments before their users compile, are taken as they are.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(KOVRA_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_IGNOREOPTIONS=-ffile-prefix-map=/*"
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KOVRA_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${KOVRA_LAUNCHER})
endif()
