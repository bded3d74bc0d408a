# Each layer of src/ is one library whose headers are included as
# "<layer>/<file>.h". A library gets an include directory of its own that holds
# only its own folder (a link to it, made here in the build tree), and passes it
# on to what links the library. So a source sees the headers of its own layer
# and of the layers it links, and an include of any other layer's header fails
# to compile ("No such file or directory").
#
#   dravel_layer_headers(<target> <layer>)
#
# gives <target> the headers of src/<layer>/. Several libraries of one folder
# (corba) may share it.
function(dravel_layer_headers target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  set(link ${root}/${layer})
  set(folder ${PROJECT_SOURCE_DIR}/src/${layer})
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
