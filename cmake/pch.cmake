# The standard headers that most sources of the module, the SDK, the platform stand-in, the host
# and the writers include, precompiled once per target: a batch otherwise spends about a second
# of its compile reading them again (a sixth to a quarter of a batch). Each target has its own
# (a precompiled header is only taken by a compile with the same options). A source compiled
# with options of its own is left out of it with SKIP_PRECOMPILE_HEADERS. On in an Optimized
# tree; a Release or Retail tree has it off: at -O2, g++ 12 inlines the standard strings'
# concatenation otherwise after a precompiled header and warns of bounds it cannot reach. Off
# with -DKOVRA_STD_PCH=OFF, for instance to check that every source includes what it uses.
if(KOVRA_CONFIG STREQUAL "Optimized")
  option(KOVRA_STD_PCH "Precompile the common standard headers of each target" ON)
else()
  option(KOVRA_STD_PCH "Precompile the common standard headers of each target" OFF)
endif()
set(KOVRA_STD_PCH_HEADERS
  <algorithm> <cmath> <cstdarg> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <map>
  <memory> <new> <string> <utility> <vector>)

# kovra_std_pch(<target>...): the targets' C++ sources start from the precompiled headers.
function(kovra_std_pch)
  if(NOT KOVRA_STD_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} PRIVATE ${KOVRA_STD_PCH_HEADERS})
  endforeach()
endfunction()
