# lld when it is installed (.ci/run installs it): it links the test program several times
# faster than the default linker, and every change to a source ends in a link.
find_program(KOVRA_LLD ld.lld)
if(KOVRA_LLD)
  add_link_options(-fuse-ld=lld)
endif()
